// The simulator runs on the sample pipeline: the steady-state, transient (waited for, in the background,
// stopped, continued) and parameter-script runs, their refusals, the status handshake, progress, the
// count of output times, and the end of a run at close.
#include "simulation/run_fixture.h"
#include "simulation/flumo_interrupt.h"
#include "simulation/flumo_launcher.h"
#include "support/child_report.h"
#include "support/exception_text.h"
#include "support/file_bytes.h"
#include "support/killed_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <thread>

using namespace flumo_test;
namespace fs = std::filesystem;

namespace {

using series = std::vector<float>;

class Runs : public RunTest {
protected:
    static void set(flumo_model& model, const char* name, float value) { model.get_property(name).set_scalar(value); }
    static series head_at_inlet(flumo_model& model)
    {
        return model.get_component("S upstream").get_property("Head 1").get_series();
    }
    // Runs the steady state in a model of its own with the upstream head at `head`, putting a new output in
    // the place of the one that any other model of the case has open.
    void run_steady_elsewhere(float head)
    {
        flumo_model other(case_path, installation());
        other.get_component("S upstream").get_property("Head").set_scalar(head);
        other.run_steady();
    }
    // Starts a background run to 100 s at 20 ms an output time, long enough to outlast what a test does
    // with it, and waits until it has written `count` output times.
    static void start_slow_run(flumo_model& model, int count)
    {
        set(model, "Simulation time", 100.0f);
        const scoped_hook pace("UNSTEADY_PACE_MS", "20");
        model.run_unsteady(true);
        wait_for_output_times(model, count);
    }
    // Waits until the background run has written at least `count` output times.
    static void wait_for_output_times(flumo_model& model, int count)
    {
        const float steps = model.get_property("Simulation time").get_scalar_float() /
                            model.get_property("Time step").get_scalar_float();
        for (int i = 0; i < 3000; ++i) {
            const auto [status, progress] = model.get_simulation_progress();
            if (status != -1 || progress * steps >= static_cast<float>(count - 1) - 0.5f)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// A call that must be refused, and the text of its refusal.
struct refusal {
    std::function<void()> call;
    std::string text;
};

TEST_F(Runs, SteadyRunLoadsResultsAndMessages)
{
    auto model = open_pipeline();
    model->run_steady();
    EXPECT_EQ(model->get_time_steps(), series{0.0f});
    EXPECT_EQ(head_at_inlet(*model), series{100.0f});
    EXPECT_EQ(model->get_component("P main").get_property("Head 2").get_series(), series{99.0f});
    EXPECT_EQ(model->get_component("S upstream").get_messages(),
              std::vector<std::string>{"Steady state found with head 100"});
    EXPECT_EQ(stored_ints(case_path, "STATUS", "Status_steady", 1), std::vector<int>{-1});
}

TEST_F(Runs, ChangedGlobalVariablesAreSavedBeforeARun)
{
    auto model = open_pipeline();
    set(*model, "Simulation time", 0.5f);
    ASSERT_FALSE(model->is_modified());
    model->run_unsteady(false);
    EXPECT_EQ(model->get_time_steps().size(), 11u);
    EXPECT_EQ(stored_floats(case_path, "CALC_CONTR_DATA", "End_time", 4)[3], 0.5f);
}

TEST_F(Runs, RefusalsBeforeAnythingIsStarted)
{
    auto model = open_pipeline();
    flumo_component& pipe = model->get_component("P main");
    struct row {
        std::function<void()> run;
        std::string not_connected;
        std::string input_missing;
    };
    const row rows[] = {
        {[&] { model->run_steady(); }, "Model is not fully connected, cannot run steady-state simulation",
         "Input data is not fully given, cannot run steady-state simulation"},
        {[&] { model->run_unsteady(false); }, "Model is not fully connected, cannot run transient simulation",
         "Input data is not fully given, cannot run transient simulation"},
        {[&] { model->run_parameter_script(); }, "Model is not fully connected, cannot run parameter script",
         "Input data is not fully given, cannot run parameter script"},
    };
    pipe.get_property("Length").set_spec_status(false);
    for (const row& r : rows)
        EXPECT_EQ(message_of<std::runtime_error>(r.run), r.input_missing);
    model->delete_node(model->get_node("N outlet"));
    for (const row& r : rows)
        EXPECT_EQ(message_of<std::runtime_error>(r.run), r.not_connected);
    // Nothing was started or saved: no output file, and the case file untouched.
    EXPECT_FALSE(fs::exists(output_path()));
    EXPECT_TRUE(flumo_model_testing::case_file(*model).is_open());
}

TEST_F(Runs, ARunOnACaseAnotherProgramReplacedIsRefused)
{
    // The simulator would compute the file now at the path, and its results would be read into the items
    // of the file this model read; a run is refused, as a save is, also when the model has nothing to save.
    auto model = open_pipeline();
    const std::string replacement = path("replacement.hxi");
    fs::copy_file(case_path, replacement);
    fs::rename(replacement, case_path);
    const std::string text = "The case file " + case_path +
                             " was replaced or removed by another model or program since this model read it; open it "
                             "again before running a simulation";
    const std::function<void()> runs[] = {[&] { model->run_steady(); }, [&] { model->run_unsteady(false); },
                                          [&] { model->run_unsteady(true); }, [&] { model->run_parameter_script(); },
                                          [&] { model->resume_unsteady_until(2.0f); }};
    for (const auto& run : runs)
        EXPECT_EQ(message_of<std::runtime_error>(run), text);
    EXPECT_FALSE(fs::exists(output_path()));
    EXPECT_FALSE(model->is_simulation_running());
    // Nor does it write the reset output pointer into the file that is not its case.
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->reset_hxo_pointer(); }),
              "The case file " + case_path +
                  " was replaced or removed by another model or program since this model read it; open it again "
                  "before resetting the output pointer");
    EXPECT_NE(stored_ints(case_path, "CALC_CONTR_DATA", "Refresh_interval", 1), std::vector<int>{-10});
    // Read again, it runs.
    model->initialize(case_path);
    model->run_steady();
    EXPECT_EQ(head_at_inlet(*model), series{100.0f});
}

// A writer of a container file killed part-way through a flush leaves the flush for the next writer of
// the file to set back. When the file is deleted or replaced meanwhile (a save deletes the output, a
// steady run puts a new output in its place, a new case replaces the case), none of that may be set back
// into the next file at the path: that file would take pages of the old one.
TEST_F(Runs, WhatAKilledWriterLeftIsNeverSetBackIntoTheNextFileAtItsPath)
{
    using flumo_test::kill_writer_mid_flush;
    const auto expect_nothing_left = [](const std::string& file) {
        EXPECT_FALSE(fs::exists(file + "-journal"));
        sqlite3* db = nullptr;
        std::string verdict;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "PRAGMA integrity_check",
                [](void* into, int, char** values, char**) {
                    *static_cast<std::string*>(into) += values[0] ? values[0] : "";
                    return 0;
                },
                &verdict, nullptr);
        sqlite3_close(db);
        EXPECT_EQ(verdict, "ok");
    };
    copy_pipeline();
    {
        SCOPED_TRACE("the output, deleted by a save and written anew by the run that follows");
        auto model = std::make_unique<flumo_model>(case_path, installation());
        model->run_steady();
        kill_writer_mid_flush(output_path());
        model->get_component("S upstream").get_property("Head").set_scalar(90.0f);
        model->run_steady();
        EXPECT_EQ(head_at_inlet(*model), series{90.0f});
        expect_nothing_left(output_path());
    }
    {
        SCOPED_TRACE("the output, replaced by a steady run");
        auto model = std::make_unique<flumo_model>(case_path, installation());
        kill_writer_mid_flush(output_path());
        model->run_steady();
        EXPECT_EQ(head_at_inlet(*model), series{90.0f});
        expect_nothing_left(output_path());
        model->run_unsteady(false);
        EXPECT_EQ(model->get_time_steps().size(), 21u);
    }
    {
        SCOPED_TRACE("the case, replaced by a new case");
        kill_writer_mid_flush(case_path);
        flumo_model model(path("other.hxi"), installation());
        model.new_flumo_case(case_path);
        expect_nothing_left(case_path);
        flumo_model reopened(case_path, installation());
        EXPECT_TRUE(reopened.get_all_components().empty());
        EXPECT_EQ(reopened.get_property("Density").get_scalar_float(), 1000.0f);
    }
}

