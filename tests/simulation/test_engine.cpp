// The engine library binding against the stand-in engine: loading, failed loads and the process-wide
// object that survives them, the stepwise run and its call order, entry-point failures, handles and
// their cache, values and vectors.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <latch>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "simulation/flumo_engine.h"
#include "support/exception_text.h"
#include "support/standin_engine.h"
#include "tests/items/sample_items.h"

using items_test::make_component;
using namespace flumo_test;

namespace {

// Every failure of the engine is a std::runtime_error.
template <typename Call>
std::string failure_of(Call&& call)
{
    return message_of<std::runtime_error>(std::forward<Call>(call));
}

const std::string unloaded =
    "The Flumo engine is not loaded: get it again with get_instance and a folder that holds FlumoEngine_native.dll";

// The installation's engine with no case open and an empty journal, and a scratch case for it. The
// engine is one object per process, so every test starts by putting it back into this state.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = flumo_engine::get_instance(installation());
        engine->close_engine();
        take_journal(engine_path());
    }
    void TearDown() override
    {
        try {
            flumo_engine::get_instance(installation())->close_engine();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }

    std::vector<std::string> journal() { return take_journal(engine_path()); }

    // Initialises the scratch case and runs the steady state.
    void run_to_steady()
    {
        engine->initialize_engine(c.path);
        engine->run_steady();
        journal();
    }

    scratch_case c;
    flumo_engine* engine = nullptr;
};

} // namespace

TEST_F(EngineTest, OneObjectPerProcessReloadedForAnotherDirectory)
{
    EXPECT_EQ(engine->flm_get_hash(), 11633297245296754175ull);
    EXPECT_TRUE(is_loaded(engine_path()));

    // The same directory: the same object and the same library (its journal goes on).
    engine->initialize_engine(c.path);
    EXPECT_EQ(engine->get_value("P Pipe1", "Length"), 200.0);
    EXPECT_EQ(flumo_engine::get_instance(installation()), engine);
    EXPECT_EQ(journal().size(), 6u);

    // Another directory: the first library is finalised and released, the object loads the second.
    EXPECT_EQ(flumo_engine::get_instance(variant_dir("copy")), engine);
    EXPECT_FALSE(is_loaded(engine_path()));
    EXPECT_FALSE(c.open_in_engine()) << "the open case was not finalised before the library went";
    EXPECT_TRUE(is_loaded(variant_path("copy")));

    // Nothing of the first library survives: no initialised case, no cached handles.
    EXPECT_EQ(failure_of([&] { engine->run_steady(); }), "Model not initialized");
    engine->initialize_engine(c.path);
    EXPECT_EQ(engine->get_value("P Pipe1", "Length"), 200.0);
    const std::vector<std::string> calls = take_journal(variant_path("copy"));
    EXPECT_EQ(calls.at(3), "FLM_GETCOMPONENTHANDLE \"P\" \"Pipe1\" 1 5");
    engine->close_engine();

    // A directory that differs only by its trailing separator counts as another directory.
    EXPECT_EQ(flumo_engine::get_instance(installation().substr(0, installation().size() - 1)), engine);
    EXPECT_FALSE(is_loaded(variant_path("copy")));
    EXPECT_TRUE(is_loaded(engine_path()));
}

