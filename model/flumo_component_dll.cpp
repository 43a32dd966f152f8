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

// What one calculation hands the library, kept from one calculation to the next so that each reuses the
// room of the last; the library may write into any of it.
struct flumo_component_dll::calc_buffers {
    std::vector<float> globals;        // the global values
    std::vector<float> inputs;         // the input values, as the library leaves them
    std::vector<float> handed;         // the input values as handed
    std::vector<float> heights;        // the heights of the connection points, as the library leaves them
    std::vector<float> handed_heights; // the heights as handed
    std::vector<float> results;        // the calculated values, each at its property's index
    table_data tables;                 // the table columns
};

flumo_component_dll::flumo_component_dll() : object_tag(flumo_object_tag("FlumoComponentDll Object")) {}

flumo_component_dll::~flumo_component_dll() { unload(); }

flumo_component_dll& flumo_component_dll::the_binding()
{
    // Built without a library under the compiler's thread-safe first-use initialisation and never
    // destroyed before the process ends: callers keep references to it.
    static flumo_component_dll instance;
    return instance;
}

flumo_component_dll& flumo_component_dll::get_instance(const std::string& program_directory)
{
    flumo_component_dll& binding = the_binding();
    const std::lock_guard<std::mutex> hold(binding.turn);
    binding.use_directory(program_directory);
    return binding;
}

void flumo_component_dll::calc_hcs_in(const std::string& program_directory, flumo_component& component,
                                      const std::vector<float>& globals)
{
    flumo_component_dll& binding = the_binding();
    const std::lock_guard<std::mutex> hold(binding.turn);
    binding.use_directory(program_directory);
    binding.calc_component(component, globals);
}

void flumo_component_dll::use_directory(const std::string& program_directory)
{
    // A failed load leaves the binding without a library, and the next request loads again.
    if (module == nullptr || directory != program_directory) {
        unload_library();
        directory = program_directory;
        load_library();
    }
}

std::string flumo_component_dll::get_directory() const
{
    const std::lock_guard<std::mutex> hold(turn);
    return directory;
}

void flumo_component_dll::load()
{
    const std::lock_guard<std::mutex> hold(turn);
    load_library();
}

void flumo_component_dll::unload() noexcept
{
    const std::lock_guard<std::mutex> hold(turn);
    unload_library();
}

void flumo_component_dll::calc_hcs(flumo_component& component, const std::vector<float>& globals)
{
    const std::lock_guard<std::mutex> hold(turn);
    calc_component(component, globals);
}

std::string flumo_component_dll::get_error_message()
{
    const std::lock_guard<std::mutex> hold(turn);
    return last_error_text();
}

void flumo_component_dll::load_library()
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
        unload_library();
        throw;
    }
}

void flumo_component_dll::unload_library() noexcept
{
    if (module != nullptr)
        dlclose(module);
    module = nullptr;
    error_text = nullptr;
    calculate = nullptr;
    directory.clear();
}

void flumo_component_dll::calc_component(flumo_component& component, const std::vector<float>& globals)
{
    if (calculate == nullptr)
        throw std::bad_function_call();
    if (buffers == nullptr)
        buffers = std::make_unique<calc_buffers>();
    calc_buffers& handed = *buffers;

    component.even_calc_tables();
    // The columns handed become the component's own first (a table shares its columns with its type
    // until then), so that what is noted below is what the library may write.
    component.tables_for_calc(handed.tables);
    // Compared bit for bit, as the component compares them before the next calculation.
    const bool same_globals = last_globals != nullptr && last_globals->size() == globals.size() &&
                              (globals.empty() ||
                               std::memcmp(last_globals->data(), globals.data(), globals.size() * sizeof(float)) == 0);
    if (!same_globals)
        last_globals = std::make_shared<const std::vector<float>>(globals);
    component.note_calc_inputs(last_globals);
    component.his_values_into(handed.inputs);
    handed.handed = handed.inputs;
    component.heights_into(handed.heights);
    handed.handed_heights = handed.heights;
    const auto [n_results, result_size] = component.result_extent();
    handed.results.assign(result_size, 0.0f);
    handed.globals = globals;

    std::int32_t n_calculated = n_results;
    char mode = !globals.empty() && globals.back() == 1.0f ? 'T' : 'E';
    std::string key = component.get_class_sort_key();
    std::int32_t n_inputs = static_cast<std::int32_t>(handed.inputs.size());
    std::int32_t n_globals = static_cast<std::int32_t>(handed.globals.size());
    std::int32_t n_points = static_cast<std::int32_t>(handed.heights.size());
    const std::int32_t status =
        calculate(&mode, key.data(), &n_inputs, handed.inputs.data(), handed.tables.first_column.data(),
                  handed.tables.second_column.data(), handed.tables.column_lengths.data(), &n_globals,
                  handed.globals.data(), &n_calculated, n_calculated > 0 ? handed.results.data() : nullptr,
                  &n_points, handed.heights.data(), 1, key.size() + 1);
    if (status != 0)
        component.set_hcs_error(last_error_text());

    try {
        component.store_results(handed.results);
    } catch (const std::invalid_argument& refused) {
        // A count no pipe can have (not finite, or beyond the limit) is the library's failure, not the
        // caller's: report it where calculation errors are reported and keep the component as it was.
        component.set_hcs_error(refused.what());
        component.keep_calc_inputs(false, handed.handed, handed.inputs, handed.handed_heights);
        return;
    }
    component.store_length(handed.inputs);
    component.keep_calc_inputs(status == 0, handed.handed, handed.inputs, handed.handed_heights);
}

bool flumo_component_dll::is_calc_current(const flumo_component& component, const std::vector<float>& globals)
{
    return component.calc_inputs_unchanged(globals);
}

std::string flumo_component_dll::last_error_text()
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