// A model only reads the output, and a handle that only reads never sets back a journal beside the file:
// once another process has put a new output in the place of the one the model has open and flushes into
// it, the journal at the path is that writer's, at work. A model that took it for one a killed writer left
// would set it back into the file it has open and delete it under the writer, whose flush then fails.
// What a killed simulator did leave beside the output is set back before the model reads it.
TEST_F(Runs, AModelReadingTheOutputLeavesTheJournalOfAWriterThatReplacedItAlone)
{
    copy_pipeline();
    std::make_unique<flumo_model>(case_path, installation())->run_steady();
    // Opening reads the output's messages and keeps the output open.
    auto model = std::make_unique<flumo_model>(case_path, installation());
    const std::string output = output_path(), replacement = output + ".new";
    fs::copy_file(output, replacement);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(started[0]);
        sqlite3* db = nullptr;
        const bool flushing = rename(replacement.c_str(), output.c_str()) == 0 &&
                              sqlite3_open_v2(output.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                              sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN IMMEDIATE; INSERT INTO zunto_meta "
                                               "VALUES('flushing', 'yes')",
                                           nullptr, nullptr, nullptr) == SQLITE_OK;
        const char ready = 'r';
        if (!flushing || write(started[1], &ready, 1) != 1)
            _exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        _exit(committed && !fs::exists(output + "-journal") ? 0 : 4);
    }
    close(started[1]);
    char ready = 0;
    ASSERT_EQ(read(started[0], &ready, 1), 1);
    close(started[0]);
    model->reload_output();
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer's flush did not commit whole";
    EXPECT_EQ(head_at_inlet(*model), series{100.0f});

    model.reset();
    flumo_test::kill_writer_mid_flush(output);
    flumo_model reopened(case_path, installation());
    EXPECT_FALSE(fs::exists(output + "-journal"));
    reopened.reload_output();
    EXPECT_EQ(head_at_inlet(reopened), series{100.0f});
}

// A model keeps the output open once it has read it. A run by another model puts a new output in its
// place; a reload reads that one, whatever its own handle still holds.
TEST_F(Runs, AReloadReadsTheOutputThatAnotherModelsRunPutInItsPlace)
{
    auto model = open_pipeline();
    model->run_steady();
    ASSERT_EQ(head_at_inlet(*model), series{100.0f});
    run_steady_elsewhere(90.0f);
    model->reload_output();
    EXPECT_EQ(head_at_inlet(*model), series{90.0f});
}

// A reload sets back what a writer killed part-way through a flush left beside the output, since the
// handle the model reads through cannot, and would wait for it and fail at every reload until the case was
// opened again: whether the writer wrote the file the model kept open (a continued run in another process
// writes into it in place) or a new file that another model's run put in its place.
TEST_F(Runs, AReloadSetsBackWhatAKilledWriterOfTheOutputLeft)
{
    struct reload_case {
        const char* writer;
        std::optional<float> head_run_elsewhere; // none: the writer wrote the file the model kept
        float head_read;
    };
    auto model = open_pipeline();
    for (const reload_case& c : {reload_case{"of the file the model kept", std::nullopt, 100.0f},
                                 reload_case{"of a file another model's run put in its place", 80.0f, 80.0f}}) {
        SCOPED_TRACE(c.writer);
        model->run_steady();
        ASSERT_EQ(head_at_inlet(*model), series{100.0f});
        if (c.head_run_elsewhere)
            run_steady_elsewhere(*c.head_run_elsewhere);
        flumo_test::kill_writer_mid_flush(output_path());
        model->reload_output();
        EXPECT_EQ(head_at_inlet(*model), series{c.head_read});
        EXPECT_FALSE(fs::exists(output_path() + "-journal"));
    }
}

// A reload that cannot read what the path names now (here not a container at all) fails and leaves the model
// with the output it showed, read through the handle it kept; whatever it shows comes from one output,
// never the times of one with the results of another, and the next reload reads the file then at the path.
TEST_F(Runs, AFailedReloadLeavesNoMixOfTwoOutputs)
{
    auto model = open_pipeline();
    model->run_steady();
    fs::copy_file(output_path(), output_path() + ".steady");
    set(*model, "Simulation time", 0.5f);
    model->run_unsteady(false);
    ASSERT_EQ(model->get_time_steps().size(), 11u);
    std::ofstream(output_path() + ".junk") << "not a container";
    fs::rename(output_path() + ".junk", output_path());
    EXPECT_ANY_THROW(model->reload_output());
    fs::rename(output_path() + ".steady", output_path());
    flumo_property& head = model->get_component("S upstream").get_property("Head 1");
    model->read_prop_output(head);
    EXPECT_EQ(model->get_time_steps().size(), 11u);
    EXPECT_EQ(head.get_series().size(), 11u);
    model->reload_output();
    EXPECT_EQ(model->get_time_steps().size(), 1u);
    EXPECT_EQ(head.get_series().size(), 1u);
}