// Needs a process in which nobody has asked for the engine yet: the child runs this test alone.
TEST(EngineFirstUse, ThreadsAskingAtOnceShareOneLoad)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A first load that fails builds nothing: the callers below still meet an engine not yet built.
            const std::string missing = failure_of([] { flumo_engine::get_instance(variant_dir("missing")); });
            constexpr int callers = 8;
            std::latch start(callers);
            std::vector<flumo_engine*> got(callers, nullptr);
            std::vector<std::thread> threads;
            for (int i = 0; i < callers; ++i)
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    got[i] = flumo_engine::get_instance(installation());
                });
            for (std::thread& t : threads)
                t.join();
            bool same = true;
            for (flumo_engine* e : got)
                same = same && e != nullptr && e == got[0];
            // Loaded once, so released once: nothing of it may stay in the process.
            flumo_engine::get_instance(variant_dir("copy"));
            const bool released = !is_loaded(engine_path());
            const bool refused =
                missing == "The file " + variant_path("missing") + " does not exist in the specified folder.";
            std::cerr << (refused ? "" : missing) << (same ? "" : "callers got different engines ")
                      << (released ? "" : "the library stayed loaded ");
            std::exit(refused && same && released ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(EngineTest, FailedLoadsLeaveAnUnloadedObjectUntilALoadSucceeds)
{
    struct row {
        const char* variant;
        std::string message;
    };
    const row rows[] = {
        {"missing", "The file " + variant_path("missing") + " does not exist in the specified folder."},
        {"32bit", "The file " + variant_path("32bit") + " is not a 64 bit dll."},
        {"corrupt", "Could not load FlumoEngine_native.dll or it's dependencies."},
        {"missing_entry", "could not locate the function."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.variant);
        engine = flumo_engine::get_instance(installation());
        engine->initialize_engine(c.path);
        EXPECT_EQ(failure_of([&] { flumo_engine::get_instance(variant_dir(r.variant)); }), r.message);
        EXPECT_FALSE(c.open_in_engine());
        EXPECT_FALSE(is_loaded(engine_path()));
        EXPECT_FALSE(is_loaded(variant_path(r.variant))) << "a library that failed to bind stays loaded";
        // The same failing directory is tried again, not taken for the loaded one.
        EXPECT_EQ(failure_of([&] { flumo_engine::get_instance(variant_dir(r.variant)); }), r.message);

        // The object the script holds fails clearly; closing it does nothing.
        EXPECT_EQ(engine->flm_get_hash(), 11633297245296754175ull);
        engine->close_engine();
        EXPECT_EQ(failure_of([&] { engine->initialize_engine(c.path); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->run_steady(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->run_time_step(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->finish_unsteady(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->get_current_time(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->get_delta_t(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->get_start_time(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->get_end_time(); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Flow"); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->set_value("P Pipe1", "Flow", 1.0); }), unloaded);
        EXPECT_EQ(failure_of([&] { engine->get_vector("P Pipe1", "Head"); }), unloaded);

        // A good directory brings the same object back to work.
        EXPECT_EQ(flumo_engine::get_instance(installation()), engine);
        engine->initialize_engine(c.path);
        EXPECT_EQ(engine->get_end_time(), 10.0);
        engine->close_engine();
    }
}

TEST_F(EngineTest, PathsHoldingANulAreRefusedBeforeTheEngineActs)
{
    // The library would see either path only up to the NUL: another folder or case than the one named.
    engine->initialize_engine(c.path);
    const std::string nul(1, '\0');
    EXPECT_EQ(message_of<std::invalid_argument>([&] { flumo_engine::get_instance(installation() + nul + "x"); }),
              "The engine directory \"" + installation() + "\\0x\" holds a NUL byte, which no path can hold");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { engine->initialize_engine(c.path + nul + "x"); }),
              "The case path \"" + c.path + "\\0x\" holds a NUL byte, which no path can hold");
    EXPECT_TRUE(is_loaded(engine_path()));
    EXPECT_TRUE(c.open_in_engine());
    EXPECT_EQ(engine->get_end_time(), 10.0);
}

TEST_F(EngineTest, StepwiseRunCallsTheEngineInOrder)
{
    engine->initialize_engine(c.path);
    EXPECT_TRUE(c.open_in_engine());
    EXPECT_EQ(engine->get_start_time(), 0.0);
    EXPECT_EQ(engine->get_end_time(), 10.0);
    EXPECT_EQ(engine->get_delta_t(), 0.5);
    engine->set_value("V Valve1", "Opening", 0.5);
    engine->run_steady();
    EXPECT_EQ(engine->get_value("P Pipe1", "Flow"), 0.125);
    // The path's length counts its NUL; steps are numbered from 1.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "FLM_MAIN_INIT \"" + c.path + "\" " + std::to_string(c.path.size() + 1),
                             "FLM_LOAD_DATA",
                             "FLM_STEADY_DATA_INIT",
                             "FLM_GET_START_TIME",
                             "FLM_GET_END_TIME",
                             "FLM_GET_DELTA_T",
                             "FLM_GETCOMPONENTHANDLE \"V\" \"Valve1\" 1 6",
                             "FLM_GETPROPERTYHANDLE 3 \"Opening\" 7",
                             "FLM_SETVALUES 3 1 1",
                             "FLM_STEADY_COMP_INIT",
                             "FLM_STEADY_COMPUTE",
                             "FLM_GETCOMPONENTHANDLE \"P\" \"Pipe1\" 1 5",
                             "FLM_GETPROPERTYHANDLE 1 \"Flow\" 4",
                             "FLM_GETVALUES 1 3 1",
                         }));

    engine->set_value("V Valve1", "Opening", 1.0);
    engine->run_time_step();
    engine->run_time_step();
    EXPECT_EQ(engine->get_current_time(), 1.0);
    EXPECT_EQ(engine->get_value("P Pipe1", "Flow"), 0.21875);
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "FLM_SETVALUES 3 1 1",
                             "FLM_STEADY_FINAL",
                             "FLM_UNSTEADY_INIT",
                             "FLM_UNSTEADY_COMPUTE 1",
                             "FLM_UNSTEADY_COMPUTE 2",
                             "FLM_GET_CURRENT_TIME",
                             "FLM_GETVALUES 1 3 1",
                         }));

    // Steady again after stepping: the steps go on, without finalising the steady state a second time.
    engine->run_steady();
    engine->run_time_step();
    engine->finish_unsteady();
    engine->close_engine();
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "FLM_STEADY_COMP_INIT",
                             "FLM_STEADY_COMPUTE",
                             "FLM_UNSTEADY_COMPUTE 3",
                             "FLM_UNSTEADY_FINAL",
                             "FLM_STEADY_FINAL",
                             "FLM_UNSTEADY_FINAL",
                             "FLM_MAIN_FINAL",
                         }));
    EXPECT_FALSE(c.open_in_engine());
    EXPECT_EQ(failure_of([&] { engine->run_time_step(); }), "Model not initiliased");
}

