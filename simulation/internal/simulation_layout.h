// Fixed names and limits of simulation and results: the engine library's file and entry-point names, the
// simulators, the status handshake, the run-control values and the output file's layout.
#pragma once

#include "items/flumo_item_limits.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace simulation_layout {

// The engine library, looked up in the engine directory under exactly this name.
inline constexpr const char* engine_file_name = "FlumoEngine_native.dll";

// Entry points of the engine library, in the order the binding keeps them.
inline constexpr const char* flm_main_init = "FLM_MAIN_INIT";
inline constexpr const char* flm_load_data = "FLM_LOAD_DATA";
inline constexpr const char* flm_steady_data_init = "FLM_STEADY_DATA_INIT";
inline constexpr const char* flm_steady_comp_init = "FLM_STEADY_COMP_INIT";
inline constexpr const char* flm_steady_compute = "FLM_STEADY_COMPUTE";
inline constexpr const char* flm_steady_final = "FLM_STEADY_FINAL";
inline constexpr const char* flm_unsteady_init = "FLM_UNSTEADY_INIT";
inline constexpr const char* flm_unsteady_compute = "FLM_UNSTEADY_COMPUTE";
inline constexpr const char* flm_unsteady_final = "FLM_UNSTEADY_FINAL";
inline constexpr const char* flm_main_final = "FLM_MAIN_FINAL";
inline constexpr const char* flm_get_current_time = "FLM_GET_CURRENT_TIME";
inline constexpr const char* flm_get_delta_t = "FLM_GET_DELTA_T";
inline constexpr const char* flm_get_start_time = "FLM_GET_START_TIME";
inline constexpr const char* flm_get_end_time = "FLM_GET_END_TIME";
inline constexpr const char* flm_getcomponenthandle = "FLM_GETCOMPONENTHANDLE";
inline constexpr const char* flm_getpropertyhandle = "FLM_GETPROPERTYHANDLE";
inline constexpr const char* flm_getvalues = "FLM_GETVALUES";
inline constexpr const char* flm_setvalues = "FLM_SETVALUES";
inline constexpr const char* flm_getvector = "FLM_GETVECTOR";
inline constexpr const char* flm_getvaluesbyname = "FLM_GETVALUESBYNAME";
inline constexpr const char* flm_setvaluesbyname = "FLM_SETVALUESBYNAME";
inline constexpr const char* flm_getvector_by_name = "FLM_GETVECTOR_BY_NAME";
inline constexpr const char* flm_getcomposition = "FLM_GETCOMPOSITION";
inline constexpr const char* flm_getcompositionvector = "FLM_GETCOMPOSITIONVECTOR";

// The property whose value gives the number of elements of a pipe; a pipe has one grid point more.
inline constexpr const char* pipe_element_count = "Pipe element count";
// The most grid points a pipe's vector may have: one more than the elements any pipe of a case may have.
// A larger count is a damaged value and would only ask for an unreasonable allocation.
inline constexpr std::int32_t max_vector_points = flumo_max_pipe_elements + 1;

// The simulator launcher. An executable path may have at most max_path characters and a command line at
// most max_command_line characters with its terminating NUL: the limits of the package's own platform,
// kept so that a case that runs here runs there.
inline constexpr std::size_t max_path = 260;
inline constexpr std::size_t max_command_line = 32768;
// What the simulators' standard input reads.
inline constexpr const char* null_device = "/dev/null";

// The simulators of the installation, by their file names in the program directory.
inline constexpr const char* steady_executable = "steady.exe";
inline constexpr const char* unsteady_executable = "unsteady.exe";
inline constexpr const char* script_executable = "ua.exe";
// Every simulator builds a new output file beside the output file, under its name and this text, and renames
// it into place.
inline constexpr std::string_view output_building_suffix = ".new";

// The status handshake: one integer each in cell 1 of the case file's "STATUS" group.
inline constexpr const char* status_group = "STATUS";
inline constexpr const char* status_steady = "Status_steady";     // -1: the steady run had no terminating error
inline constexpr const char* status_unsteady = "Status_unsteady"; // 0: no steady state to start a transient run from
inline constexpr const char* stop_request = "Unsteady_stopped";   // 1 asks a running transient simulator to stop