TEST_F(Runs, TransientModeMustBeExactlyOne)
{
    auto model = open_pipeline();
    // The mode takes no other number than 0 and 1.
    model->get_property("Transient mode").set_scalar(0.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->run_unsteady(false); }), "Model is not set to transient mode");
    model->get_property("Transient mode").set_scalar(1.0f);
    model->run_unsteady(false);
    EXPECT_EQ(model->get_time_steps().size(), 21u);
}

TEST_F(Runs, SteadyModelErrorsReachTheCallerWithTheMessagesLoaded)
{
    auto model = open_pipeline();
    {
        const scoped_hook terminating("STEADY_MESSAGE", "T");
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->run_steady(); }),
                  "Steady has encountered a terminating error");
        EXPECT_EQ(model->get_component("S upstream").get_messages().back(),
                  "Message of class T forced by a test hook");
    }
    {
        const scoped_hook error("STEADY_MESSAGE", "E");
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->run_unsteady(false); }),
                  "Steady error in physical component: S upstreamMessage of class E forced by a test hook");
    }
    {
        // No starting state and no error message among the steady messages.
        const scoped_hook no_state("STEADY_NO_STATE", "1");
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->run_unsteady(false); }),
                  "Steady error check steady message file");
    }
}

TEST_F(Runs, SimulatorFailuresCarryTheLaunchersText)
{
    auto model = open_pipeline();
    {
        const scoped_hook exit_code("STEADY_EXIT", "5");
        const std::string text = message_of<std::exception>([&] { model->run_steady(); }, [](const std::exception& e) {
            EXPECT_EQ(dynamic_cast<const std::runtime_error*>(&e), nullptr);
            EXPECT_NE(dynamic_cast<const flumo_simulator_error*>(&e), nullptr);
        });
        EXPECT_EQ(text, "Process exit code: 5\n");
        EXPECT_FALSE(flumo_model_testing::case_file(*model).is_open());
    }
    {
        // A waited-for transient run keeps the stored handle and leaves both files closed.
        model->run_steady();
        const scoped_hook exit_code("UNSTEADY_EXIT", "2");
        EXPECT_EQ(message_of<flumo_simulator_error>([&] { model->run_unsteady(false); }), "Process exit code: 2\n");
        EXPECT_FALSE(flumo_model_testing::process(*model).is_set());
        EXPECT_FALSE(flumo_model_testing::case_file(*model).is_open());
        EXPECT_FALSE(flumo_model_testing::output_file(*model).is_open());
    }
    {
        // The parameter script passes the launcher's failure on as it is.
        const scoped_hook exit_code("UA_EXIT", "4");
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->run_parameter_script(); }), "Process exit code: 4\n");
    }
    model->run_parameter_script();
    EXPECT_TRUE(flumo_model_testing::case_file(*model).is_open());
    EXPECT_TRUE(flumo_model_testing::output_file(*model).is_open());
}

TEST_F(Runs, AnInterruptedWaitReachesTheCallerAsItWasRaised)
{
    // What an interrupted script raises (a KeyboardInterrupt, say) is not a failed simulator.
    struct script_interrupt : std::exception {};
    auto model = open_pipeline();
    set(*model, "Simulation time", 1000.0f);
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    set_interrupt_check([]() -> bool { throw script_interrupt(); });
    EXPECT_THROW(model->run_unsteady(false), script_interrupt);
    set_interrupt_check(nullptr);
    EXPECT_TRUE(no_child_left_soon());
    EXPECT_FALSE(model->is_simulation_running());
}

// What the interrupt check calls back into the model while a call of the model waits for its simulator or
// reads its output, as a script's signal handler does: every call that would save, run, finalise, reload
// the output, or replace or close the case is refused, and the call under way ends whole.
TEST_F(Runs, CallsThatReenterARunOfTheSameModelAreRefused)
{
    auto model = open_pipeline();
    const std::string within = "A run of this model is going on; cannot ";
    const refusal reentering[] = {
        {[&] { model->save_model_input(); }, within + "save model input from within it."},
        {[&] { model->run_steady(); }, within + "run steady-state simulation from within it."},
        {[&] { model->run_unsteady(false); }, within + "run transient simulation from within it."},
        {[&] { model->run_unsteady(true); }, within + "run transient simulation from within it."},
        {[&] { model->run_parameter_script(); }, within + "run parameter script from within it."},
        {[&] { model->resume_unsteady_until(5.0f); }, within + "resume transient simulation from within it."},
        {[&] { model->reset_hxo_pointer(); }, within + "reset output pointer from within it."},
        {[&] { model->stop_simulation(); }, within + "stop the simulation from within it."},
        {[&] { model->finalize_unsteady(); }, within + "finalize the transient simulation from within it."},
        {[&] { model->reload_output(); }, within + "load data from within it."},
        {[&] { model->new_flumo_case(path("other.hxi")); }, within + "make a new case from within it."},
        {[&] { model->initialize(path("other.hxi")); }, within + "open a case from within it."},
        {[&] { model->upgrade_model(); }, within + "upgrade the case from within it."},
        {[&] { model->close(); }, within + "close the case from within it."},
    };
    // The check tries every call at each of its turns; a failure is recorded as it happens.
    static std::function<void()> reenter;
    int turns = 0;
    reenter = [&] {
        ++turns;
        for (const refusal& r : reentering)
            EXPECT_EQ(message_of<std::runtime_error>(r.call), r.text);
    };
    struct checking {
        checking() { set_interrupt_check([] { reenter(); return false; }); }
        ~checking() { set_interrupt_check(nullptr); }
    };
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    {
        // A transient run waited for, with the save and the steady run before it.
        const checking check;
        model->run_unsteady(false);
    }
    EXPECT_GT(turns, 0);
    EXPECT_EQ(model->get_time_steps().size(), 21u);
    EXPECT_EQ(head_at_inlet(*model).size(), 21u);
    EXPECT_TRUE(fs::exists(output_path()));
    EXPECT_FALSE(fs::exists(path("other.hxi")));

    // The stop of a background run, which waits for the simulator and then reads its output.
    set(*model, "Simulation time", 100.0f);
    model->run_unsteady(true);
    wait_for_output_times(*model, 3);
    turns = 0;
    {
        const checking check;
        model->stop_simulation();
    }
    EXPECT_GT(turns, 0);
    EXPECT_FALSE(model->is_simulation_running());
    EXPECT_GE(model->get_time_steps().size(), 3u);
    EXPECT_FALSE(fs::exists(path("other.hxi")));

    // Once the calls have ended, the model saves and runs again, and its case is free for other models.
    set(*model, "Simulation time", 1.0f);
    model->save_model_input();
    model->run_unsteady(false);
    EXPECT_EQ(model->get_time_steps().size(), 21u);
    flumo_model other(case_path, installation());
    other.run_steady();
    EXPECT_TRUE(no_child_left());
    reenter = nullptr;
}

