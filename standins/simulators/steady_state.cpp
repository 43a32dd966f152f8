// The steady-state computation that steady.exe and ua.exe share.
#include "standin_simulation.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace standin {

// Computes the steady state for a case, opening the case file for update when handshake is set and
// only for reading otherwise. It reads the run control and network, builds the messages, writes a
// new output file and, with handshake, stores the two codes in the case's STATUS. Any exception is
// printed to stderr and gives exit code 2; the CRASH hook aborts before any file is opened.
int run_steady_state(const std::string& program, const std::string& case_path, bool handshake)
{
    if (!hook(program, "CRASH").empty())
        std::abort();
    try {
        container case_file(case_path, handshake ? 'u' : 'r');
        const container definitions(definitions_path(), 'r');
        const run_control control = read_run_control(case_file);
        const network net = read_network(case_file, definitions);
        const float time = static_cast<float>(control.start_time);
        const std::string first_key = net.physical.empty() ? "" : net.physical.front().key;

        int status_steady = -1;  // no terminating error
        int status_unsteady = 1; // a transient run may start from this steady state
        std::vector<message> messages;
        if (net.has_head) {
            messages.push_back({"Steady state found with head " + number_text(net.head), "I", net.head_key, time});
        } else {
            messages.push_back({"No boundary with a given head: the steady state cannot be computed", "T", first_key,
                                time});
            // Without a head the run ends in a terminating error, and 0 keeps a transient run from
            // starting here.
            status_steady = 1;
            status_unsteady = 0;
        }
        if (!hook(program, "NO_STATE").empty())
            status_unsteady = 0;
        if (const std::string letter = hook(program, "MESSAGE"); !letter.empty()) {
            messages.push_back({"Message of class " + letter + " forced by a test hook", letter, first_key, time});
            // Classes E and T both bar a transient start; only T also marks the steady state as
            // failed.
            if (letter == "E" || letter == "T")
                status_unsteady = 0;
            if (letter == "T")
                status_steady = 1;
        }
        // The start time is passed only while status_steady is still -1; after a terminating error
        // it is nullptr.
        write_new_output(output_path_of(case_path), net, messages, status_steady == -1 ? &time : nullptr);
        if (handshake) {
            // The codes are stored only after the output file is written.
            case_file.write_ints(names::status, names::status_steady, 1, 1, {status_steady});
            case_file.write_ints(names::status, names::status_unsteady, 1, 1, {status_unsteady});
        }
        case_file.close();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
        return 2;
    }
}

} // namespace standin
