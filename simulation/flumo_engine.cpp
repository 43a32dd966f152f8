// The engine library binding: loading and releasing the library, the stepwise run, the time getters and
// the value exchange through cached handles.
#include "simulation/flumo_engine.h"

#include "container/flumo_helper_functions.h"
#include "container/internal/text_utilities.h"
#include "items/flumo_component.h"
#include "items/flumo_object_tag.h"
#include "model/flumo_run_lock.h"
#include "simulation/internal/simulation_layout.h"
#include "simulation/internal/simulation_messages.h"

#include <fmt/format.h>

#include <dlfcn.h>

#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace layout = simulation_layout;
namespace messages = simulation_messages;

namespace {

// Calls an entry point and turns a non-zero result into the failure of the operation.
template <typename Entry, typename... Args>
void call_or_fail(Entry entry, const char* failure, Args... args)
{
    if (entry(args...) != 0)
        throw std::runtime_error(failure);
}

} // namespace

flumo_engine::flumo_engine(const std::string& engine_directory)
    : object_tag(flumo_object_tag("FlumoEngine Object"))
{
    load(engine_directory);
}

flumo_engine::~flumo_engine() { release(); }

flumo_engine* flumo_engine::get_instance(const std::string& engine_directory)
{
    // Refused before the loaded engine is let go.
    refuse_nul_in_path(engine_directory, "engine directory");
    // The first load belongs to the compiler's thread-safe first-use initialisation, so callers that ask
    // at once wait for one load instead of loading the library side by side; when it fails the object is
    // not built and the next call tries again. A later load that fails leaves the object without a
    // library, and the next call loads again.
    static flumo_engine instance(engine_directory);
    if (instance.module == nullptr || instance.engine_directory != engine_directory) {
        instance.release();
        instance.load(engine_directory);
    }
    return &instance;
}

void flumo_engine::load(const std::string& directory)
{
    // The full path: a bare name would be found through a search path, which is process-wide state and
    // could pick up a library of the same name elsewhere.
    const std::string path = directory + "/" + layout::engine_file_name;
    if (!file_exists(path))
        throw std::runtime_error(fmt::format(messages::engine_missing_format, path));
    if (!flumo_helper_functions::is_64bit_dll(path))
        throw std::runtime_error(fmt::format(messages::engine_not_64bit_format, path));
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        dlerror(); // clear this thread's pending error text so no later caller mistakes it for its own
        throw std::runtime_error(messages::engine_not_loadable);
    }

    const auto bind = [this](auto& entry, const char* name) {
        if (module == nullptr)
            throw std::runtime_error(messages::dll_not_loaded);
        void* symbol = dlsym(module, name);
        if (symbol == nullptr)
            throw std::runtime_error(messages::entry_point_missing);
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    };
    try {
        bind(main_init, layout::flm_main_init);
        bind(main_final, layout::flm_main_final);
        bind(load_data, layout::flm_load_data);
        bind(steady_data_init, layout::flm_steady_data_init);
        bind(steady_comp_init, layout::flm_steady_comp_init);
        bind(steady_compute, layout::flm_steady_compute);
        bind(steady_final, layout::flm_steady_final);
        bind(unsteady_init, layout::flm_unsteady_init);
        bind(unsteady_compute, layout::flm_unsteady_compute);
        bind(unsteady_final, layout::flm_unsteady_final);
        bind(get_current_time_call, layout::flm_get_current_time);
        bind(get_delta_t_call, layout::flm_get_delta_t);
        bind(get_start_time_call, layout::flm_get_start_time);
        bind(get_end_time_call, layout::flm_get_end_time);
        bind(get_component_handle, layout::flm_getcomponenthandle);
        bind(get_property_handle, layout::flm_getpropertyhandle);
        bind(get_values, layout::flm_getvalues);
        bind(set_values, layout::flm_setvalues);
        bind(get_vector_call, layout::flm_getvector);
        bind(get_values_by_name, layout::flm_getvaluesbyname);
        bind(set_values_by_name, layout::flm_setvaluesbyname);
        bind(get_vector_by_name, layout::flm_getvector_by_name);
        bind(get_composition, layout::flm_getcomposition);
        bind(get_composition_vector, layout::flm_getcompositionvector);
    } catch (...) {
        release();
        throw;
    }
    engine_directory = directory;
}