TEST_F(Runs, CasePathsReachTheSimulatorsAsTheyAre)
{
    // No shell and no splitting: blanks, quotes, backslashes before a quote, a leading dash and shell
    // characters all stay part of the one path the simulator works on.
    for (const std::string name : {"with  blanks.hxi", "-dash.hxi", "quo\"te.hxi", "back\\\"slash.hxi",
                                   "$(touch x); `y` | z & \\.hxi"}) {
        SCOPED_TRACE(name);
        case_path = path(name);
        fs::copy_file(fixture_case("pipeline"), case_path);
        flumo_model model(case_path, installation());
        model.run_steady();
        EXPECT_EQ(head_at_inlet(model), series{100.0f});
        model.run_parameter_script();
        EXPECT_TRUE(fs::exists(output_path()));
    }
    EXPECT_FALSE(fs::exists("x"));
}

// A case file name of `length` bytes, ending in ".hxi".
std::string case_name_of(long length)
{
    return std::string(static_cast<std::size_t>(length) - 4, 'c') + ".hxi";
}

TEST_F(Runs, ARunWhoseFileTheFolderCannotNameIsRefusedBeforeAnythingChanges)
{
    // The simulators build the new output under the output file's name and ".new", which the container
    // library journals under that name and "-journal": 12 bytes more than the case's name. At the folder's
    // limit a run goes; a byte beyond it, the simulator could not make that journal and ended with exit code 2.
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 16);
    copy_pipeline(case_name_of(limit - 12));
    {
        flumo_model model(case_path, installation());
        model.run_unsteady(false);
        EXPECT_EQ(model.get_time_steps().size(), 21u);
        EXPECT_EQ(head_at_inlet(model).front(), 100.0f);
    }

    copy_pipeline(case_name_of(limit - 11));
    flumo_model model(case_path, installation());
    model.get_component("P main").get_property("Length").set_scalar(250.0f);
    const std::string before = flumo_test::file_bytes(case_path);
    const std::string file = output_path() + ".new-journal";
    const std::string refused = fmt::format(
        "Simulation cannot run: the simulator makes the file {}, whose name of {} bytes is longer than the {} bytes "
        "that a file name in its folder may have; give the case a shorter name",
        file, limit + 1, limit);
    for (const auto& run : std::vector<std::function<void()>>{
             [&] { model.run_steady(); }, [&] { model.run_unsteady(false); },
             [&] { model.resume_unsteady_until(2.0f); }, [&] { model.run_parameter_script(); }})
        EXPECT_EQ(message_of<std::runtime_error>(run), refused);
    // Nothing was saved or started, and the case still saves.
    EXPECT_TRUE(flumo_test::file_bytes(case_path) == before);
    EXPECT_FALSE(fs::exists(output_path()));
    EXPECT_TRUE(model.is_modified());
    model.save_model_input();
    flumo_model reopened(case_path, installation());
    EXPECT_EQ(reopened.get_component("P main").get_property("Length").get_scalar_float(), 250.0f);
}

TEST_F(Runs, AResetOfTheOutputPointerWhoseJournalTheFolderCannotNameIsRefused)
{
    // The reset writes into the case file as a save does, which the container library journals under the
    // file's name and "-journal".
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 16);
    // At the folder's limit the reset goes; a byte beyond it, it is refused and the case stays as it was.
    copy_pipeline(case_name_of(limit - 8));
    {
        flumo_model model(case_path, installation());
        model.reset_hxo_pointer();
        EXPECT_EQ(stored_ints(case_path, "CALC_CONTR_DATA", "Refresh_interval", 1), std::vector<int>{-10});
    }

    copy_pipeline(case_name_of(limit - 7));
    flumo_model model(case_path, installation());
    const std::vector<int> before = stored_ints(case_path, "CALC_CONTR_DATA", "Refresh_interval", 1);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.reset_hxo_pointer(); }),
              fmt::format("The case file cannot be written: the write makes its journal {}-journal, whose name of "
                          "{} bytes is longer than the {} bytes that a file name in its folder may have; give the "
                          "case a shorter name",
                          case_path, limit + 1, limit));
    EXPECT_EQ(stored_ints(case_path, "CALC_CONTR_DATA", "Refresh_interval", 1), before);
    EXPECT_NE(model.get_property("Refresh interval").get_scalar_float(), -10.0f);
}

TEST_F(Runs, TransientRunReusesTheSteadyStateOnlyWhileItBelongsToTheInput)
{
    auto model = open_pipeline();
    model->run_unsteady(false);
    const series times = model->get_time_steps();
    ASSERT_EQ(times.size(), 21u);
    EXPECT_FLOAT_EQ(head_at_inlet(*model)[5], 101.0f); // at 0.25 s the wave is at its top
    EXPECT_EQ(model->get_component("S upstream").get_messages(),
              (std::vector<std::string>{"Steady state found with head 100", "Transient run from 0 to 1"}));
    {
        // Unchanged: the transient simulator alone runs; a steady run would fail here.
        const scoped_hook no_steady("STEADY_EXIT", "9");
        model->run_unsteady(false);
        EXPECT_EQ(model->get_time_steps().size(), 21u);
        // Changed, or saved since (which deletes the output): the steady state is made again.
        model->get_component("P main").get_property("Length").set_scalar(900.0f);
        EXPECT_EQ(message_of<flumo_simulator_error>([&] { model->run_unsteady(false); }), "Process exit code: 9\n");
    }
    model->run_steady();
    model->save_model_input();
    {
        const scoped_hook no_steady("STEADY_EXIT", "9");
        EXPECT_EQ(message_of<flumo_simulator_error>([&] { model->run_unsteady(false); }), "Process exit code: 9\n");
    }
}

