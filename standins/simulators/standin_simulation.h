// What the stand-in simulators share: reading the case and the definitions beside the executable, the
// output layout, the documented formulas of the results, and the output file writer.
//
// The results (every value is a 32-bit float in the output file):
//   - Steady head H0: the "Head" input of the first live physical component, in cell order, whose type has
//     a common input "Head" and whose value is given. Without one the steady run fails with a terminating
//     model error.
//   - Head along a pipe of length L (its "Length" input, 0 when not given) and n elements: at grid point j
//     (0..n) H0 - 0.001 * L * j / n; with n = 0 its two points hold H0 and H0 - 0.001 * L. Every other row
//     of the head output (other components, nodes) holds H0.
//   - Every other output row holds the fingerprint of the item that owns it: the item's key number times
//     1000 plus the row's offset within the item's block of rows (plus 100 per species above the first
//     for composition rows), so a test sees at once whether a property reads its own row.
//   - A transient run adds sin(2 pi (t - t1) / 1 s) to every steady value, t1 being the first output
//     time of the file; the extremes of a row are its steady value plus the largest and the smallest wave
//     value over the output times written, at the first times they occur.
#pragma once

#include "standin_container.h"

#include <map>
#include <string>
#include <vector>

namespace standin {

// Names of the groups and elements the stand-ins read and write.
namespace names {
inline const std::string status = "STATUS";
inline const std::string status_steady = "Status_steady";
inline const std::string status_unsteady = "Status_unsteady";
inline const std::string stop_request = "Unsteady_stopped";
inline const std::string run_control = "CALC_CONTR_DATA";
inline const std::string output_time = "OUTPUT_TIME";
inline const std::string time_count = "N_timesteps";
inline const std::string value = "Value";
inline const std::string row_count = "N_values";
inline const std::string steady_messages = "STEADY_MESSAGE";
inline const std::string unsteady_messages = "UNSTEADY_MESSAGE";
inline const std::string physical_index = "H_COMP_INDEX";
inline const std::string node_index = "H_NODE_INDEX";
inline const std::string control_index = "C_COMP_INDEX";
inline const std::string channel_code = "CHANNEL";
} // namespace names

// The run-control values of the case ("CALC_CONTR_DATA").
struct run_control {
    double start_time = 0;  // "Start_time", first value
    double end_time = 0;    // "End_time", fourth value
    double time_step = 0;   // "Time_step", fourth value
    int output_increment = 0; // "Output_increment"
};

// One live item of the case and where its output lies.
struct item {
    std::string key;            // key text, for example "H0000003"
    std::string type;           // class sort key
    int points = 0;             // connection points (physical components)
    int elements = 0;           // pipe elements (physical components)
    bool pipe = false;          // a pipe: its head falls along its length
    double length = 0;          // "Length" input of a pipe, 0 when not given
    std::map<std::string, int> first_row{}; // output code -> its first row (1-based) in "OUTP_" + code
};

// A message the simulators report.
struct message {
    std::string text;
    std::string letter; // "I" information, "W" warning, "E" error, "T" terminating error
    std::string key;    // key of the item it belongs to
    float time = 0;
};

// The case's live network with the output layout the stand-ins give it.
struct network {
    std::vector<item> physical;  // live physical components in cell order
    std::vector<item> nodes;     // live nodes in cell order
    std::vector<item> controls;  // live control components in cell order
    std::vector<std::string> codes;       // every output code, each with its output and extreme group
    std::map<std::string, int> rows;      // output code -> number of rows
    std::vector<std::string> physical_codes; // codes with a column in "H_COMP_INDEX"
    std::vector<std::string> node_codes;     // codes with a column in "H_NODE_INDEX"
    bool has_head = false;       // a steady head was found
    double head = 0;             // the steady head H0
    std::string head_key;        // key of the item that gave it
    std::string head_code;       // output code of the quantity "Head"
    // The steady value of every row, by output code.
    std::map<std::string, std::vector<float>> steady;
};

// The definitions file beside the running executable.
std::string definitions_path();
run_control read_run_control(const container& case_file);
network read_network(const container& case_file, const container& definitions);

// The extremes of the wave over output times, as the extreme groups store them.
struct wave_extremes {
    double max = 0, min = 0;   // largest and smallest wave value
    double t_max = 0, t_min = 0; // first times at which they occur
};
wave_extremes extremes_of(const std::vector<float>& times, double t1);
// Widens the extremes by the wave at time t.
void include(wave_extremes& extremes, double t, double t1, bool first);

// Makes a new output file at path (through a file beside it, renamed over it when complete): the layout
// of the network, the index groups, the given steady messages and, when `first_time` is set, the first
// output time with the steady values.
void write_new_output(const std::string& path, const network& net, const std::vector<message>& steady_messages,
                      const float* first_time);

// Writes output time number `index` (1-based) of an open output file: values and extremes first and
// flushed, then the count of output times, flushed again.
void append_output_time(container& output, const network& net, int index, float time,
                        const wave_extremes& extremes, double t1);

// The messages of a message group of an open output file.
std::vector<message> read_messages(const container& output, const std::string& group);

// Appends messages to a message group of an open output file and flushes.
void append_messages(container& output, const std::string& group, const std::vector<message>& messages);

// The test hook of this simulator: the environment variable FLUMO_STANDIN_<program>_<what>, or "" when it
// is not set. Only the stand-ins read these.
std::string hook(const std::string& program, const std::string& what);

// The common start of every stand-in: the test hook that ends the run at once (EXIT: that exit code),
// then the case path. Returns the case path; exits on a wrong command line.
std::string start(const std::string& program, int argc, char** argv);

// The steady-state computation of steady.exe and ua.exe on the case named on the command line: writes a
// new output file with the steady messages and, when a steady state was found, the first output time.
// With `handshake` it also reports to the case's "STATUS": "Status_steady" -1 (no terminating error) or
// 1, "Status_unsteady" 1 (a transient run may start from the steady state) or 0. Returns the exit code:
// 0 also after a model error, which the status and the messages report.
//
// Test hooks: FLUMO_STANDIN_<program>_CRASH=1 aborts at once. FLUMO_STANDIN_<program>_MESSAGE=<letter>
// adds a message of that class to the first live physical component; "E" then leaves no starting state for
// a transient run, "T" is a terminating error. FLUMO_STANDIN_<program>_NO_STATE=1 leaves no starting state
// without saying why.
int run_steady_state(const std::string& program, const std::string& case_path, bool handshake);

// The output file of a case: its path with the last three characters replaced by "hxo".
std::string output_path_of(const std::string& case_path);

// A number as the messages show it (printf's %g).
std::string number_text(double value);

} // namespace standin