void flumo_engine::release() noexcept
{
    // A library released while it holds a case loses that case's finalisation (its files stay open and
    // incomplete), so finalise first, as far as the library lets us: it is going away either way.
    if (case_open) {
        if (initialised && !steady_finalised)
            steady_final();
        if (initialised && time_steps > 0)
            unsteady_final();
        main_final();
    }
    if (module != nullptr)
        dlclose(module);
    module = nullptr;

    get_composition_vector = nullptr;
    get_composition = nullptr;
    get_vector_by_name = nullptr;
    set_values_by_name = nullptr;
    get_values_by_name = nullptr;
    get_vector_call = nullptr;
    set_values = nullptr;
    get_values = nullptr;
    get_property_handle = nullptr;
    get_component_handle = nullptr;
    get_end_time_call = nullptr;
    get_start_time_call = nullptr;
    get_delta_t_call = nullptr;
    get_current_time_call = nullptr;
    main_final = nullptr;
    unsteady_final = nullptr;
    unsteady_compute = nullptr;
    unsteady_init = nullptr;
    steady_final = nullptr;
    steady_compute = nullptr;
    steady_comp_init = nullptr;
    steady_data_init = nullptr;
    load_data = nullptr;
    main_init = nullptr;

    handle_cache.clear();
    case_path.clear();
    engine_directory.clear();
    initialised = false;
    steady_run = false;
    steady_finalised = false;
    case_open = false;
    time_steps = 0;
}

void flumo_engine::require_loaded() const
{
    if (module == nullptr)
        throw std::runtime_error(messages::engine_unloaded);
}

void flumo_engine::initialize_engine(const std::string& path)
{
    refuse_nul_in_path(path, "case path");
    require_loaded();
    // A model's run (in this process or another) claims the case while its simulator writes the case and
    // its output: the engine would load a case in the middle of being written, and then work on the files
    // the simulator works on.
    if (flumo_run_lock().taken_elsewhere(path))
        throw std::runtime_error(std::string(messages::engine_elsewhere));
    case_path = path;
    // Handles are the library's numbers for the items of one case.
    handle_cache.clear();
    std::string text = path;
    call_or_fail(main_init, messages::main_init_failed, text.data(), text.size() + 1);
    case_open = true;
    // The library now holds the new case, whatever became of an earlier one: until it is loaded, the
    // steps of closing or running a case must not be asked of it.
    initialised = false;
    call_or_fail(load_data, messages::load_data_failed);
    call_or_fail(steady_data_init, messages::steady_data_init_failed);
    initialised = true;
    time_steps = 0;
}

void flumo_engine::run_steady()
{
    require_loaded();
    if (!initialised)
        throw std::runtime_error(messages::not_initialized);
    call_or_fail(steady_comp_init, messages::steady_comp_init_failed);
    call_or_fail(steady_compute, messages::steady_compute_failed);
    steady_run = true;
    steady_finalised = false;
}

void flumo_engine::run_time_step()
{
    require_loaded();
    if (!initialised)
        throw std::runtime_error(messages::not_initiliased);
    if (!steady_run)
        throw std::runtime_error(messages::steady_not_run);
    if (time_steps == 0) {
        call_or_fail(steady_final, messages::steady_final_failed);
        steady_finalised = true;
        call_or_fail(unsteady_init, messages::time_step_failed);
    }
    ++time_steps;
    std::int32_t step = time_steps;
    call_or_fail(unsteady_compute, messages::time_step_failed, &step);
}

void flumo_engine::finish_unsteady()
{
    require_loaded();
    call_or_fail(unsteady_final, messages::unsteady_final_failed);
}

void flumo_engine::close_engine()
{
    if (!initialised)
        return;
    if (!steady_finalised)
        call_or_fail(steady_final, messages::close_failed);
    if (time_steps > 0)
        call_or_fail(unsteady_final, messages::close_failed);
    initialised = false;
    steady_run = false;
    steady_finalised = false;
    call_or_fail(main_final, messages::close_failed);
    case_open = false;
}

namespace {

double read_time(flumo_engine_entry::time_call entry, const char* failure)
{
    double time = 0.0;
    call_or_fail(entry, failure, &time);
    return time;
}

} // namespace

double flumo_engine::get_current_time()
{
    require_loaded();
    return read_time(get_current_time_call, messages::current_time_failed);
}

double flumo_engine::get_delta_t()
{
    require_loaded();
    return read_time(get_delta_t_call, messages::delta_t_failed);
}

double flumo_engine::get_start_time()
{
    require_loaded();
    return read_time(get_start_time_call, messages::start_time_failed);
}

double flumo_engine::get_end_time()
{
    require_loaded();
    return read_time(get_end_time_call, messages::end_time_failed);
}