TEST_F(Runs, BackgroundRunRefusesWhatWouldTouchItsFilesAndStopsOnRequest)
{
    auto model = open_pipeline();
    set(*model, "Simulation time", 100.0f);
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    EXPECT_EQ(model->get_simulation_progress(), (std::pair<int, float>{0, 0.0f}));
    model->run_unsteady(true);
    ASSERT_TRUE(model->is_simulation_running());
    wait_for_output_times(*model, 3);
    const auto [status, progress] = model->get_simulation_progress();
    EXPECT_EQ(status, -1);
    EXPECT_GT(progress, 0.0f);
    EXPECT_LT(progress, 0.5f);

    const refusal refusals[] = {
        {[&] { model->run_steady(); }, "Simulation is running; cannot run steady-state simulation."},
        {[&] { model->run_unsteady(true); }, "Transient simulation is already running"},
        {[&] { model->run_parameter_script(); }, "Simulation is running; cannot run parameter script."},
        {[&] { model->resume_unsteady_until(200.0f); }, "Simulation is running; cannot resume transient simulation."},
        {[&] { model->reset_hxo_pointer(); }, "Simulation is running; cannot reset output pointer."},
        {[&] { model->save_model_input(); }, "Simulation is running; cannot save model input."},
        {[&] { model->new_flumo_case(path("other.hxi")); }, "Simulation is running; cannot make a new case."},
        {[&] { model->reload_output(); }, "Simulation is still running cannot load data"},
        {[&] { model->read_component_output(model->get_component("P main")); },
         "Simulation is running; cannot read component output."},
        {[&] { model->read_prop_output(model->get_component("P main").get_property("Head 1")); },
         "Simulation is running; cannot read property output."},
    };
    for (const refusal& r : refusals)
        EXPECT_EQ(message_of<std::runtime_error>(r.call), r.text);
    EXPECT_FALSE(flumo_model_testing::case_file(*model).is_open());

    model->stop_simulation();
    EXPECT_FALSE(model->is_simulation_running());
    const std::size_t written = model->get_time_steps().size();
    EXPECT_GE(written, 3u);
    EXPECT_LT(written, 2001u);
    EXPECT_EQ(head_at_inlet(*model).size(), written);
    EXPECT_EQ(model->get_simulation_progress().first, 0);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->stop_simulation(); }), "Simulation is not running");

    // The stop request of the last run does not end the next one at once.
    set(*model, "Simulation time", 1.0f);
    model->run_unsteady(false);
    EXPECT_EQ(model->get_time_steps().size(), 21u);
    EXPECT_TRUE(no_child_left());
}

// What a child process wrote into the pipe's reading end, until it closed its end; closes this end.
std::string read_to_end(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// Runs `call` in a child process, and `meanwhile` in this one while the child runs, and returns the text
// the child reports: the message of what it threw, or "done".
std::string in_another_process(const std::function<void()>& call, const std::function<void()>& meanwhile = [] {})
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string text = "done";
        try {
            call();
        } catch (const std::exception& error) {
            text = error.what();
        }
        const ssize_t written = write(channel[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    meanwhile();
    const std::string text = read_to_end(channel[0]);
    waitpid(child, nullptr, 0);
    return text;
}

TEST_F(Runs, AnotherModelLeavesARunsCaseAloneUntilItsEndIsTakenIn)
{
    auto running = open_pipeline();
    start_slow_run(*running, 3);

    // A second model of the same case, in this process and in another, touches neither of its files.
    auto other = std::make_unique<flumo_model>(case_path, installation());
    const refusal refusals[] = {
        {[&] { other->run_steady(); },
         "Simulation is running on this case in another model; cannot run steady-state simulation."},
        {[&] { other->run_unsteady(true); },
         "Simulation is running on this case in another model; cannot run transient simulation."},
        {[&] { other->run_parameter_script(); },
         "Simulation is running on this case in another model; cannot run parameter script."},
        {[&] { other->resume_unsteady_until(200.0f); },
         "Simulation is running on this case in another model; cannot resume transient simulation."},
        {[&] { other->reset_hxo_pointer(); },
         "Simulation is running on this case in another model; cannot reset output pointer."},
        {[&] { other->save_model_input(); },
         "Simulation is running on this case in another model; cannot save model input."},
        {[&] { other->new_flumo_case(case_path); },
         "Simulation is running on this case in another model; cannot make a new case."},
    };
    for (const refusal& r : refusals) {
        EXPECT_EQ(message_of<std::runtime_error>(r.call), r.text);
        EXPECT_EQ(in_another_process([&] { flumo_model(case_path, installation()).run_unsteady(false); }),
                  "Simulation is running on this case in another model; cannot run transient simulation.");
    }
    EXPECT_TRUE(fs::exists(output_path()));
    ASSERT_TRUE(running->is_simulation_running());
    running->stop_simulation();
    const std::size_t written = running->get_time_steps().size();
    EXPECT_GE(written, 3u);
    EXPECT_EQ(head_at_inlet(*running).size(), written);

    // A run that has ended keeps the case until its model has read what it wrote: until finalisation,
    // or until the model goes.
    // The other model reads the case after the save that the run makes first, which it would not run over.
    set(*running, "Simulation time", 1.0f);
    running->run_unsteady(true);
    other = std::make_unique<flumo_model>(case_path, installation());
    flumo_model_testing::process(*running).wait();
    EXPECT_EQ(message_of<std::runtime_error>([&] { other->run_steady(); }),
              "Simulation is running on this case in another model; cannot run steady-state simulation.");
    running->finalize_unsteady();
    EXPECT_EQ(running->get_time_steps().size(), 21u);
    other->run_steady();
    EXPECT_EQ(head_at_inlet(*other), series{100.0f});

    running = std::make_unique<flumo_model>(case_path, installation());
    running->run_unsteady(true);
    EXPECT_EQ(message_of<std::runtime_error>([&] { other->run_steady(); }),
              "Simulation is running on this case in another model; cannot run steady-state simulation.");
    running.reset();
    other->run_unsteady(false);
    EXPECT_EQ(other->get_time_steps().size(), 21u);
    EXPECT_TRUE(no_child_left());
}

TEST_F(Runs, ASimulatorThatOutlivesItsModelsProcessKeepsTheCase)
{
    open_pipeline()->save_model_input();
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t owner = fork();
    if (owner == 0) {
        close(started[0]);
        flumo_model model(case_path, installation());
        model.get_property("Simulation time").set_scalar(2.0f);
        model.run_unsteady(true);
        const char ready = 'r';
        _exit(write(started[1], &ready, 1) == 1 ? (pause(), 0) : 1);
    }
    close(started[1]);
    char ready = 0;
    ASSERT_EQ(read(started[0], &ready, 1), 1);
    close(started[0]);
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);

    // The simulator runs on, its model's process gone: the case stays its own until it ends.
    flumo_model other(case_path, installation());
    EXPECT_EQ(message_of<std::runtime_error>([&] { other.run_steady(); }),
              "Simulation is running on this case in another model; cannot run steady-state simulation.");
    bool ran = false;
    for (int attempt = 0; attempt < 600 && !ran; ++attempt) {
        try {
            other.run_steady();
            ran = true;
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(head_at_inlet(other), series{100.0f});
}

// The text of what the call throws, with the ids of this process and of its parent replaced by "<child>"
// and "<parent>"; "done" when it throws nothing.
std::string refusal_in_fork(const std::function<void()>& call)
{
    std::string text = "done";
    try {
        call();
    } catch (const std::exception& error) {
        text = error.what();
    }
    for (const auto& [id, name] : {std::pair{getpid(), "<child>"}, {getppid(), "<parent>"}})
        for (std::size_t at; (at = text.find(std::to_string(id))) != std::string::npos;)
            text.replace(at, std::to_string(id).size(), name);
    return text;
}

TEST_F(Runs, AForkedChildLeavesItsParentsRunAndCaseAlone)
{
    // A fork copies the model with the claim on the case, its hold, the background run's handle and the
    // container files. Whatever the copy does, and however it goes, the claim and the run stay the
    // parent's: another model's run stays refused until the parent has taken in the run's end, and the run
    // ends whole.
    auto running = open_pipeline();
    set(*running, "Simulation time", 4.0f);
    {
        const scoped_hook pace("UNSTEADY_PACE_MS", "20");
        running->run_unsteady(true);
    }
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"run steady-state simulation", [&] { running->run_steady(); }},
        {"run transient simulation", [&] { running->run_unsteady(true); }},
        {"run parameter script", [&] { running->run_parameter_script(); }},
        {"resume transient simulation", [&] { running->resume_unsteady_until(8.0f); }},
        {"stop the simulation", [&] { running->stop_simulation(); }},
        {"finalize the transient simulation", [&] { running->finalize_unsteady(); }},
        {"reset output pointer", [&] { running->reset_hxo_pointer(); }},
        {"save model input", [&] { running->save_model_input(); }},
        {"make a new case", [&] { running->new_flumo_case(case_path); }},
        {"upgrade the case", [&] { running->upgrade_model(); }},
    };
    for (const auto& [what, call] : refused)
        EXPECT_EQ(in_child([&] { return refusal_in_fork(call); }),
                  std::string("Process <child> is a fork of process <parent>, which opened this model's case: cannot ") +
                      what + " with the copy of the model that the fork made. Open the case in a model of process "
                      "<child> instead.");

    const std::string elsewhere =
        "Simulation is running on this case in another model; cannot run steady-state simulation.";
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"close", [&] { running->close(); }},
        {"destruction", [&] { running.reset(); }},
    };
    for (const auto& [how, end] : endings) {
        SCOPED_TRACE(how);
        // The copy's end stops nothing and reports nothing of a run that is not its own.
        EXPECT_EQ(in_child([&] { return refusal_in_fork(end); }), "done");
        EXPECT_EQ(in_another_process([&] { flumo_model(case_path, installation()).run_steady(); }), elsewhere);
    }
    running->finalize_unsteady();
    EXPECT_EQ(running->get_time_steps().size(), 81u);
    EXPECT_EQ(head_at_inlet(*running).size(), 81u);
    EXPECT_TRUE(no_child_left());
}

