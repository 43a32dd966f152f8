// Fixed names and limits of simulation and results: the engine library's file and entry-point names.
#pragma once

#include "items/flumo_item_limits.h"

#include <cstddef>
#include <cstdint>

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

} // namespace simulation_layout
