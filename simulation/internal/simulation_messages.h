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

// Reading output. The prefix of output_file_invalid is followed by the output file's name; not_in_model
// follows an item's complete name.
inline constexpr std::string_view property_output_while_running = "Simulation is running; cannot read property output.";
inline constexpr std::string_view component_output_while_running =
    "Simulation is running; cannot read component output.";
inline constexpr std::string_view reload_while_running = "Simulation is still running cannot load data";
inline constexpr std::string_view time_steps_while_running =
    "Simulation is still running, cannot load simulation time steps";
inline constexpr std::string_view no_output_file =
    "Flumo output file doesn't exist, run steady and/or unsteady computations to create simulation output";
inline constexpr std::string_view output_file_invalid = "Flumo output file is invalid: ";
inline constexpr std::string_view not_in_model = " does not exist in Flumo model";
inline constexpr std::string_view output_not_loaded = "Output data not loaded";
// A long read of the output file that the caller's interrupt check stopped; takes the file's name.
inline constexpr std::string_view read_interrupted_format = "Interrupted: reading the output file {} was stopped";

// Refusals of the runs.
inline constexpr std::string_view steady_not_connected = "Model is not fully connected, cannot run steady-state simulation";
inline constexpr std::string_view steady_input_missing = "Input data is not fully given, cannot run steady-state simulation";
inline constexpr std::string_view transient_not_connected = "Model is not fully connected, cannot run transient simulation";
inline constexpr std::string_view transient_input_missing = "Input data is not fully given, cannot run transient simulation";
inline constexpr std::string_view script_not_connected = "Model is not fully connected, cannot run parameter script";
inline constexpr std::string_view script_input_missing = "Input data is not fully given, cannot run parameter script";
inline constexpr std::string_view transient_already_running = "Transient simulation is already running";
inline constexpr std::string_view not_transient_mode = "Model is not set to transient mode";
inline constexpr std::string_view not_running = "Simulation is not running";
// What works on the case or output file while a background run works on them refuses before it changes
// anything.
inline constexpr std::string_view steady_while_running = "Simulation is running; cannot run steady-state simulation.";
inline constexpr std::string_view script_while_running = "Simulation is running; cannot run parameter script.";
inline constexpr std::string_view resume_while_running = "Simulation is running; cannot resume transient simulation.";
inline constexpr std::string_view reset_while_running = "Simulation is running; cannot reset output pointer.";
// The same, for a run of another model (in this process or another) on the same case.
inline constexpr std::string_view steady_elsewhere =
    "Simulation is running on this case in another model; cannot run steady-state simulation.";
inline constexpr std::string_view transient_elsewhere =
    "Simulation is running on this case in another model; cannot run transient simulation.";
inline constexpr std::string_view script_elsewhere =
    "Simulation is running on this case in another model; cannot run parameter script.";
inline constexpr std::string_view resume_elsewhere =
    "Simulation is running on this case in another model; cannot resume transient simulation.";
inline constexpr std::string_view reset_elsewhere =
    "Simulation is running on this case in another model; cannot reset output pointer.";
inline constexpr std::string_view engine_elsewhere =
    "Simulation is running on this case in another model; cannot initialize Flumo engine.";
// {0} the file that the run would make beside the case, {1} the length of its name, {2} the longest name
// that the folder takes (NAME_MAX), both in bytes.
inline constexpr std::string_view output_name_too_long =
    "Simulation cannot run: the simulator makes the file {0}, whose name of {1} bytes is longer than the {2} bytes "
    "that a file name in its folder may have; give the case a shorter name";
// What a call refused from within work of this model would do (a script's signal handler that runs while
// a run call waits for its simulator, say: a second run would work on the files of the first, and a
// finalisation would let its claim go); the model's message names the work.
inline constexpr std::string_view steady_within_work = "run steady-state simulation";
inline constexpr std::string_view transient_within_work = "run transient simulation";
inline constexpr std::string_view script_within_work = "run parameter script";
inline constexpr std::string_view resume_within_work = "resume transient simulation";
inline constexpr std::string_view reset_within_work = "reset output pointer";
inline constexpr std::string_view stop_within_work = "stop the simulation";
inline constexpr std::string_view finalize_within_work = "finalize the transient simulation";
inline constexpr std::string_view reload_within_work = "load data";

// Verdicts of the simulators. The steady-error prefixes are followed by the item's complete name and the
// message text.
inline constexpr std::string_view steady_terminating = "Steady has encountered a terminating error";
inline constexpr std::string_view unsteady_terminating = "Unsteady has encountered a terminating error";
inline constexpr std::string_view steady_error_physical = "Steady error in physical component: ";
inline constexpr std::string_view steady_error_control = "Steady error in control component: ";
inline constexpr std::string_view steady_error_node = "Steady error in node: ";
inline constexpr std::string_view steady_error_unknown = "Steady error check steady message file";
// A transient simulator that did not end within the grace period after a stop request; takes the period
// in seconds.
inline constexpr std::string_view stop_unheeded_format =
    "Unsteady did not stop within {} s of the stop request and was terminated";
inline constexpr std::string_view stop_grace_invalid_format =
    "The grace period after a stop request must be from 0 to {1} seconds, not {0}";

// Counting the output times. The first format takes the property's name and value, the second the
// simulation time, start time, time step and output increment.
inline constexpr std::string_view count_needs_positive_format =
    "{} must be greater than 0 to count the output times, not {}";
inline constexpr std::string_view count_out_of_range_format =
    "The output times from Start time {1} to Simulation time {0} with Time step {2} and Output increment {3} "
    "cannot be counted";

} // namespace simulation_messages
