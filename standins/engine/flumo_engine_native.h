/* The stand-in engine library "FlumoEngine_native.dll": its 24 entry points and the two stand-in-only
 * calls that tests use to see which entry points were called. */
#ifndef FLUMO_ENGINE_NATIVE_H
#define FLUMO_ENGINE_NATIVE_H

#include <stdint.h>

/*
 * This is a stand-in. It runs no hydraulics: it keeps a small fixed network for the case it is given,
 * enforces the order of the calls and answers with deterministic numbers, so that a caller of the real
 * engine can be tested against it.
 *
 * Passing convention. Every entry point returns 0 on success and a non-zero code on failure. Numbers
 * travel by address. A text travels as the address of its characters, and its length as an unsigned
 * 64-bit value after all other arguments, in the order of the texts. The stand-in reads at most that many
 * characters and stops early at a NUL, so a length that counts the terminating NUL and one that does not
 * give the same text.
 *
 * The case. FLM_MAIN_INIT takes the path of an existing case file (its contents are not read) and
 * creates the marker file <case path>.engine_open, which FLM_MAIN_FINAL removes again: a marker left
 * behind means that the case was never finalised. FLM_LOAD_DATA loads this network:
 *
 *   component  properties (values after loading)
 *   "P Pipe1"  "Pipe element count" 20, "Length" 200, "Flow" 0, "Head" 21 grid points of 0
 *   "P Pipe2"  "Pipe element count" 4,  "Length" 50,  "Flow" 0, "Head" 5 grid points of 0
 *   "V Valve1" "Opening" 1, "Flow" 0
 *
 * Start time 0 s, end time 10 s, time step 0.5 s; the current time is 0 until the first time step.
 * Every property can be set. The steady computation sets every "Flow" to 0.25 times the valve's
 * "Opening", and the heads of Pipe1 from 100 downwards and of Pipe2 on from Pipe1's last grid point,
 * falling by 2 times the flow per element. Time step k sets the current time to k times the time step
 * and moves every "Flow" halfway towards 0.25 times the opening, heads following as in the steady state.
 *
 * Call order. FLM_MAIN_INIT, FLM_LOAD_DATA, FLM_STEADY_DATA_INIT, then FLM_STEADY_COMP_INIT and
 * FLM_STEADY_COMPUTE (again at any time), FLM_STEADY_FINAL (also without a steady computation, so that a
 * case can be closed at any point), FLM_UNSTEADY_INIT (after a steady computation), FLM_UNSTEADY_COMPUTE
 * with the step numbers 1, 2, 3, ... in turn, FLM_UNSTEADY_FINAL (repeatable; no steps after it) and
 * FLM_MAIN_FINAL. A call out of order returns 2; FLM_MAIN_INIT of a file that does not exist returns 1,
 * and a time getter without a loaded case returns 1. FLM_MAIN_INIT while a case is open finalises that
 * case first.
 *
 * Handles. Component handles and property handles count from 1. FLM_GETCOMPONENTHANDLE: -1 no such
 * component, -2 no case loaded. FLM_GETPROPERTYHANDLE: -1 no such property, -2 no case loaded, -3 the
 * component handle is not valid. FLM_GETVALUES, FLM_SETVALUES, FLM_GETVECTOR and the calls by name: -1
 * the component (or its handle) is not valid or no case is loaded, -2 the property is not valid, -3 the
 * count does not fit the property (values: from 1 to the property's size; vector: at least its size, and
 * the count is set to the size). FLM_GETCOMPOSITION and FLM_GETCOMPOSITIONVECTOR know the one species
 * "Water" with fraction 1.
 *
 * Failure on request. When the file <case path>.engine_faults exists, each of its lines names an entry
 * point and a result ("FLM_STEADY_COMPUTE 7"); a listed entry point returns that result without doing
 * anything. The file is read at every call, so a test can add and remove lines between calls.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define FLUMO_ENGINE_EXPORT __attribute__((visibility("default")))

FLUMO_ENGINE_EXPORT int32_t FLM_MAIN_INIT(char* case_path, uint64_t case_path_length);
FLUMO_ENGINE_EXPORT int32_t FLM_LOAD_DATA(void);
FLUMO_ENGINE_EXPORT int32_t FLM_STEADY_DATA_INIT(void);
FLUMO_ENGINE_EXPORT int32_t FLM_STEADY_COMP_INIT(void);
FLUMO_ENGINE_EXPORT int32_t FLM_STEADY_COMPUTE(void);
FLUMO_ENGINE_EXPORT int32_t FLM_STEADY_FINAL(void);
FLUMO_ENGINE_EXPORT int32_t FLM_UNSTEADY_INIT(void);
FLUMO_ENGINE_EXPORT int32_t FLM_UNSTEADY_COMPUTE(int32_t* step);
FLUMO_ENGINE_EXPORT int32_t FLM_UNSTEADY_FINAL(void);
FLUMO_ENGINE_EXPORT int32_t FLM_MAIN_FINAL(void);
FLUMO_ENGINE_EXPORT int32_t FLM_GET_CURRENT_TIME(double* time);
FLUMO_ENGINE_EXPORT int32_t FLM_GET_DELTA_T(double* time);
FLUMO_ENGINE_EXPORT int32_t FLM_GET_START_TIME(double* time);
FLUMO_ENGINE_EXPORT int32_t FLM_GET_END_TIME(double* time);
FLUMO_ENGINE_EXPORT int32_t FLM_GETCOMPONENTHANDLE(char* prefix, char* name, uint64_t prefix_length,
                                                   uint64_t name_length);
FLUMO_ENGINE_EXPORT int32_t FLM_GETPROPERTYHANDLE(int32_t* component, char* property, uint64_t property_length);
FLUMO_ENGINE_EXPORT int32_t FLM_GETVALUES(int32_t* component, int32_t* property, double* values, int32_t* count);
FLUMO_ENGINE_EXPORT int32_t FLM_SETVALUES(int32_t* component, int32_t* property, double* values, int32_t* count);
FLUMO_ENGINE_EXPORT int32_t FLM_GETVECTOR(int32_t* component, int32_t* property, double* values, int32_t* count);
FLUMO_ENGINE_EXPORT int32_t FLM_GETVALUESBYNAME(char* prefix, char* name, char* property, double* values,
                                                int32_t* count, uint64_t prefix_length, uint64_t name_length,
                                                uint64_t property_length);
FLUMO_ENGINE_EXPORT int32_t FLM_SETVALUESBYNAME(char* prefix, char* name, char* property, double* values,
                                                int32_t* count, uint64_t prefix_length, uint64_t name_length,
                                                uint64_t property_length);
FLUMO_ENGINE_EXPORT int32_t FLM_GETVECTOR_BY_NAME(char* prefix, char* name, char* property, double* values,
                                                  int32_t* count, uint64_t prefix_length, uint64_t name_length,
                                                  uint64_t property_length);
FLUMO_ENGINE_EXPORT int32_t FLM_GETCOMPOSITION(char* prefix, char* name, char* species, double* values,
                                               int32_t* count, uint64_t prefix_length, uint64_t name_length,
                                               uint64_t species_length);
/* Left out of the variant built with STANDIN_ENGINE_WITHOUT_COMPOSITION_VECTOR, which tests load to see
 * a library that lacks one entry point. */
FLUMO_ENGINE_EXPORT int32_t FLM_GETCOMPOSITIONVECTOR(char* prefix, char* name, char* species, double* values,
                                                     int32_t* count, uint64_t prefix_length,
                                                     uint64_t name_length, uint64_t species_length);

/* Stand-in only. The calls made since the journal was last cleared, one line each: the entry point's
 * name, then its inputs as read, separated by blanks (texts in double quotes, followed by the lengths as
 * passed); for example
 *   FLM_MAIN_INIT "/tmp/case.hxi" 14
 *   FLM_UNSTEADY_COMPUTE 1
 *   FLM_GETCOMPONENTHANDLE "P" "Pipe1" 1 5
 *   FLM_GETVALUES 1 3 1
 * The text stays valid until the next call into the library. */
FLUMO_ENGINE_EXPORT const char* standin_engine_journal(void);
FLUMO_ENGINE_EXPORT void standin_engine_clear_journal(void);

#ifdef __cplusplus
}
#endif

#endif
