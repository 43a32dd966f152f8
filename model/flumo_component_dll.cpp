// The component-calculation library binding: loading and releasing the library, one component's
// calculation and the library's error text.
#include "model/flumo_component_dll.h"

#include "container/flumo_helper_functions.h"
#include "items/flumo_component.h"
#include "items/flumo_object_tag.h"
#include "items/flumo_property.h"
#include "items/flumo_table.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace layout = flumo_model_layout;
namespace messages = flumo_model_messages;

flumo_component_dll::flumo_component_dll() : object_tag(flumo_object_tag("FlumoComponentDll Object")) {}

flumo_component_dll::~flumo_component_dll() { unload(); }

flumo_component_dll& flumo_component_dll::get_instance(const std::string& program_directory)
{
    // Built without a library under the compiler's thread-safe first-use initialisation and never
    // destroyed before the process ends: callers keep references to it. A failed load leaves it without a
    // library, and the next call loads again.
    static flumo_component_dll instance;
    if (instance.module == nullptr || instance.directory != program_directory) {
        instance.unload();
        instance.directory = program_directory;
        instance.load();
    }
    return instance;
}

void flumo_component_dll::load()
{
    try {
        // The full path: a bare name would be found through a search path, which is process-wide state and
        // could pick up a library of the same name elsewhere.
        const std::string path = directory + "/" + layout::component_library;
        if (!flumo_helper_functions::is_64bit_dll(path)) // a missing file fails here with its own message
            throw std::runtime_error(messages::component_not_64bit);
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            dlerror(); // clear this thread's pending error text so no later caller mistakes it for its own
            throw std::runtime_error(messages::component_not_loadable);
        }
        void* calc_symbol = dlsym(module, layout::calc_hcs_entry);
        if (calc_symbol == nullptr)
            throw std::runtime_error(messages::component_entry_missing);
        void* error_symbol = dlsym(module, layout::error_message_entry);
        if (error_symbol == nullptr)
            throw std::runtime_error(messages::component_entry_missing);
        calculate = reinterpret_cast<flumo_component_dll_entry::calc_call>(calc_symbol);
        error_text = reinterpret_cast<flumo_component_dll_entry::error_call>(error_symbol);
    } catch (...) {
        // Half a binding would fail every later calculation; none lets the next request load again.
        unload();
        throw;
    }
}

void flumo_component_dll::unload() noexcept
{
    if (module != nullptr)
        dlclose(module);
    module = nullptr;
    error_text = nullptr;
    calculate = nullptr;
    directory.clear();
}

void flumo_component_dll::calc_hcs(flumo_component& component, std::vector<float> globals)
{
    if (calculate == nullptr)
        throw std::bad_function_call();

    // The library reads every column of a table up to one count per slot. A table without data has
    // nothing to bring to one length: it stays its type's.
    const auto even_columns = [&component](const std::string& description) {
        std::size_t position = 0;
        if (!component.property_slots().find_slot(description, position))
            return;
        const flumo_slot_ref table_property = component.property_slots().slot_at(position);
        if (table_property.is_built() || table_property.get_table().get_max_column_size() > 0)
            component.get_property(description).get_table().resize_table_to_max_column_size();
    };
    if (component.is_pipe())
        even_columns(layout::profile_property);
    even_columns(layout::pump_curve_property);

    // The columns handed become the component's own first (a table shares its columns with its type
    // until then), so that what is noted below is what the library may write.
    table_data tables = component.tables_for_calc();
    // Compared bit for bit, as the component compares them before the next calculation.
    const bool same_globals = last_globals != nullptr && last_globals->size() == globals.size() &&
                              (globals.empty() ||
                               std::memcmp(last_globals->data(), globals.data(), globals.size() * sizeof(float)) == 0);
    if (!same_globals)
        last_globals = std::make_shared<const std::vector<float>>(globals);
    component.note_calc_inputs(last_globals);
    std::vector<float> inputs = component.get_his_values();
    const std::vector<float> handed = inputs;
    std::vector<float> heights = component.get_height_nodes();
    const std::vector<float> handed_heights = heights; // the library may write into its copy

    // The library writes each calculated value at its property's index, so the buffer reaches the largest
    // index, whatever the number of calculated properties.
    std::int32_t n_calculated = 0;
    std::size_t result_size = 0;
    component.property_slots().for_each_slot([&](flumo_slot_ref property) {
        if (property.get_property_type() == flumo_property_types::hcs) {
            ++n_calculated;
            result_size = std::max(result_size, static_cast<std::size_t>(std::max(property.get_index(), 0)) + 1);
        }
    });
    std::vector<float> results(result_size, 0.0f);

    char mode = !globals.empty() && globals.back() == 1.0f ? 'T' : 'E';
    std::string key = component.get_class_sort_key();
    std::int32_t n_inputs = static_cast<std::int32_t>(inputs.size());
    std::int32_t n_globals = static_cast<std::int32_t>(globals.size());
    std::int32_t n_points = static_cast<std::int32_t>(heights.size());
    const std::int32_t status =
        calculate(&mode, key.data(), &n_inputs, inputs.data(), tables.first_column.data(), tables.second_column.data(),
                  tables.column_lengths.data(), &n_globals, globals.data(), &n_calculated,
                  n_calculated > 0 ? results.data() : nullptr, &n_points, heights.data(), 1, key.size() + 1);
    if (status != 0)
        component.set_hcs_error(get_error_message());

    try {
        component.set_hsc_results(results);
    } catch (const std::invalid_argument& refused) {
        // A count no pipe can have (not finite, or beyond the limit) is the library's failure, not the
        // caller's: report it where calculation errors are reported and keep the component as it was.
        component.set_hcs_error(refused.what());
        return;
    }
    component.set_length_from_hsc(inputs);
    component.keep_calc_inputs(status == 0, handed, inputs, handed_heights);
}

bool flumo_component_dll::calc_hcs_when_changed(flumo_component& component, const std::vector<float>& globals)
{
    if (component.calc_inputs_unchanged(globals))
        return false;
    calc_hcs(component, globals);
    return true;
}

bool flumo_component_dll::is_calc_current(const flumo_component& component, const std::vector<float>& globals)
{
    return component.calc_inputs_unchanged(globals);
}

std::string flumo_component_dll::get_error_message()
{
    if (error_text == nullptr)
        throw std::bad_function_call();
    char buffer[layout::component_error_buffer] = {};
    error_text(buffer, sizeof buffer);
    std::string text(buffer, std::find(buffer, buffer + sizeof buffer, '\0'));
    const std::size_t end = text.find_last_not_of(" \t\n\v\f\r");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}
