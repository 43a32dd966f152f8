// The stand-in simulators on their own, held to the contract the model expects of them: the output
// layout and its documented values, the status handshake, output time by time, stop requests, continued
// runs, model errors and the test hooks.
#include "container/zunto_file.h"
#include "model/case_fixture.h"
#include "simulation/flumo_launcher.h"
#include "support/installation.h"
#include "support/killed_writer.h"
#include "support/simulator_hooks.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using flumo_test::scoped_hook;

namespace {

constexpr double pi = 3.14159265358979323846;

// Reads of one container file; each opens and closes it.
struct container_reader {
    std::string path;

    template <typename Read>
    auto with(Read read) const
    {
        zunto_file file(path, true);
        file.open();
        auto result = read(file);
        file.close();
        return result;
    }
    int attribute(const std::string& group, const std::string& name) const
    {
        return with([&](zunto_file& f) { return f.get_int_attribute(group, name); });
    }
    int cells(const std::string& group) const
    {
        return with([&](zunto_file& f) { return f.get_maxdim_index(group); });
    }
    std::vector<int> ints(const std::string& group, const std::string& element) const
    {
        return with([&](zunto_file& f) {
            std::vector<int> values(static_cast<std::size_t>(f.get_maxdim_index(group)));
            if (!values.empty())
                f.get_int_element(group, element, {1, static_cast<int>(values.size()), 1}, values);
            return values;
        });
    }
    std::vector<std::string> texts(const std::string& group, const std::string& element) const
    {
        return with([&](zunto_file& f) {
            std::vector<std::string> values(static_cast<std::size_t>(f.get_maxdim_index(group)));
            if (!values.empty())
                f.get_string_element(group, element, {1, static_cast<int>(values.size()), 1}, 0, values);
            return values;
        });
    }
    std::vector<float> times() const
    {
        const int n = attribute("OUTPUT_TIME", "N_timesteps");
        return with([&](zunto_file& f) {
            std::vector<float> values(static_cast<std::size_t>(n));
            if (n > 0)
                f.get_float_element("OUTPUT_TIME", "Value", {1, n, 1}, values);
            return values;
        });
    }
    // Every row of "OUTP_" + code at output time t (1-based).
    std::vector<float> values(const std::string& code, int t) const { return column("OUTP_", code, "Value", t); }
    std::vector<float> extremes(const std::string& code, const std::string& element) const
    {
        return column("EXTR_", code, element, 1);
    }
    // Every row of an element of the output ("OUTP_") or extreme ("EXTR_") group of `code`, at `index` of its
    // second dimension.
    std::vector<float> column(const std::string& prefix, const std::string& code, const std::string& element,
                              int index) const
    {
        const int rows = attribute("OUTP_" + code, "N_values");
        return with([&](zunto_file& f) {
            std::vector<std::vector<float>> result(static_cast<std::size_t>(rows), std::vector<float>(1));
            f.get_float_element(prefix + code, element, {1, rows, 1}, {index, index, 1}, result, false);
            std::vector<float> column;
            for (const auto& row : result)
                column.push_back(row[0]);
            return column;
        });
    }
};

// A scratch folder of its own for each test (see CaseTest).
class Simulators : public flumo_test::CaseTest {
protected:
    // A copy of a fixture case in the test's folder.
    std::string copy_case(const std::string& name)
    {
        const std::string copy = path(name + ".hxi");
        fs::copy_file(flumo_test::fixture_case(name), copy);
        return copy;
    }
    static std::string output_of(const std::string& case_path)
    {
        return case_path.substr(0, case_path.size() - 3) + "hxo";
    }
    // Starts a simulator of the sample installation on the case as the model does.
    static flumo_process start(const std::string& simulator, const std::string& case_path)
    {
        return start_process(flumo_test::installation() + simulator, " \"" + case_path + "\" \"", true);
    }
    static int run(const std::string& simulator, const std::string& case_path)
    {
        return start(simulator, case_path).wait();
    }
    static void store_run_control(const std::string& case_path, float start, float end, float step)
    {
        for (auto [element, value] : {std::pair{"Start_time", start}, {"End_time", end}, {"Time_step", step}})
            flumo_test::store_floats(case_path, "CALC_CONTR_DATA", element, std::vector<float>(4, value));
    }
    static std::vector<int> status(const std::string& case_path)
    {
        container_reader reader{case_path};
        return {reader.ints("STATUS", "Status_steady")[0], reader.ints("STATUS", "Status_unsteady")[0],
                reader.ints("STATUS", "Unsteady_stopped")[0]};
    }
};

double wave(double t)
{
    return std::sin(2 * pi * t);
}

TEST_F(Simulators, SteadyStateOfThePipeline)
{
    const std::string case_path = copy_case("pipeline");
    ASSERT_EQ(run("steady.exe", case_path), 0);
    EXPECT_EQ(status(case_path), (std::vector<int>{-1, 1, 0}));

    const container_reader out{output_of(case_path)};
    EXPECT_EQ(out.times(), std::vector<float>{0.0f});
    EXPECT_EQ(out.texts("H_COMP_INDEX", "H_comp_key"), (std::vector<std::string>{"H0000001", "H0000002", "H0000003"}));
    EXPECT_EQ(out.ints("H_COMP_INDEX", "Ndx_HEAD"), (std::vector<int>{1, 2, 23}));
    EXPECT_EQ(out.ints("H_COMP_INDEX", "Ndx_VELOCITY"), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(out.ints("H_COMP_INDEX", "Ndx_HOS"), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(out.texts("H_NODE_INDEX", "H_node_key"), (std::vector<std::string>{"N0000004", "N0000005"}));
    EXPECT_EQ(out.ints("H_NODE_INDEX", "Ndx_HEAD"), (std::vector<int>{24, 25}));
    EXPECT_EQ(out.ints("H_NODE_INDEX", "Ndx_NOS"), (std::vector<int>{1, 2}));
    EXPECT_EQ(out.cells("C_COMP_INDEX"), 0);

    // The head falls by 0.001 per metre along the 1000 m pipe of 20 elements; every other row holds its
    // owner's fingerprint.
    std::vector<float> head{100.0f};
    for (int j = 0; j <= 20; ++j)
        head.push_back(static_cast<float>(100.0 - 0.05 * j));
    head.insert(head.end(), {100.0f, 100.0f, 100.0f});
    EXPECT_EQ(out.values("HEAD", 1), head);
    std::vector<float> discharge{1000.0f};
    for (int j = 0; j <= 20; ++j)
        discharge.push_back(2000.0f + static_cast<float>(j));
    discharge.insert(discharge.end(), {3000.0f, 4000.0f, 5000.0f});
    EXPECT_EQ(out.values("DISCHARGE", 1), discharge);
    EXPECT_EQ(out.values("HOV", 1), std::vector<float>{2000.0f});
    EXPECT_EQ(out.extremes("HEAD", "Value_max"), head);
    EXPECT_EQ(out.extremes("HEAD", "T_Value_min"), std::vector<float>(25, 0.0f));

    EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message"), std::vector<std::string>{"Steady state found with head 100"});
    EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message_class"), std::vector<std::string>{"I"});
    EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message_comp_key"), std::vector<std::string>{"H0000001"});
    EXPECT_EQ(out.cells("UNSTEADY_MESSAGE"), 0);
}

TEST_F(Simulators, LayoutSkipsFreeAndDisusedCellsAndPlacesSpeciesBlocks)
{
    const std::string case_path = copy_case("all_outputs");
    ASSERT_EQ(run("steady.exe", case_path), 0);
    const container_reader out{output_of(case_path)};
    EXPECT_EQ(out.texts("H_COMP_INDEX", "H_comp_key"),
              (std::vector<std::string>{"H0000001", "H0000002", "H0000005", "H0000011"}));
    EXPECT_EQ(out.texts("H_NODE_INDEX", "H_node_key"), (std::vector<std::string>{"N0000006", "N0000008"}));
    EXPECT_EQ(out.texts("C_COMP_INDEX", "C_comp_key"), (std::vector<std::string>{"C0000009", "C0000010"}));

    struct column {
        std::string group, element;
        std::vector<int> first_rows;
    };
    const column columns[] = {
        // A one-point tank, a slurry pipe of 4 elements (5 grid points), a tee of 3 points, another tank.
        {"H_COMP_INDEX", "Ndx_HEAD", {1, 2, 7, 10}},
        {"H_COMP_INDEX", "Ndx_HOS", {1, 1, 3, 4}},
        // Two species; each block holds the slurry pipe's 5 rows (a tank adds 1 + 0 - 1 rows).
        {"H_COMP_INDEX", "Ndx_COMPOSITION", {1, 1, 0, 6}},
        // Nodes follow the components in the shared output groups.
        {"H_NODE_INDEX", "Ndx_HEAD", {11, 0}},
        {"H_NODE_INDEX", "Ndx_COMPOSITION", {11, 0}},
        {"H_NODE_INDEX", "Ndx_TEMPERATURE", {0, 1}},
        {"C_COMP_INDEX", "Frst_chn_ndx", {1, 2}},
        {"C_COMP_INDEX", "Frst_cos_ndx", {1, 2}},
        {"C_COMP_INDEX", "Frst_cov_ndx", {1, 1}},
    };
    for (const column& c : columns) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(out.ints(c.group, c.element), c.first_rows);
    }
    const std::map<std::string, int> rows{{"HEAD", 11}, {"COMPOSITION", 11}, {"HOS", 3}, {"HOV", 0},
                                          {"CHANNEL", 4}, {"COS", 1}, {"COV", 0}, {"TEMPERATURE", 1}};
    for (const auto& [code, count] : rows)
        EXPECT_EQ(out.attribute("OUTP_" + code, "N_values"), count) << code;
    EXPECT_EQ(out.values("HEAD", 1),
              (std::vector<float>{50.0f, 50.0f, 49.9f, 49.8f, 49.7f, 49.6f, 50.0f, 50.0f, 50.0f, 50.0f, 50.0f}));
    EXPECT_EQ(out.values("COMPOSITION", 1),
              (std::vector<float>{2000, 2001, 2002, 2003, 2004, 2100, 2101, 2102, 2103, 2104, 6000}));
    EXPECT_EQ(out.values("CHANNEL", 1), (std::vector<float>{9000, 10000, 10001, 10002}));
}

TEST_F(Simulators, TransientRunAddsTheWaveAndContinuesToALaterEndTime)
{
    const std::string case_path = copy_case("pipeline");
    store_run_control(case_path, 0.0f, 1.0f, 0.01f);
    ASSERT_EQ(run("steady.exe", case_path), 0);
    ASSERT_EQ(run("unsteady.exe", case_path), 0);
    const container_reader out{output_of(case_path)};
    const std::vector<float> times = out.times();
    ASSERT_EQ(times.size(), 101u);
    EXPECT_FLOAT_EQ(times[25], 0.25f);
    EXPECT_FLOAT_EQ(times[100], 1.0f);
    const std::vector<float> at_40 = out.values("HEAD", 41);
    EXPECT_FLOAT_EQ(at_40[0], static_cast<float>(100.0 + wave(times[40])));
    EXPECT_FLOAT_EQ(at_40[21], static_cast<float>(99.0 + wave(times[40])));
    EXPECT_FLOAT_EQ(out.extremes("HEAD", "Value_max")[0], 101.0f);
    EXPECT_FLOAT_EQ(out.extremes("HEAD", "Value_min")[21], 98.0f);
    EXPECT_FLOAT_EQ(out.extremes("HEAD", "T_Value_max")[3], 0.25f);
    EXPECT_FLOAT_EQ(out.extremes("DISCHARGE", "T_Value_min")[3], 0.75f);
    EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message"), std::vector<std::string>{"Steady state found with head 100"});
    EXPECT_EQ(out.texts("UNSTEADY_MESSAGE", "Message"), std::vector<std::string>{"Transient run from 0 to 1"});

    // Continued from one time step after the old end: the old times stay and the new ones follow.
    store_run_control(case_path, 1.01f, 2.0f, 0.01f);
    ASSERT_EQ(run("unsteady.exe", case_path), 0);
    const std::vector<float> continued = out.times();
    ASSERT_EQ(continued.size(), 201u);
    EXPECT_EQ(std::vector<float>(continued.begin(), continued.begin() + 101), times);
    EXPECT_FLOAT_EQ(continued[101], 1.01f);
    EXPECT_FLOAT_EQ(continued[200], 2.0f);
    EXPECT_FLOAT_EQ(out.values("HEAD", 151)[0], static_cast<float>(100.0 + wave(continued[150])));
    EXPECT_FLOAT_EQ(out.extremes("HEAD", "T_Value_max")[0], 0.25f);
    EXPECT_EQ(out.texts("UNSTEADY_MESSAGE", "Message"),
              (std::vector<std::string>{"Transient run from 0 to 1", "Transient run from 1.01 to 2"}));

    // A run from the start again begins a new file from the steady state.
    store_run_control(case_path, 0.0f, 0.5f, 0.01f);
    ASSERT_EQ(run("unsteady.exe", case_path), 0);
    EXPECT_EQ(out.times().size(), 51u);
    EXPECT_EQ(out.texts("UNSTEADY_MESSAGE", "Message"), std::vector<std::string>{"Transient run from 0 to 0.5"});
    EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message"), std::vector<std::string>{"Steady state found with head 100"});
}

// A run killed part-way through a flush of the output leaves the file for the next run to set back: the
// transient run starts from the steady state as the killed run last flushed it.
TEST_F(Simulators, ATransientRunSetsBackAFlushALastRunLeftUnfinished)
{
    const std::string case_path = copy_case("pipeline");
    store_run_control(case_path, 0.0f, 1.0f, 0.01f);
    ASSERT_EQ(run("steady.exe", case_path), 0);
    const std::string output = output_of(case_path);
    flumo_test::kill_writer_mid_flush(output);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(run("unsteady.exe", case_path), 0);
    EXPECT_EQ(container_reader{output}.times().size(), 101u);
    EXPECT_FALSE(fs::exists(output + "-journal"));
}

TEST_F(Simulators, StopRequestEndsTheRunWithWholeOutput)
{
    const std::string case_path = copy_case("pipeline");
    store_run_control(case_path, 0.0f, 100.0f, 0.01f);
    ASSERT_EQ(run("steady.exe", case_path), 0);
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    flumo_process child = start("unsteady.exe", case_path);
    const container_reader out{output_of(case_path)};
    // Progress is visible while it runs: the count grows time by time.
    int seen = 0;
    for (int i = 0; i < 3000 && seen < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        try {
            seen = out.attribute("OUTPUT_TIME", "N_timesteps");
        } catch (const zunto_exception&) {
            seen = 0; // the new file is not in place yet
        }
    }
    ASSERT_GE(seen, 5);
    flumo_test::store_ints(case_path, "STATUS", "Unsteady_stopped", {1});
    EXPECT_TRUE(child.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(child.wait(), 0);
    const std::vector<float> times = out.times();
    EXPECT_GE(static_cast<int>(times.size()), seen);
    EXPECT_LT(times.size(), 10001u);
    // Every output time written is readable whole.
    EXPECT_EQ(out.values("HEAD", static_cast<int>(times.size())).size(), 25u);
    const std::vector<std::string> messages = out.texts("UNSTEADY_MESSAGE", "Message");
    ASSERT_EQ(messages.size(), 2u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Stopped on request at t = %g", static_cast<double>(times.back()));
    EXPECT_EQ(messages[1], expected);
}

TEST_F(Simulators, ModelErrorsAreReportedThroughStatusAndMessages)
{
    struct row {
        std::string forced;                 // class letter of the forced message, "" for none
        std::vector<int> status;            // Status_steady, Status_unsteady, Unsteady_stopped
        std::vector<std::string> classes;   // the steady messages' classes
        int times;                          // output times written
    };
    const row rows[] = {
        {"W", {-1, 1, 0}, {"I", "W"}, 1},
        {"E", {-1, 0, 0}, {"I", "E"}, 1},
        {"T", {1, 0, 0}, {"I", "T"}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.forced);
        const std::string case_path = copy_case("pipeline");
        const scoped_hook hook("STEADY_MESSAGE", r.forced);
        EXPECT_EQ(run("steady.exe", case_path), 0);
        EXPECT_EQ(status(case_path), r.status);
        const container_reader out{output_of(case_path)};
        EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message_class"), r.classes);
        EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message")[1],
                  "Message of class " + r.forced + " forced by a test hook");
        EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message_comp_key")[1], "H0000001");
        EXPECT_EQ(out.attribute("OUTPUT_TIME", "N_timesteps"), r.times);
        fs::remove(case_path);
    }

    // An empty case has no boundary with a head: a terminating error, and no steady state to start from.
    const std::string empty = path("empty.hxi");
    fs::copy_file(flumo_test::installation() + "untitled.hxi", empty);
    EXPECT_EQ(run("steady.exe", empty), 0);
    EXPECT_EQ(status(empty), (std::vector<int>{1, 0, 0}));
    const container_reader out{output_of(empty)};
    EXPECT_EQ(out.texts("STEADY_MESSAGE", "Message"),
              std::vector<std::string>{"No boundary with a given head: the steady state cannot be computed"});
    EXPECT_EQ(run("unsteady.exe", empty), 3);
}

TEST_F(Simulators, HooksAndRefusals)
{
    const std::string case_path = copy_case("pipeline");
    {
        const scoped_hook exit_code("STEADY_EXIT", "5");
        EXPECT_EQ(run("steady.exe", case_path), 5);
        EXPECT_FALSE(fs::exists(output_of(case_path)));
    }
    {
        const scoped_hook crash("UA_CRASH", "1");
        EXPECT_EQ(run("ua.exe", case_path), 128 + SIGABRT);
    }
    // Without a steady state the transient run refuses with exit code 3.
    EXPECT_EQ(run("unsteady.exe", case_path), 3);

    // The parameter script writes the steady output and leaves the status alone.
    EXPECT_EQ(run("ua.exe", case_path), 0);
    EXPECT_EQ(status(case_path), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(container_reader{output_of(case_path)}.times(), std::vector<float>{0.0f});

    {
        // A crash part-way leaves the output as it stood at the last output time.
        store_run_control(case_path, 0.0f, 1.0f, 0.01f);
        const scoped_hook crash("UNSTEADY_CRASH", "3");
        EXPECT_EQ(run("unsteady.exe", case_path), 128 + SIGABRT);
        const container_reader out{output_of(case_path)};
        EXPECT_EQ(out.times().size(), 4u);
        EXPECT_EQ(out.values("HEAD", 4).size(), 25u);
    }
    store_run_control(case_path, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(run("unsteady.exe", case_path), 4);
}

} // namespace