TEST_F(Runs, AnUpgradeLeavesACaseAloneWhileAnotherModelsRunClaimsIt)
{
    copy_pipeline();
    store_text(case_path, "FLUMO", "Date_time_hxf", "2019 JUN 03 14:20");
    auto running = std::make_unique<flumo_model>(case_path, installation());
    start_slow_run(*running, 3);

    flumo_model other(case_path, installation());
    EXPECT_EQ(message_of<std::runtime_error>([&] { other.upgrade_model(); }),
              "Simulation is running on this case in another model; cannot upgrade the case.");
    EXPECT_EQ(stored_text(case_path, "FLUMO", "Date_time_hxf"), "2019 JUN 03 14:20");
    EXPECT_FALSE(fs::exists(path("pipeline_old_version.hxi")));
    running->stop_simulation();
    EXPECT_GE(running->get_time_steps().size(), 3u);
    EXPECT_EQ(head_at_inlet(*running).size(), running->get_time_steps().size());

    running->finalize_unsteady();
    other.upgrade_model();
    EXPECT_EQ(stored_text(case_path, "FLUMO", "Date_time_hxf"), "2026 JAN 15 10:30");
}

TEST_F(Runs, ANewCaseKeepsOtherRunsOffTheCaseItReplacesFromItsCheckToItsEnd)
{
    auto model = open_pipeline();
    // The new case opens its staged copy of the template as a case before the old one goes; a lock on
    // the database's pending byte, held by another process, holds it up there until that process is done.
    const std::string staged = case_path + ".new-" + std::to_string(getpid());
    std::ofstream(staged).put('\0');
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const auto run_in_the_way = [&] {
        close(ready[0]);
        const int hold = open(staged.c_str(), O_RDWR | O_CLOEXEC);
        struct flock pending {};
        pending.l_type = F_WRLCK;
        pending.l_whence = SEEK_SET;
        pending.l_start = 0x40000000;
        pending.l_len = 1;
        const bool held = hold >= 0 && fcntl(hold, F_SETLK, &pending) == 0;
        const char mark = held ? 'r' : 'x';
        if (write(ready[1], &mark, 1) != 1 || !held)
            _exit(1);
        // Once the template is copied, the new case has passed every check and waits in its way.
        for (int i = 0; i < 2000 && fs::file_size(staged) <= 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Opened only now: a model that held the case open before would have refused the new case.
        flumo_model other(case_path, installation());
        try {
            other.run_unsteady(true);
            close(hold);
            other.finalize_unsteady();
        } catch (const std::exception&) {
            close(hold);
            throw;
        }
    };
    const auto make_new_case = [&] {
        close(ready[1]);
        char mark = 0;
        ASSERT_EQ(read(ready[0], &mark, 1), 1);
        ASSERT_EQ(mark, 'r');
        close(ready[0]);
        model->new_flumo_case(case_path);
    };
    EXPECT_EQ(in_another_process(run_in_the_way, make_new_case),
              "Simulation is running on this case in another model; cannot run transient simulation.");
    EXPECT_FALSE(fs::exists(staged));
}

TEST_F(Runs, ProgressAndStatusOfABackgroundRun)
{
    auto model = open_pipeline();
    model->run_steady();
    {
        const scoped_hook exit_code("UNSTEADY_EXIT", "3");
        model->run_unsteady(true);
        flumo_model_testing::process(*model).wait();
        EXPECT_EQ(model->get_simulation_progress().first, 3);
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->finalize_unsteady(); }),
                  "Unsteady has encountered a terminating error");
        // The status stays until the next transient run replaces the handle.
        EXPECT_EQ(model->get_simulation_progress().first, 3);
    }
    {
        // The failed run left the case file closed: the next run reads the status from it all the same and
        // reuses the steady state (a steady run would fail here).
        ASSERT_FALSE(flumo_model_testing::case_file(*model).is_open());
        const scoped_hook no_steady("STEADY_EXIT", "9");
        model->run_unsteady(false);
        EXPECT_EQ(model->get_time_steps().size(), 21u);
        flumo_model_testing::output_file(*model).close();
    }
    // 51 output times of a run to 10 s in steps of 0.1 s are half of it, whatever the start time.
    store_output_attribute("OUTPUT_TIME", "N_timesteps", 51);
    set(*model, "Simulation time", 10.0f);
    set(*model, "Time step", 0.1f);
    EXPECT_FLOAT_EQ(model->get_simulation_progress().second, 0.5f);
    set(*model, "Start time", 5.0f);
    EXPECT_FLOAT_EQ(model->get_simulation_progress().second, 0.5f);
    // Never outside 0 to 1, also without a time step.
    set(*model, "Time step", 0.0f);
    EXPECT_EQ(model->get_simulation_progress().second, 0.0f);
    set(*model, "Time step", 0.1f);
    set(*model, "Simulation time", 1.0f);
    EXPECT_EQ(model->get_simulation_progress().second, 1.0f);
    // Before the simulator wrote its first output time.
    flumo_model_testing::output_file(*model).close();
    fs::remove(output_path());
    EXPECT_EQ(model->get_simulation_progress().second, 0.0f);
}