TEST_F(EngineTest, CallOrderGuardsAndClosing)
{
    EXPECT_EQ(failure_of([&] { engine->run_time_step(); }), "Model not initiliased");
    EXPECT_EQ(failure_of([&] { engine->run_steady(); }), "Model not initialized");
    engine->close_engine();
    EXPECT_EQ(journal(), std::vector<std::string>{}) << "closing an engine without a case calls nothing";

    engine->initialize_engine(c.path);
    EXPECT_EQ(failure_of([&] { engine->run_time_step(); }), "Steady not run");
    engine->run_steady();
    journal();
    engine->close_engine();
    EXPECT_EQ(journal(), (std::vector<std::string>{"FLM_STEADY_FINAL", "FLM_MAIN_FINAL"}));
    // Closed, the engine is back to not initialised, and a new case can be run.
    EXPECT_EQ(failure_of([&] { engine->run_steady(); }), "Model not initialized");
    run_to_steady();
    engine->run_time_step();
    engine->close_engine();
    EXPECT_EQ(journal(), (std::vector<std::string>{"FLM_STEADY_FINAL", "FLM_UNSTEADY_INIT", "FLM_UNSTEADY_COMPUTE 1",
                                                   "FLM_UNSTEADY_FINAL", "FLM_MAIN_FINAL"}));
}

TEST_F(EngineTest, EntryPointFailuresRaiseTheirMessages)
{
    struct row {
        const char* entry;
        int phase; // 0 nothing, 1 initialised, 2 steady run, 3 one time step made
        void (flumo_engine::*operation)();
        const char* message;
    };
    const row rows[] = {
        {"FLM_MAIN_INIT", 0, nullptr, "Error in initializing Flumo engine"},
        {"FLM_LOAD_DATA", 0, nullptr, "Error in loading data in Flumo engine"},
        {"FLM_STEADY_DATA_INIT", 0, nullptr, "Error in initializing steady calculation in Flumo engine"},
        {"FLM_STEADY_COMP_INIT", 1, &flumo_engine::run_steady,
         "Error in initiliazing steady computation in Flumo engine"},
        {"FLM_STEADY_COMPUTE", 1, &flumo_engine::run_steady, "Error in steady computation in Flumo engine"},
        {"FLM_STEADY_FINAL", 2, &flumo_engine::run_time_step,
         "Error in finalisation of steady computation in Flumo engine"},
        {"FLM_UNSTEADY_INIT", 2, &flumo_engine::run_time_step, "Error in finalisation of Flumo engine"},
        {"FLM_UNSTEADY_COMPUTE", 2, &flumo_engine::run_time_step, "Error in finalisation of Flumo engine"},
        {"FLM_UNSTEADY_FINAL", 3, &flumo_engine::finish_unsteady, "Error in finalisation of unsteady"},
        {"FLM_STEADY_FINAL", 2, &flumo_engine::close_engine, "Error in finalisation of case"},
        {"FLM_UNSTEADY_FINAL", 3, &flumo_engine::close_engine, "Error in finalisation of case"},
        {"FLM_MAIN_FINAL", 1, &flumo_engine::close_engine, "Error in finalisation of case"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.entry) + " " + r.message);
        if (r.phase >= 1)
            engine->initialize_engine(c.path);
        if (r.phase >= 2)
            engine->run_steady();
        if (r.phase >= 3)
            engine->run_time_step();
        c.request_failure(r.entry, 5);
        if (r.operation != nullptr)
            EXPECT_EQ(failure_of([e = engine, operation = r.operation] { (e->*operation)(); }), r.message);
        else
            EXPECT_EQ(failure_of([&] { engine->initialize_engine(c.path); }), r.message);
        c.withdraw_failures();
        // Loading the engine again finalises whatever the failure left open.
        engine = flumo_engine::get_instance(installation() + ".");
        engine = flumo_engine::get_instance(installation());
        EXPECT_FALSE(c.open_in_engine());
    }

    // What a failure leaves: a failed initialisation no initialised engine, a failed steady run no steady
    // state, a failed step its raised counter.
    c.request_failure("FLM_LOAD_DATA", -1);
    EXPECT_ANY_THROW(engine->initialize_engine(c.path));
    c.withdraw_failures();
    EXPECT_EQ(failure_of([&] { engine->run_steady(); }), "Model not initialized");
    // So does a failed initialisation of the next case: the library has let the first one go, and the
    // steps of closing it would be asked of a case that never loaded.
    run_to_steady();
    c.request_failure("FLM_LOAD_DATA", 3);
    EXPECT_ANY_THROW(engine->initialize_engine(c.path));
    c.withdraw_failures();
    EXPECT_EQ(failure_of([&] { engine->run_steady(); }), "Model not initialized");
    engine->close_engine();
    engine->initialize_engine(c.path);
    engine->close_engine();
    EXPECT_FALSE(c.open_in_engine());
    engine->initialize_engine(c.path);
    c.request_failure("FLM_STEADY_COMPUTE", 1);
    EXPECT_ANY_THROW(engine->run_steady());
    c.withdraw_failures();
    EXPECT_EQ(failure_of([&] { engine->run_time_step(); }), "Steady not run");
    engine->run_steady();
    c.request_failure("FLM_UNSTEADY_COMPUTE", 1);
    EXPECT_ANY_THROW(engine->run_time_step());
    c.withdraw_failures();
    journal();
    EXPECT_EQ(failure_of([&] { engine->run_time_step(); }), "Error in finalisation of Flumo engine");
    EXPECT_EQ(journal(), std::vector<std::string>{"FLM_UNSTEADY_COMPUTE 2"});
}

