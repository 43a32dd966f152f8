/* The stand-in component-calculation library "Component.dll": its two entry points and the two
 * stand-in-only calls that tests use to see what the library was given. */
#ifndef FLUMO_COMPONENT_CALC_H
#define FLUMO_COMPONENT_CALC_H

#include <stdint.h>

/*
 * This is a stand-in. It computes the calculated specifications of the sample installation's physical
 * sorts with the simple formulas below, so that a caller of the real library can be tested against it.
 * Its slot layout (which input slot holds which input, which result index belongs to which calculated
 * specification) is generated from the sample type definitions at build time.
 *
 * calc_hcs_c(mode, key, n_inputs, inputs, first_columns, second_columns, column_lengths, n_globals,
 *            globals, n_calculated, results, n_points, heights, mode_length, key_length)
 *   mode: 'E' (engineering) or 'T' (transient); key: the class sort key, NUL-terminated, at most
 *   key_length characters; inputs: one value per input slot, -999 where nothing is given (a choice holds
 *   its 1-based position); the three column arrays: per input slot, a table column's values (a two-column
 *   table's second column in second_columns) and their number, or null and 0; globals: density,
 *   gravitational acceleration, 0, time step, 0, 0, 0, bulk modulus, transient mode; results: one value
 *   per calculated specification, at its index; heights: the elevation of the node at each connection
 *   point, -999 where none is known. Returns 0 on success, 1 on an error whose text ERRORMSG_HCS gives.
 *   A result that could not be calculated is set to -1e30 ("not calculated"); the others are set even
 *   when the call reports an error. Only the "Length" input of a pipe is ever changed.
 *
 * The formulas, in single precision, by the sort's component type ("Comp_type"):
 *   PIPE   Length: as given for "Geometry input" "Length"; otherwise the sum of the profile's segment
 *          lengths: "l-h" sqrt(dX-distance^2 + dHeight^2) between rows, "xyz" sqrt(dX^2 + dY^2 + dZ^2)
 *          between rows of the absolute columns, "xyz dif" sqrt(X-diff^2 + Y-diff^2 + Z-diff^2) of every
 *          row after the first. A profile of fewer than two rows leaves the length as given.
 *          Flow area: pi/4 D^2 for a circular section, W H - 2 F^2 for a rectangle.
 *          Wave speed: "Specified": the specified wave speed; "Calculated": sqrt(K/rho / (1 + K D /
 *          (E e))) with E = 2.1e11 Pa and the wall thickness e, or sqrt(K/rho) without a wall thickness
 *          (a rectangle takes D = sqrt(4 A / pi)).
 *          Pipe element count: L / (a dt) rounded up, at least 1; nothing bounds it, so a zero wave
 *          speed or time step gives an infinite count.
 *          Errors: "Length of pipe not given", "Inner diameter of pipe not given" (or "Inner width and
 *          height of pipe not given"), "Density and bulk modulus must be positive" (calculated wave
 *          speed only), "Specified wave speed not given".
 *   PUMP   Rated discharge and Rated head: the QHE row of the highest efficiency (the first of equals).
 *          Error: "QHE table of pump is empty".
 *   VALVE  Flow area: pi/4 DN^2. Error: "Nominal diameter of valve not given".
 *   HEATEX Effectiveness: 1 - 1 / (1 + Heat capacity / 1000). Error: "Heat capacity not given".
 *   other  nothing is calculated.
 * The contract is checked first, with these errors and nothing calculated: "Unknown component type KEY",
 * "KEY takes N input values, not M", "KEY has N calculated values, not M", "Expected 9 global values,
 * not M", "Mode must be E or T".
 *
 * ERRORMSG_HCS(buffer, length) copies the text of the last error into the buffer, padded with blanks to
 * the length, as a Fortran library does; no error yet gives blanks.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define FLUMO_COMPONENT_EXPORT __attribute__((visibility("default")))

FLUMO_COMPONENT_EXPORT int32_t calc_hcs_c(char* mode, char* key, int32_t* n_inputs, float* inputs,
                                          float** first_columns, float** second_columns, int32_t* column_lengths,
                                          int32_t* n_globals, float* globals, int32_t* n_calculated, float* results,
                                          int32_t* n_points, float* heights, uint64_t mode_length,
                                          uint64_t key_length);

#ifndef STANDIN_COMPONENT_WITHOUT_ERROR_MESSAGE
FLUMO_COMPONENT_EXPORT void ERRORMSG_HCS(char* buffer, uint64_t length);
#endif

/* Stand-in only: one line per calc_hcs_c call since the last clear (the oldest lines are dropped beyond
 * 64 KiB), each in the form (shown here on two lines)
 *   calc_hcs_c mode=E key=PIPE inputs=22 globals=9 calculated=3 results=set points=2 heights=10,-999
 *   lengths=1,5 columns=2:3,3:3 second=
 * where results is "set" or "null", and columns and second list "slot:count" of the non-null pointers of
 * the first and second column arrays.
 */
FLUMO_COMPONENT_EXPORT const char* standin_component_journal(void);
FLUMO_COMPONENT_EXPORT void standin_component_clear_journal(void);

#ifdef __cplusplus
}
#endif

#endif