TEST_F(Runs, CountOfOutputTimes)
{
    auto model = open_pipeline();
    set(*model, "Simulation time", 10.0f);
    set(*model, "Start time", 0.0f);
    set(*model, "Time step", 0.1f);
    set(*model, "Output increment", 1.0f);
    EXPECT_EQ(model->get_num_time_steps(), 101);
    set(*model, "Output increment", 2.0f);
    EXPECT_EQ(model->get_num_time_steps(), 51);
    set(*model, "Time step", 0.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_num_time_steps(); }),
              "Time step must be greater than 0 to count the output times, not 0");
    set(*model, "Time step", 0.1f);
    set(*model, "Output increment", 0.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_num_time_steps(); }),
              "Output increment must be greater than 0 to count the output times, not 0");
    set(*model, "Output increment", 1.0f);
    set(*model, "Time step", 1e-30f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_num_time_steps(); }),
              "The output times from Start time 0 to Simulation time 10 with Time step 1e-30 and Output increment 1 "
              "cannot be counted");
}

TEST_F(Runs, ResumedRunContinuesWithTheTransientSimulatorAlone)
{
    auto model = open_pipeline();
    model->run_unsteady(false);
    ASSERT_EQ(model->get_time_steps().size(), 21u);
    const scoped_hook no_steady("STEADY_EXIT", "9");
    model->resume_unsteady_until(2.0f);
    EXPECT_EQ(stored_floats(case_path, "CALC_CONTR_DATA", "End_time", 4), series(4, 2.0f));
    EXPECT_EQ(stored_floats(case_path, "CALC_CONTR_DATA", "Start_time", 4), series(4, 1.0f + 0.05f));
    EXPECT_EQ(model->get_property("Start time").get_scalar_float(), 1.0f + 0.05f);
    EXPECT_FALSE(model->get_property("Simulation time").is_modified());
    const series times = model->get_time_steps();
    ASSERT_EQ(times.size(), 41u);
    EXPECT_FLOAT_EQ(times[21], 1.05f);
    EXPECT_FLOAT_EQ(times[40], 2.0f);
    EXPECT_EQ(head_at_inlet(*model).size(), 41u);
}

TEST_F(Runs, ResetOfTheOutputPointer)
{
    auto model = open_pipeline();
    model->reset_hxo_pointer();
    EXPECT_EQ(model->get_property("Refresh interval").get_scalar_float(), -10.0f);
    EXPECT_FALSE(model->get_property("Refresh interval").is_modified());
    EXPECT_EQ(stored_ints(case_path, "CALC_CONTR_DATA", "Refresh_interval", 1), std::vector<int>{-10});
}

// The refusal of a model whose case another model or process saved since it read it; `before` says what
// it would have done.
std::string saved_elsewhere(const std::string& file, const std::string& before)
{
    return "The case file " + file +
           " was saved by another model or program since this model read it; open it again before " + before;
}

TEST_F(Runs, AModelWhoseCaseWasSavedElsewhereRunsOnlyOnceItHasReadItAgain)
{
    // The simulator would compute the case the other model saved, and its results would be read into this
    // model's items by key: results of a network it does not hold. Refused also when the model has nothing
    // to save, and before the save of a model that has.
    auto stale = open_pipeline();
    flumo_model saver(case_path, installation());
    saver.get_component("S upstream").get_property("Head").set_scalar(90.0f);
    saver.save_model_input();
    const std::string refused = saved_elsewhere(case_path, "running a simulation");
    const std::function<void()> runs[] = {[&] { stale->run_steady(); }, [&] { stale->run_unsteady(false); },
                                          [&] { stale->run_unsteady(true); }, [&] { stale->run_parameter_script(); },
                                          [&] { stale->resume_unsteady_until(2.0f); }};
    for (const auto& run : runs)
        EXPECT_EQ(message_of<std::runtime_error>(run), refused);
    stale->get_component("P main").get_property("Length").set_scalar(900.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { stale->run_steady(); }), refused);
    EXPECT_FALSE(fs::exists(output_path()));
    EXPECT_FALSE(stale->is_simulation_running());

    // The model that saved runs, and the other once it has read the case again.
    saver.run_steady();
    EXPECT_EQ(head_at_inlet(saver), series{90.0f});
    stale->initialize(case_path);
    stale->run_steady();
    EXPECT_EQ(head_at_inlet(*stale), series{90.0f});

    // A save in another process makes it stale again.
    EXPECT_EQ(in_another_process([&] {
                  flumo_model other(case_path, installation());
                  other.get_component("S upstream").get_property("Head").set_scalar(80.0f);
                  other.save_model_input();
              }),
              "done");
    EXPECT_EQ(message_of<std::runtime_error>([&] { stale->run_unsteady(false); }), refused);
    EXPECT_TRUE(no_child_left());
}