TEST_F(EngineTest, TimeGetterFailures)
{
    // Without a loaded case the stand-in has no times.
    EXPECT_EQ(failure_of([&] { engine->get_current_time(); }), "error in flm_get_current_time");
    EXPECT_EQ(failure_of([&] { engine->get_delta_t(); }), "error in flm_get_delta_t");
    EXPECT_EQ(failure_of([&] { engine->get_start_time(); }), "error in flm_get_start_time");
    EXPECT_EQ(failure_of([&] { engine->get_end_time(); }), "error in flm_get_end_time");
}

TEST_F(EngineTest, HandlesAreAskedOncePerCaseAndNeverCachedWhenRefused)
{
    // Before a case is loaded the library refuses with -2: no handle is kept, the next call asks again.
    const std::string refused = "Could not get a handle for P Pipe1: engine error -2";
    EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Flow"); }), refused);
    EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Flow"); }), refused);
    EXPECT_EQ(journal().size(), 2u);

    run_to_steady();
    EXPECT_EQ(engine->get_value("P Pipe1", "Flow"), 0.25);
    EXPECT_EQ(engine->get_value("P Pipe1", "Flow"), 0.25);
    EXPECT_EQ(engine->get_value("P Pipe1", "Length"), 200.0);
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "FLM_GETCOMPONENTHANDLE \"P\" \"Pipe1\" 1 5",
                             "FLM_GETPROPERTYHANDLE 1 \"Flow\" 4",
                             "FLM_GETVALUES 1 3 1",
                             "FLM_GETVALUES 1 3 1",
                             "FLM_GETPROPERTYHANDLE 1 \"Length\" 6",
                             "FLM_GETVALUES 1 2 1",
                         }));

    // A name without a blank is both prefix and name.
    EXPECT_EQ(failure_of([&] { engine->get_value("Pipe1", "Flow"); }), "Pipe1 does not exist");
    EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Nope"); }), "Nope does not exist");
    c.request_failure("FLM_GETPROPERTYHANDLE", -3);
    EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Head"); }),
              "Could not get a handle for property Head: the component handle is not valid");
    c.withdraw_failures();
    c.request_failure("FLM_GETPROPERTYHANDLE", -7);
    EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Head"); }),
              "Could not get a handle for property Head: engine error -7");
    c.withdraw_failures();
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "FLM_GETCOMPONENTHANDLE \"Pipe1\" \"Pipe1\" 5 5",
                             "FLM_GETPROPERTYHANDLE 1 \"Nope\" 4",
                             "FLM_GETPROPERTYHANDLE 1 \"Head\" 4",
                             "FLM_GETPROPERTYHANDLE 1 \"Head\" 4",
                         }));

    // A new case starts without handles.
    engine->close_engine();
    engine->initialize_engine(c.path);
    journal();
    EXPECT_EQ(engine->get_value("P Pipe1", "Flow"), 0.0);
    EXPECT_EQ(journal().size(), 3u);
}