std::int32_t flumo_engine::get_comp_handle(const std::string& name_spec)
{
    const std::size_t blank = name_spec.find(' ');
    std::string prefix = blank == std::string::npos ? name_spec : name_spec.substr(0, blank);
    std::string name = blank == std::string::npos ? name_spec : name_spec.substr(blank + 1);
    const std::int32_t handle = get_component_handle(prefix.data(), name.data(), prefix.size(), name.size());
    if (handle == -1)
        throw std::runtime_error(shown_with_nuls(name_spec) + messages::does_not_exist);
    // No handle is negative: caching one would turn every later call for this name into a wrong call.
    if (handle < 0)
        throw std::runtime_error(
            fmt::format(messages::component_handle_failed_format, shown_with_nuls(name_spec), handle));
    return handle;
}

std::int32_t flumo_engine::get_prop_handle(std::int32_t component_handle, const std::string& property)
{
    std::string name = property;
    const std::int32_t handle = get_property_handle(&component_handle, name.data(), name.size());
    if (handle == -1)
        throw std::runtime_error(shown_with_nuls(property) + messages::does_not_exist);
    if (handle == -3)
        throw std::runtime_error(fmt::format(messages::property_bad_component_format, shown_with_nuls(property)));
    if (handle < 0)
        throw std::runtime_error(
            fmt::format(messages::property_handle_failed_format, shown_with_nuls(property), handle));
    return handle;
}

std::pair<std::int32_t, std::int32_t> flumo_engine::lookup_handles(const std::string& name_spec,
                                                                   const std::string& property)
{
    auto record = handle_cache.find(name_spec);
    if (record == handle_cache.end()) {
        const std::int32_t handle = get_comp_handle(name_spec);
        record = handle_cache.emplace(name_spec, component_handles{handle, {}}).first;
    }
    auto found = record->second.properties.find(property);
    if (found == record->second.properties.end()) {
        const std::int32_t handle = get_prop_handle(record->second.component, property);
        found = record->second.properties.emplace(property, handle).first;
    }
    return {record->second.component, found->second};
}

namespace {

// The failure of a value call's result: -1 names the component, -2 the property.
[[noreturn]] void value_failure(std::int32_t result, const std::string& name_spec, const std::string& property,
                                const char* suffix)
{
    if (result == -1)
        throw std::runtime_error(shown_with_nuls(name_spec) + suffix);
    if (result == -2)
        throw std::runtime_error(shown_with_nuls(property) + suffix);
    throw std::runtime_error(messages::unknown_error);
}

} // namespace

double flumo_engine::get_value(const std::string& name_spec, const std::string& property)
{
    require_loaded();
    auto [component, handle] = lookup_handles(name_spec, property);
    double value = 0.0;
    std::int32_t count = 1;
    const std::int32_t result = get_values(&component, &handle, &value, &count);
    if (result != 0)
        value_failure(result, name_spec, property, messages::does_not_exists);
    return value;
}

double flumo_engine::get_value(const flumo_component& component, const std::string& property)
{
    return get_value(component.get_complete_name_spec(), property);
}

void flumo_engine::set_value(const std::string& name_spec, const std::string& property, double value)
{
    require_loaded();
    auto [component, handle] = lookup_handles(name_spec, property);
    std::int32_t count = 1;
    const std::int32_t result = set_values(&component, &handle, &value, &count);
    if (result != 0)
        value_failure(result, name_spec, property, messages::does_not_exists);
}

void flumo_engine::set_value(const flumo_component& component, const std::string& property, double value)
{
    set_value(component.get_complete_name_spec(), property, value);
}

std::vector<double> flumo_engine::get_vector(const std::string& name_spec, const std::string& property)
{
    require_loaded();
    auto [component, handle] = lookup_handles(name_spec, property);
    // A pipe of n elements has n + 1 grid points. The count arrives as a double: anything that is not a
    // finite, non-negative number of a sane size would make a wrong or enormous vector.
    const double elements = get_value(name_spec, layout::pipe_element_count);
    if (!std::isfinite(elements) || elements < 0.0 || elements + 1.0 > layout::max_vector_points)
        throw std::runtime_error(
            fmt::format(messages::bad_element_count_format, shown_with_nuls(name_spec), elements));
    std::int32_t count = static_cast<std::int32_t>(elements + 1.0);
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    const std::int32_t result = get_vector_call(&component, &handle, values.data(), &count);
    if (result == -3)
        throw std::runtime_error(messages::vector_storage_too_small);
    if (result != 0)
        value_failure(result, name_spec, property, messages::does_not_exist);
    return values;
}

std::vector<double> flumo_engine::get_vector(const flumo_component& component, const std::string& property)
{
    return get_vector(component.get_complete_name_spec(), property);
}
