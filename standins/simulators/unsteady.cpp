// Stand-in for the installation's transient simulator "unsteady.exe": starts from the steady state in the
// case's output file, or continues the run that file holds, and appends output time by time (the
// formulas are in standin_simulation.h).
//
// Output times: Start_time + k * Time_step * Output_increment for k = 0, 1, ..., floor((End_time -
// Start_time) / Time_step / Output_increment), counted in 32-bit arithmetic as the model counts them. When the
// output file already holds output times before Start_time, the run continues it: those times stay and
// the new ones follow. Otherwise the run starts anew from the steady state: a new output file keeps the
// steady messages and begins with the steady state at Start_time. After each output time (values and
// extremes first, then the count, each flushed) it reads "Unsteady_stopped" of the case's "STATUS" and
// ends, with exit code 0, when that holds 1.
//
// Exit codes: 0 done or stopped on request; 2 a file could not be read or written; 3 no steady state in
// the output file; 4 a time step, output increment or end time that gives no output times.
//
// Test hooks: FLUMO_STANDIN_UNSTEADY_EXIT=<code> ends at once with that code; _CRASH=<n> aborts after n
// output times; _PACE_MS=<ms> waits that long after each output time; _IGNORE_STOP=1 never looks at the
// stop request.
#include "standin_simulation.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

const std::string program = "UNSTEADY";

int run(const std::string& case_path)
{
    using namespace standin;
    const container case_file(case_path, 'r');
    const container definitions(definitions_path(), 'r');
    const run_control control = read_run_control(case_file);
    const double output_step = control.time_step * control.output_increment;
    if (!(output_step > 0) || !(control.end_time >= control.start_time)) {
        std::fprintf(stderr, "unsteady.exe: no output times from %g to %g with time step %g and output increment %d\n",
                     control.start_time, control.end_time, control.time_step, control.output_increment);
        return 4;
    }
    const network net = read_network(case_file, definitions);
    const std::string output_path = output_path_of(case_path);

    std::vector<float> times;
    std::vector<message> steady_messages;
    if (std::filesystem::exists(output_path)) {
        // Opened as its writer: a flush that an earlier run left unfinished, killed part-way, is undone
        // first, so the file is read as that run last flushed it and no journal of it outlives the file.
        const container previous(output_path, 'u');
        const int count = previous.attribute(names::output_time, names::time_count);
        if (count > 0)
            times = previous.floats(names::output_time, names::value, 1, count);
        steady_messages = read_messages(previous, names::steady_messages);
    }
    if (times.empty()) {
        std::fprintf(stderr, "unsteady.exe: %s holds no steady state; run the steady state first\n",
                     output_path.c_str());
        return 3;
    }

    // The times before the start stay (a continued run); a run that starts anew keeps none of them.
    const double tolerance = control.time_step / 2;
    std::size_t kept = 0;
    while (kept < times.size() && times[kept] < control.start_time - tolerance)
        ++kept;
    times.resize(kept);
    const float start = static_cast<float>(control.start_time);
    if (kept == 0) {
        write_new_output(output_path, net, steady_messages, &start);
        times.push_back(start); // the steady state, written with the new file
    }
    container output(output_path, 'u');
    if (kept > 0) {
        output.set_attribute(names::output_time, names::time_count, static_cast<int>(kept));
        output.flush();
    }
    const double t1 = times.front();
    const std::string owner = net.physical.empty() ? "" : net.physical.front().key;
    append_messages(output, names::unsteady_messages,
                    {{"Transient run from " + number_text(control.start_time) + " to " + number_text(control.end_time),
                      "I", owner, start}});

    // As many output times as the model counts: in 32-bit arithmetic, as the values are stored.
    const float steps = std::floor((static_cast<float>(control.end_time) - static_cast<float>(control.start_time)) /
                                   static_cast<float>(control.time_step) /
                                   static_cast<float>(control.output_increment));
    const long last_step = static_cast<long>(steps);
    const int pace = std::atoi(hook(program, "PACE_MS").c_str());
    const int crash_after = std::atoi(hook(program, "CRASH").c_str());
    const bool ignore_stop = !hook(program, "IGNORE_STOP").empty();
    wave_extremes extremes = extremes_of(times, t1);
    int written = 0;
    for (long k = kept == 0 ? 1 : 0; k <= last_step; ++k) {
        const float t = static_cast<float>(control.start_time + static_cast<double>(k) * output_step);
        include(extremes, t, t1, false);
        times.push_back(t);
        append_output_time(output, net, static_cast<int>(times.size()), t, extremes, t1);
        if (crash_after > 0 && ++written >= crash_after)
            std::abort();
        if (pace > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pace));
        if (!ignore_stop && case_file.ints(names::status, names::stop_request, 1, 1).at(0) == 1) {
            append_messages(output, names::unsteady_messages,
                            {{"Stopped on request at t = " + number_text(t), "I", owner, t}});
            break;
        }
    }
    output.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string case_path = standin::start(program, argc, argv);
    try {
        return run(case_path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unsteady.exe: %s\n", error.what());
        return 2;
    }
}