TEST_F(EngineTest, ValuesByNameAndByComponent)
{
    run_to_steady();
    const flumo_component pipe = make_component("PIPE", 1, "Pipe1");
    const flumo_component valve = make_component("VALVE", 2, "Valve1");
    engine->set_value(valve, "Opening", 0.5);
    engine->run_time_step();
    EXPECT_EQ(engine->get_value("V Valve1", "Opening"), 0.5);
    EXPECT_EQ(engine->get_value(pipe, "Flow"), 0.1875);
    // Heads fall by twice the flow per element from 100.
    const std::vector<double> heads = engine->get_vector(pipe, "Head");
    ASSERT_EQ(heads.size(), 21u);
    EXPECT_EQ(heads.front(), 100.0);
    EXPECT_EQ(heads.back(), 92.5);
    EXPECT_EQ(engine->get_vector("P Pipe2", "Head"), (std::vector<double>{92.5, 92.125, 91.75, 91.375, 91.0}));

    // Value results: -1 names the component, -2 the property, anything else is unknown.
    struct row {
        int result;
        const char* get_set;
        const char* vector;
    };
    const row rows[] = {
        {-1, "P Pipe1 does not exists", "P Pipe1 does not exist"},
        {-2, "Head does not exists", "Head does not exist"},
        {-3, "Unknown error", "Storage size to small for returning the vector"},
        {4, "Unknown error", "Unknown error"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.result);
        c.request_failure("FLM_GETVALUES", r.result);
        EXPECT_EQ(failure_of([&] { engine->get_value("P Pipe1", "Head"); }), r.get_set);
        c.withdraw_failures();
        c.request_failure("FLM_SETVALUES", r.result);
        EXPECT_EQ(failure_of([&] { engine->set_value("P Pipe1", "Head", 1.0); }), r.get_set);
        c.withdraw_failures();
        c.request_failure("FLM_GETVECTOR", r.result);
        EXPECT_EQ(failure_of([&] { engine->get_vector("P Pipe1", "Head"); }), r.vector);
        c.withdraw_failures();
    }

    // Cached handles of a closed case reach the library, which knows no such component any more.
    engine->close_engine();
    EXPECT_EQ(failure_of([&] { engine->get_value(pipe, "Flow"); }), "P Pipe1 does not exists");
}

TEST_F(EngineTest, VectorLengthComesFromASanePipeElementCount)
{
    run_to_steady();
    // A count that does not match the pipe's grid is the library's to refuse.
    engine->set_value("P Pipe1", "Pipe element count", 19.0);
    EXPECT_EQ(failure_of([&] { engine->get_vector("P Pipe1", "Head"); }),
              "Storage size to small for returning the vector");
    // A fraction is cut: 20.9 elements make 21 grid points.
    engine->set_value("P Pipe1", "Pipe element count", 20.9);
    EXPECT_EQ(engine->get_vector("P Pipe1", "Head").size(), 21u);
    // The largest pipe a case may hold.
    engine->set_value("P Pipe1", "Pipe element count", 100000.0);
    EXPECT_EQ(engine->get_vector("P Pipe1", "Head").size(), 100001u);

    struct row {
        double count;
        const char* shown;
    };
    const row rows[] = {
        {std::nan(""), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {-999.0, "-999"},
        {-0.5, "-0.5"},
        {1e12, "1000000000000"},
        {100001.0, "100001"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.shown);
        engine->set_value("P Pipe1", "Pipe element count", r.count);
        journal();
        EXPECT_EQ(failure_of([&] { engine->get_vector("P Pipe1", "Head"); }),
                  std::string("Invalid pipe element count of P Pipe1: ") + r.shown);
        EXPECT_EQ(journal().back(), "FLM_GETVALUES 1 1 1") << "the library was asked for the vector";
    }
    // A valve has no element count.
    EXPECT_EQ(failure_of([&] { engine->get_vector("V Valve1", "Flow"); }), "Pipe element count does not exist");
}

TEST_F(EngineTest, AnOpenCaseIsFinalisedWhenTheProcessEnds)
{
    EXPECT_EXIT(
        {
            flumo_engine* e = flumo_engine::get_instance(installation());
            e->initialize_engine(c.path);
            e->run_steady();
            e->run_time_step();
            std::exit(c.open_in_engine() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(c.open_in_engine());
}
