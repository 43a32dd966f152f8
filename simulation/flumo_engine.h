// The process-wide binding of the engine library "FlumoEngine_native.dll", which runs a case step by step
// inside the calling process: steady state, transient time steps, and values read and set between steps.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class flumo_component;

// Signatures of the engine library's entry points. Every entry point returns 0 on success. Numbers
// travel by address; a text travels as the address of a NUL-terminated copy, and its length by value
// after all other arguments, in the order of the texts.
namespace flumo_engine_entry {
using text_length = std::uint64_t;
using text_call = std::int32_t (*)(char* text, text_length length);
using plain_call = std::int32_t (*)();
using step_call = std::int32_t (*)(std::int32_t* step);
using time_call = std::int32_t (*)(double* time);
using component_handle_call = std::int32_t (*)(char* prefix, char* name, text_length prefix_length,
                                               text_length name_length);
using property_handle_call = std::int32_t (*)(std::int32_t* component, char* property, text_length property_length);
using values_call = std::int32_t (*)(std::int32_t* component, std::int32_t* property, double* values,
                                     std::int32_t* count);
using values_by_name_call = std::int32_t (*)(char* prefix, char* name, char* property, double* values,
                                             std::int32_t* count, text_length prefix_length,
                                             text_length name_length, text_length property_length);
} // namespace flumo_engine_entry

// Calling order: initialize_engine, run_steady, any number of run_time_step, then finish_unsteady and/or
// close_engine. Values can be read and set once a case is initialised.
//
// Lifetime. There is one engine per process, owned by the library and handed out by get_instance; the
// pointer stays valid until the process ends. Asking for another engine directory releases the loaded
// library (finalising a case that is still open) and loads the one in the new directory into the same
// object. If that fails, the object stays alive without a library: every call then fails with a clear
// message (close_engine does nothing) until get_instance succeeds. The engine must not be used from two
// threads at once.
class flumo_engine {
public:
    // The engine for this directory, which must hold "FlumoEngine_native.dll": the loaded one when the
    // directory is the one it was loaded from (the same text, byte for byte), else a new load in place of
    // the old one. Load failures throw std::runtime_error.
    static flumo_engine* get_instance(const std::string& engine_directory);

    flumo_engine(const flumo_engine&) = delete;
    flumo_engine& operator=(const flumo_engine&) = delete;

    std::uint64_t flm_get_hash() const { return object_tag; }

    // Loads the case at this path into the engine and prepares the steady computation. Handles found
    // for an earlier case are forgotten. When the library takes the case but cannot load it, the engine
    // is left not initialised. Refused, before anything changes, while a model's run claims the case.
    void initialize_engine(const std::string& case_path);
    void run_steady();
    // One transient time step; the first one also finalises the steady computation and starts the
    // transient one.
    void run_time_step();
    void finish_unsteady();
    // Finalises the steady and transient computations that were started and releases the case; does
    // nothing when no case is initialised.
    void close_engine();

    // Times of the loaded case, in seconds.
    double get_current_time();
    double get_delta_t();
    double get_start_time();
    double get_end_time();

    // Values of one component property, the component named by its complete name (name prefix, a blank,
    // name) or given itself.
    double get_value(const std::string& name_spec, const std::string& property);
    double get_value(const flumo_component& component, const std::string& property);
    void set_value(const std::string& name_spec, const std::string& property, double value);
    void set_value(const flumo_component& component, const std::string& property, double value);
    // The values of a property at every grid point of a pipe: its "Pipe element count" plus one.
    std::vector<double> get_vector(const std::string& name_spec, const std::string& property);
    std::vector<double> get_vector(const flumo_component& component, const std::string& property);

private:
    // The handles the library gave for one component and its properties.
    struct component_handles {
        std::int32_t component = 0;
        std::unordered_map<std::string, std::int32_t> properties; // by property name
    };

    // Loads the library of this directory; throws as get_instance does.
    explicit flumo_engine(const std::string& engine_directory);
    ~flumo_engine();

    // Loads the library of this directory into an object that holds none; on failure it still holds none.
    void load(const std::string& directory);
    // Releases the library after finalising a case it still holds, and forgets everything that belonged
    // to it. Never throws.
    void release() noexcept;
    void require_loaded() const;
    std::int32_t get_comp_handle(const std::string& name_spec);
    std::int32_t get_prop_handle(std::int32_t component_handle, const std::string& property);
    // The component and property handles, asked of the library once per name and then remembered.
    std::pair<std::int32_t, std::int32_t> lookup_handles(const std::string& name_spec, const std::string& property);

    std::uint64_t object_tag;         // hash of "FlumoEngine Object"
    bool initialised = false;         // a case was initialised and not closed since
    bool steady_run = false;          // run_steady succeeded since the last close_engine
    std::int32_t time_steps = 0;      // transient steps made; reset by initialize_engine only
    std::string case_path;            // the path last given to initialize_engine
    std::string engine_directory;     // the directory the library was loaded from; empty while none is
    bool steady_finalised = false;    // the first time step finalised the steady computation
    std::unordered_map<std::string, component_handles> handle_cache; // by component name specification
    void* module = nullptr;           // the loaded library, or null
    bool case_open = false;           // FLM_MAIN_INIT succeeded and FLM_MAIN_FINAL has not since

    flumo_engine_entry::text_call main_init = nullptr;
    flumo_engine_entry::plain_call load_data = nullptr;
    flumo_engine_entry::plain_call steady_data_init = nullptr;
    flumo_engine_entry::plain_call steady_comp_init = nullptr;
    flumo_engine_entry::plain_call steady_compute = nullptr;
    flumo_engine_entry::plain_call steady_final = nullptr;
    flumo_engine_entry::plain_call unsteady_init = nullptr;
    flumo_engine_entry::step_call unsteady_compute = nullptr;
    flumo_engine_entry::plain_call unsteady_final = nullptr;
    flumo_engine_entry::plain_call main_final = nullptr;
    flumo_engine_entry::time_call get_current_time_call = nullptr;
    flumo_engine_entry::time_call get_delta_t_call = nullptr;
    flumo_engine_entry::time_call get_start_time_call = nullptr;
    flumo_engine_entry::time_call get_end_time_call = nullptr;
    flumo_engine_entry::component_handle_call get_component_handle = nullptr;
    flumo_engine_entry::property_handle_call get_property_handle = nullptr;
    flumo_engine_entry::values_call get_values = nullptr;
    flumo_engine_entry::values_call set_values = nullptr;
    flumo_engine_entry::values_call get_vector_call = nullptr;
    flumo_engine_entry::values_by_name_call get_values_by_name = nullptr;
    flumo_engine_entry::values_by_name_call set_values_by_name = nullptr;
    flumo_engine_entry::values_by_name_call get_vector_by_name = nullptr;
    flumo_engine_entry::values_by_name_call get_composition = nullptr;
    flumo_engine_entry::values_by_name_call get_composition_vector = nullptr;
};