// Run-control values a run writes into cell 1 of "CALC_CONTR_DATA": the end and start times (four values
// each, all the same) and the refresh interval that resets the output pointer.
inline constexpr const char* run_control_group = "CALC_CONTR_DATA";
inline constexpr const char* end_time_element = "End_time";
inline constexpr const char* start_time_element = "Start_time";
inline constexpr const char* refresh_interval_element = "Refresh_interval";
inline constexpr std::size_t run_control_values = 4;
inline constexpr int reset_refresh_interval = -10;

// The global variables and the mode the runs read.
inline constexpr const char* simulation_time = "Simulation time";
inline constexpr const char* start_time = "Start time";
inline constexpr const char* time_step = "Time step";
inline constexpr const char* output_increment = "Output increment";
inline constexpr const char* refresh_interval = "Refresh interval";
inline constexpr const char* transient_mode = "Transient mode";

// The longest grace period a transient simulator may be given after a stop request before it is
// terminated: a day, far beyond any output time of a real run.
inline constexpr double max_stop_grace_seconds = 86400.0;

// The output file.
inline constexpr const char* output_time_group = "OUTPUT_TIME";
inline constexpr const char* time_step_count = "N_timesteps";
inline constexpr const char* value_element = "Value";
inline constexpr const char* output_group_prefix = "OUTP_";
inline constexpr const char* extreme_group_prefix = "EXTR_";
inline constexpr const char* row_count_attribute = "N_values";
inline constexpr const char* maximum = "Value_max";
inline constexpr const char* minimum = "Value_min";
inline constexpr const char* time_of_maximum = "T_Value_max";
inline constexpr const char* time_of_minimum = "T_Value_min";
inline constexpr const char* steady_message_group = "STEADY_MESSAGE";
inline constexpr const char* unsteady_message_group = "UNSTEADY_MESSAGE";
inline constexpr const char* message_text = "Message";
inline constexpr int message_block_cells = 4096; // messages read at a time
inline constexpr const char* message_class = "Message_class";
inline constexpr const char* message_key = "Message_comp_key";
inline constexpr const char* message_time = "Time";
inline constexpr int message_width = 256;
inline constexpr int message_class_width = 1;
inline constexpr int key_width = 8;
// The bytes a message takes in the file at the least: its text, class letter, key and time.
inline constexpr int message_cell_bytes = message_width + message_class_width + key_width + static_cast<int>(sizeof(float));
// The index groups: per item its key and, per output code, its first row ("Ndx_" and the code); control
// components have one column each for their output channels, "COS" and "COV" outputs.
inline constexpr const char* physical_index_group = "H_COMP_INDEX";
inline constexpr const char* physical_key_element = "H_comp_key";
inline constexpr const char* node_index_group = "H_NODE_INDEX";
inline constexpr const char* node_key_element = "H_node_key";
inline constexpr const char* control_index_group = "C_COMP_INDEX";
inline constexpr const char* control_key_element = "C_comp_key";
inline constexpr std::string_view index_element_format = "Ndx_{}";
// An index group lists each item of its kind once, under a key of eight characters: a letter and at most
// seven digits. A group with more cells than there are keys is damaged, and is not read.
inline constexpr int most_index_cells = 10000000;
inline constexpr std::array<std::pair<const char*, const char*>, 3> control_index_columns{
    {{"Frst_chn_ndx", "CHANNEL"}, {"Frst_cos_ndx", "COS"}, {"Frst_cov_ndx", "COV"}}};
// The group index of an output property whose item the output does not list (also that of a property of
// an item added since): the first rows are numbered from 1, so such a property finds no row and stays
// without output.
inline constexpr int unplaced_group_index = 0;
// How long a reading of the output holds one read span at the most before it lets other processes' flushes
// in between two blocks and asks the interrupt check: a simulator's flush waits for the span (a few seconds
// at the most before it fails), and a script's Ctrl-C for the check. An output of some hundred megabytes
// reads within one span.
inline constexpr std::chrono::milliseconds longest_output_span{250};

} // namespace simulation_layout
