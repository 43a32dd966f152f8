// The texts that simulation and results promise their callers; scripts match on them verbatim.
#pragma once

#include <string_view>

namespace simulation_messages {

// Loading the engine library. The formats take the library's full path.
inline constexpr std::string_view engine_missing_format = "The file {} does not exist in the specified folder.";
inline constexpr std::string_view engine_not_64bit_format = "The file {} is not a 64 bit dll.";
inline constexpr const char* engine_not_loadable = "Could not load FlumoEngine_native.dll or it's dependencies.";
inline constexpr const char* entry_point_missing = "could not locate the function.";
inline constexpr const char* dll_not_loaded = "DLL not loaded properly.";
// Any call on the engine object while no library is loaded (after a failed change of directory).
inline constexpr const char* engine_unloaded =
    "The Flumo engine is not loaded: get it again with get_instance and a folder that holds "
    "FlumoEngine_native.dll";

// Running a case.
inline constexpr const char* main_init_failed = "Error in initializing Flumo engine";
inline constexpr const char* load_data_failed = "Error in loading data in Flumo engine";
inline constexpr const char* steady_data_init_failed = "Error in initializing steady calculation in Flumo engine";
inline constexpr const char* not_initialized = "Model not initialized";
inline constexpr const char* steady_comp_init_failed = "Error in initiliazing steady computation in Flumo engine";
inline constexpr const char* steady_compute_failed = "Error in steady computation in Flumo engine";
inline constexpr const char* not_initiliased = "Model not initiliased";
inline constexpr const char* steady_not_run = "Steady not run";
inline constexpr const char* steady_final_failed = "Error in finalisation of steady computation in Flumo engine";
inline constexpr const char* time_step_failed = "Error in finalisation of Flumo engine";
inline constexpr const char* unsteady_final_failed = "Error in finalisation of unsteady";
inline constexpr const char* close_failed = "Error in finalisation of case";

// Time getters.
inline constexpr const char* current_time_failed = "error in flm_get_current_time";
inline constexpr const char* delta_t_failed = "error in flm_get_delta_t";
inline constexpr const char* start_time_failed = "error in flm_get_start_time";
inline constexpr const char* end_time_failed = "error in flm_get_end_time";

// Handles and values. The suffixes follow a component name specification or a property name; both
// spellings of "exist" are part of the interface.
inline constexpr const char* does_not_exist = " does not exist";
inline constexpr const char* does_not_exists = " does not exists";
inline constexpr const char* unknown_error = "Unknown error";
inline constexpr const char* vector_storage_too_small = "Storage size to small for returning the vector";
// The library refused the component handle while looking up a property (result -3); takes the property.
inline constexpr std::string_view property_bad_component_format =
    "Could not get a handle for property {}: the component handle is not valid";
// Any other negative handle result; take the name specification or property and the result.
inline constexpr std::string_view component_handle_failed_format = "Could not get a handle for {}: engine error {}";
inline constexpr std::string_view property_handle_failed_format =
    "Could not get a handle for property {}: engine error {}";
// A pipe element count that gives no usable vector length; takes the name specification and the value.
inline constexpr std::string_view bad_element_count_format = "Invalid pipe element count of {}: {}";

// The simulator launcher. The formats take the executable path, the command line's length, the system's
// error number and text, and the exit code.
inline constexpr std::string_view path_too_long_prefix = "Executable path is longer than MAX_PATH: ";
inline constexpr std::string_view command_line_too_long_format = "length of commandline = {} max=32768";
inline constexpr std::string_view launch_failed_format = "CreateProcess failed: {} = {}path={}";
inline constexpr std::string_view exit_code_format = "Process exit code: {}\n";
// A wait for a simulator that the caller's interrupt check ended; takes the executable path.
inline constexpr std::string_view run_interrupted_format = "Interrupted: the simulator {} was terminated";

} // namespace simulation_messages