TEST_F(Runs, RunValuesWrittenOutsideASaveMakeOtherModelsOfTheCaseStale)
{
    // A resumed run's start and end times and a reset output pointer go straight into the case file. A model
    // that read the case before would save its older values over them, or run without them.
    auto writer = open_pipeline();
    writer->run_unsteady(false);
    auto other = std::make_unique<flumo_model>(case_path, installation());
    writer->resume_unsteady_until(2.0f);
    other->get_property("Density").set_scalar(870.0f);
    const refusal refusals[] = {
        {[&] { other->save_model_input(); }, saved_elsewhere(case_path, "saving")},
        {[&] { other->run_steady(); }, saved_elsewhere(case_path, "running a simulation")},
        {[&] { other->reset_hxo_pointer(); }, saved_elsewhere(case_path, "resetting the output pointer")},
    };
    for (const refusal& r : refusals)
        EXPECT_EQ(message_of<std::runtime_error>(r.call), r.text);
    EXPECT_EQ(stored_floats(case_path, "CALC_CONTR_DATA", "End_time", 4), series(4, 2.0f));
    EXPECT_NE(stored_ints(case_path, "CALC_CONTR_DATA", "Refresh_interval", 1), std::vector<int>{-10});
    other->initialize(case_path);
    EXPECT_EQ(other->get_property("Simulation time").get_scalar_float(), 2.0f);

    // The writer's own model goes on: the write took its turn and raised its mark with the file's.
    writer->reset_hxo_pointer();
    for (const refusal& r : refusals)
        EXPECT_EQ(message_of<std::runtime_error>(r.call), r.text);
    writer->get_property("Density").set_scalar(880.0f);
    writer->save_model_input();
    writer->run_steady();
    other->initialize(case_path);
    EXPECT_EQ(other->get_property("Refresh interval").get_scalar_float(), -10.0f);
    EXPECT_EQ(other->get_property("Density").get_scalar_float(), 880.0f);

    // What the runs write into "STATUS" is no save: a run that reuses the steady state (no steady run could
    // end here) leaves the other model as it was.
    {
        const scoped_hook no_steady("STEADY_EXIT", "9");
        writer->run_unsteady(false);
    }
    other->get_property("Density").set_scalar(870.0f);
    other->save_model_input();

    // A reset in another process makes this process's models stale.
    writer->initialize(case_path);
    EXPECT_EQ(in_another_process([&] { flumo_model(case_path, installation()).reset_hxo_pointer(); }), "done");
    writer->get_property("Density").set_scalar(860.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { writer->save_model_input(); }), saved_elsewhere(case_path, "saving"));
    EXPECT_EQ(message_of<std::runtime_error>([&] { other->run_steady(); }),
              saved_elsewhere(case_path, "running a simulation"));
    EXPECT_EQ(flumo_model(case_path, installation()).get_property("Density").get_scalar_float(), 870.0f);
    EXPECT_TRUE(no_child_left());
}

TEST_F(Runs, CloseEndsEveryRunAndReportsWhatWentWrong)
{
    {
        // A run that heeds the stop request ends with its results loaded.
        auto model = open_pipeline();
        start_slow_run(*model, 2);
        model->close();
        EXPECT_FALSE(model->is_simulation_running());
        EXPECT_TRUE(no_child_left());
    }
    {
        // One that ignores it is terminated after the grace period, and the caller hears of it.
        fs::remove(path("pipeline.hxi"));
        auto model = open_pipeline();
        set(*model, "Simulation time", 100.0f);
        model->set_stop_grace_period(0.2);
        const scoped_hook pace("UNSTEADY_PACE_MS", "20");
        const scoped_hook deaf("UNSTEADY_IGNORE_STOP", "1");
        model->run_unsteady(true);
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->close(); }),
                  "Unsteady did not stop within 0.2 s of the stop request and was terminated");
        EXPECT_TRUE(no_child_left());
        model->close(); // reported once
    }
    // A background run that ended with an error nobody looked at is reported, once, at close, and also
    // before a new case takes the place of its case.
    const std::function<void(flumo_model&)> leavings[] = {
        [](flumo_model& model) { model.close(); },
        [&](flumo_model& model) { model.new_flumo_case(path("fresh.hxi")); },
    };
    for (const auto& leave : leavings) {
        fs::remove(path("pipeline.hxi"));
        auto model = open_pipeline();
        model->run_steady();
        const scoped_hook exit_code("UNSTEADY_EXIT", "3");
        model->run_unsteady(true);
        flumo_model_testing::process(*model).wait();
        EXPECT_EQ(message_of<std::runtime_error>([&] { leave(*model); }),
                  "Unsteady has encountered a terminating error");
        EXPECT_FALSE(fs::exists(path("fresh.hxi")));
        leave(*model);
    }
    EXPECT_TRUE(fs::exists(path("fresh.hxi")));
    EXPECT_EQ(message_of<std::invalid_argument>([&] {
                  fs::remove(path("pipeline.hxi"));
                  open_pipeline()->set_stop_grace_period(-1.0);
              }),
              "The grace period after a stop request must be from 0 to 86400 seconds, not -1");
}

// The progress of background runs read without a pause between reads: reading never harms the run
// writing the output, also when the run replaces the output file between two reads, and every run ends
// whole.
TEST_F(Runs, ProgressReadWithoutPauseNeverHarmsTheRun)
{
    auto model = open_pipeline();
    model->run_steady();
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE(run);
        model->run_unsteady(true);
        int status = -1;
        while (status == -1)
            status = model->get_simulation_progress().first;
        ASSERT_EQ(status, 0);
        model->finalize_unsteady();
        EXPECT_EQ(model->get_time_steps().size(), 21u);
    }
}

// Another model's background run writes the output in place, output time after output time, while a model
// reads it again and again: a reading holds one read span, which the run's flushes wait for, so each reads
// one state of the file, every series as long as the output times, and none takes the run's flushes for
// another program's write.
TEST_F(Runs, ReloadsWhileAnotherModelsRunWritesTheOutputEachReadOneStateOfIt)
{
    auto runner = open_pipeline();
    start_slow_run(*runner, 3);
    flumo_model reader(case_path, installation());
    std::size_t times = 0;
    for (int reload = 0; reload < 40; ++reload) {
        SCOPED_TRACE(reload);
        reader.reload_output();
        EXPECT_GE(reader.get_time_steps().size(), times);
        times = reader.get_time_steps().size();
        EXPECT_EQ(head_at_inlet(reader).size(), times);
        EXPECT_EQ(reader.get_component("P main").get_property("Head").get_series_pipe().back().size(), times);
        EXPECT_EQ(reader.get_node("N outlet").get_property("Pressure head").get_series().size(), times);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(runner->is_simulation_running());
    runner->stop_simulation();
}

TEST_F(Runs, FiftyBackgroundRunsStoppedAtRandomMomentsEndWhole)
{
    auto model = open_pipeline();
    set(*model, "Simulation time", 1000.0f);
    const scoped_hook pace("UNSTEADY_PACE_MS", "2");
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> moment(0, 60);
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        model->run_unsteady(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        if (model->is_simulation_running())
            model->stop_simulation();
        else
            model->finalize_unsteady();
        ASSERT_FALSE(model->is_simulation_running());
        // The output read afterwards is whole: every property holds every output time written.
        const std::size_t times = model->get_time_steps().size();
        ASSERT_GE(times, 1u);
        EXPECT_EQ(head_at_inlet(*model).size(), times);
        EXPECT_EQ(model->get_component("P main").get_property("Head").get_series_pipe().back().size(), times);
        EXPECT_EQ(model->get_node("N outlet").get_property("Pressure head").get_series().size(), times);
    }
    model->close();
    EXPECT_TRUE(no_child_left());
}

} // namespace
