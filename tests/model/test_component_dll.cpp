// The component-calculation library binding: loading, rebinding and recovering from failed loads, what
// one calculation hands the library, how its results, errors and refused results reach the component, and
// threads that calculate at once.
#include "model/flumo_component_dll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "definitions/flumo_def.h"
#include "items/flumo_change_journal.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "support/exception_text.h"
#include "support/standin_component.h"

using namespace flumo_test;

namespace {

flumo_def& sample_def()
{
    // One definitions object, shared by every test in the file and built on first use from the
    // installation folder.
    static flumo_def def(installation());
    return def;
}

flumo_component make_component(flumo_def& def, const std::string& key, const std::string& name)
{
    // The component is copied from the definitions' prototype; key 1 and the given name make it
    // identifiable.
    flumo_component component = def.get_component_prototype(key);
    component.set_comp_key(1);
    component.set_name(name);
    return component;
}

flumo_component make_component(const std::string& key, const std::string& name = "P1")
{
    return make_component(sample_def(), key, name);
}

// Density, gravitational acceleration, 0, time step, 0, 0, 0, bulk modulus, transient mode.
std::vector<float> globals(float time_step = 0.01f, float transient_mode = 0.0f)
{
    // The transient mode is last, at index 8; only the time step and the mode vary between tests.
    return {1000.0f, 9.81f, 0.0f, time_step, 0.0f, 0.0f, 0.0f, 2.1e9f, transient_mode};
}

// A circular pipe of 1000 m, 0.5 m across with a 10 mm wall, whose wave speed is calculated.
flumo_component sample_pipe()
{
    flumo_component pipe = make_component("PIPE");
    pipe.get_property("Length").set_scalar(1000.0f);
    pipe.get_property("Inner diameter").set_scalar(0.5f);
    pipe.get_property("Wall thickness").set_scalar(0.01f);
    return pipe;
}

// Asking for the installation folder rebinds the library there if a test left it bound elsewhere.
flumo_component_dll& binding() { return flumo_component_dll::get_instance(installation()); }

TEST(ComponentDll, FailedLoadsLeaveNothingBoundAndTheNextRequestLoadsAgain)
{
    // Each variant folder causes one failed load with its own message. A missing file throws
    // invalid_argument and the others throw runtime_error, so each is caught by its type.
    const struct {
        const char* variant;
        std::string message;
    } cases[] = {
        {"missing", "File " + component_variant_dir("missing") + "/Component.dll does not exist."},
        {"32bit", "The Component.dll is not a 64 bit dll."},
        {"corrupt", "Could not load Component.dll or it's dependencies."},
        {"missing_entry", "could not locate the function."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        flumo_component_dll& bound = binding();
        const std::string text = std::string(c.variant) == "missing"
                                     ? message_of<std::invalid_argument>(
                                           [&] { flumo_component_dll::get_instance(component_variant_dir(c.variant)); })
                                     : message_of<std::runtime_error>(
                                           [&] { flumo_component_dll::get_instance(component_variant_dir(c.variant)); });
        EXPECT_EQ(text, c.message);
        // A failed load clears the binding's directory and leaves neither the library it held nor
        // the one it tried loaded.
        EXPECT_EQ(bound.get_directory(), "");
        EXPECT_FALSE(is_loaded(component_library_path()));
        EXPECT_FALSE(is_loaded(component_variant_path("missing_entry")));
        // The binding is the same object, now without a library, so it cannot calculate ...
        flumo_component pipe = sample_pipe();
        // With no library bound, calling through the empty function throws bad_function_call.
        EXPECT_THROW(bound.calc_hcs(pipe, globals()), std::bad_function_call);
        // ... until the next request loads one.
        EXPECT_EQ(&binding(), &bound);
        // Asking for the installation folder loads it again, and the pipe is calculated to 85
        // elements as in the other tests.
        binding().calc_hcs(pipe, globals());
        EXPECT_EQ(pipe.get_num_elements(), 85);
    }
}

TEST(ComponentDll, TheSameDirectoryKeepsTheLibraryAnyOtherTextRebinds)
{
    flumo_component_dll& first = binding();
    EXPECT_EQ(first.get_directory(), installation());
    EXPECT_EQ(&binding(), &first);
    EXPECT_TRUE(is_loaded(component_library_path()));

    // Binding another folder unloads the installation's library and loads the copy's.
    flumo_component_dll::get_instance(component_variant_dir("copy"));
    EXPECT_FALSE(is_loaded(component_library_path()));
    EXPECT_TRUE(is_loaded(component_variant_path("copy")));

    // The same folder under a text without its trailing separator is another directory.
    std::string bare = component_variant_dir("copy");
    bare.pop_back();
    // The folder text without its separator differs from the bound one, so the library is rebound.
    // The object stays the same, it keeps the new text, and the copy's library is loaded again.
    flumo_component_dll& again = flumo_component_dll::get_instance(bare);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.get_directory(), bare);
    EXPECT_TRUE(is_loaded(component_variant_path("copy")));
}

TEST(ComponentDll, APipeIsCalculatedFromItsInputNodesAndGlobalValues)
{
    flumo_component pipe = sample_pipe();
    flumo_node node = sample_def().get_node_prototype("HNODE");
    node.get_property("Elevation").set_scalar(12.5f);
    // The node is joined at connection point 1. Its elevation 12.5 appears as the first height in
    // the journal, and the unconnected second point shows as -999.
    pipe.connect(node, 1);
    binding().calc_hcs(pipe, globals());

    // a = sqrt(K / rho / (1 + K D / (E e))) = sqrt(2.1e6 / 1.5); n = ceil(L / (a dt)).
    EXPECT_NEAR(pipe.get_property("Wave speed").get_scalar_float(), 1183.216f, 1e-2f);
    // With L of 1000, a of 1183.216 and dt of 0.01, L / (a dt) is 84.5, which rounds up to 85.
    EXPECT_EQ(pipe.get_property("Pipe element count").get_scalar_float(), 85.0f);
    EXPECT_EQ(pipe.get_num_elements(), 85);
    // The flow area is pi D squared over 4, which for D of 0.5 gives 0.19635.
    EXPECT_NEAR(pipe.get_property("Flow area").get_scalar_float(), 0.19635f, 1e-5f);
    EXPECT_FALSE(pipe.has_hcs_error());
    // take_component_journal returns what the library recorded for each call: the mode, key,
    // counts of inputs, globals and calculated values, and the points and lengths handed over.
    EXPECT_EQ(take_component_journal(),
              std::vector<std::string>{"calc_hcs_c mode=E key=PIPE inputs=22 globals=9 calculated=3 results=set "
                                       "points=2 heights=12.5,-999 lengths=1,5 columns= second="});
}

TEST(ComponentDll, TheModeIsTransientOnlyForATransientModeOfExactlyOne)
{
    const struct {
        float transient_mode;
        char mode;
    } cases[] = {{1.0f, 'T'}, {0.0f, 'E'}, {2.0f, 'E'}, {0.999f, 'E'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transient_mode);
        flumo_component pipe = sample_pipe();
        binding().calc_hcs(pipe, globals(0.01f, c.transient_mode));
        const std::vector<std::string> journal = take_component_journal();
        ASSERT_EQ(journal.size(), 1u);
        // The first 18 characters cover "calc_hcs_c mode=", the mode letter and the space after
        // it.
        EXPECT_EQ(journal[0].substr(0, 18), std::string("calc_hcs_c mode=") + c.mode + " ");
    }
}

TEST(ComponentDll, ComponentsWithoutCalculatedValuesOrPointsAreStillCalculated)
{
    // The supplier has no calculated properties, so its journal line shows results=null, yet the
    // call is still made.
    flumo_component supplier = make_component("SUPPLIER", "S1");
    binding().calc_hcs(supplier, globals());
    // These definitions give the valve no connection points, so its journal line shows points=0
    // and no heights.
    flumo_def unconnectable(variant("no_connection_points"));
    flumo_component valve = make_component(unconnectable, "VALVE", "V1");
    valve.get_property("Nominal diameter").set_scalar(0.2f);
    binding().calc_hcs(valve, globals());
    // For a nominal diameter of 0.2, pi times 0.2 squared over 4 is 0.0314159.
    EXPECT_NEAR(valve.get_property("Flow area").get_scalar_float(), 0.0314159f, 1e-6f);
    EXPECT_EQ(take_component_journal(),
              (std::vector<std::string>{"calc_hcs_c mode=E key=SUPPLIER inputs=3 globals=9 calculated=0 "
                                        "results=null points=1 heights=-999 lengths=1,9 columns= second=",
                                        "calc_hcs_c mode=E key=VALVE inputs=5 globals=9 calculated=1 "
                                        "results=set points=0 heights= lengths=1,6 columns= second="}));
}

TEST(ComponentDll, TablesAreEvenedOutBeforeTheLibraryReadsThem)
{
    flumo_component pipe = sample_pipe();
    // With xyz geometry, the length comes from the profile rather than the Length property.
    pipe.get_property("Geometry input").set_scalar(std::string("xyz"));
    flumo_table& profile = pipe.get_property("Profile").get_table();
    profile.set_float_column("X-abs", {0.0f, 3.0f, 3.0f});
    profile.set_float_column("Y-abs", {0.0f, 4.0f, 4.0f});
    profile.set_float_column("Z-abs", {0.0f, 0.0f});
    flumo_property& length = pipe.get_property("Length");
    length.set_modified(false);
    binding().calc_hcs(pipe, globals());
    // Z-abs was padded with 0, so the second segment is flat and 0 long.
    EXPECT_EQ(profile.get_float_column("Z-abs"), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // The segments run from (0,0,0) to (3,4,0) and from there to (3,4,0) again, so the total is 5
    // plus 0.
    EXPECT_EQ(length.get_scalar_float(), 5.0f);
    // Deriving the length does not mark the property as modified.
    EXPECT_FALSE(length.is_modified());
    // 5 / (1183.216 × 0.01) is about 0.42, which rounds up to 1 element.
    EXPECT_EQ(pipe.get_num_elements(), 1);

    flumo_component pump = make_component("PUMP", "PU1");
    flumo_table& curves = pump.get_property("QHE_table").get_table();
    curves.set_float_column("Discharge", {0.0f, 0.1f, 0.2f, 0.3f});
    // Head and Efficiency are one value shorter than Discharge and get padded to 4.
    curves.set_float_column("Head", {60.0f, 55.0f, 45.0f});
    curves.set_float_column("Efficiency", {0.0f, 0.7f, 0.8f});
    binding().calc_hcs(pump, globals());
    // Both rated values are those of the third row, where the efficiency is highest at 0.8.
    EXPECT_EQ(pump.get_property("Rated discharge").get_scalar_float(), 0.2f);
    EXPECT_EQ(pump.get_property("Rated head").get_scalar_float(), 45.0f);
    const std::vector<std::string> journal = take_component_journal();
    ASSERT_EQ(journal.size(), 2u);
    // Every column, the empty ones too, reached the longest one's length.
    EXPECT_EQ(journal[0].substr(journal[0].find(" columns=")), " columns=2:3,3:3,4:3,5:3,6:3,7:3,8:3,9:3,10:3 second=");
    EXPECT_EQ(journal[1].substr(journal[1].find(" columns=")), " columns=0:4,1:4,2:4,3:4 second=");
}

TEST(ComponentDll, ACalculationEntersTheComponentInTheJournalOnlyWhereItChangesWhatTheComponentHolds)
{
    const struct {
        const char* name;
        std::function<flumo_component()> make;
        bool first_changes;     // the first calculation stores what the component did not hold
        bool time_step_changes; // as does one with a time step of 20 ms instead of 10
    } rows[] = {
        {"a supplier, which has nothing calculated", [] { return make_component("SUPPLIER", "S1"); }, false, false},
        {"a pipe", sample_pipe, true, true},
        {"a pipe whose profile gives a length of 5 m, 1 element at either time step",
         [] {
             flumo_component pipe = sample_pipe();
             pipe.get_property("Geometry input").set_scalar(std::string("xyz"));
             flumo_table& profile = pipe.get_property("Profile").get_table();
             profile.set_float_column("X-abs", {0.0f, 3.0f});
             profile.set_float_column("Y-abs", {0.0f, 4.0f});
             profile.set_float_column("Z-abs", {0.0f});
             return pipe;
         },
         true, false},
        {"a pump and its curve",
         [] {
             flumo_component pump = make_component("PUMP", "PU1");
             flumo_table& curves = pump.get_property("QHE_table").get_table();
             curves.set_float_column("Discharge", {0.0f, 0.1f});
             curves.set_float_column("Head", {60.0f, 55.0f});
             curves.set_float_column("Efficiency", {0.0f, 0.7f});
             return pump;
         },
         true, false},
        {"a pipe whose calculation fails, storing what it could",
         [] {
             flumo_component pipe = make_component("PIPE");
             pipe.get_property("Length").set_scalar(100.0f);
             return pipe;
         },
         true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh journal, and the component is registered in it under its key so
        // that changes it records go there.
        flumo_change_journal journal;
        flumo_component component = row.make();
        component.mark_held_by(journal, component.get_key_as_string());
        // The journal is cleared so that the registration itself is not counted.
        journal.start_afresh();
        binding().calc_hcs(component, globals());
        EXPECT_EQ(journal.entries().size(), row.first_changes ? 1u : 0u);
        journal.start_afresh();
        // Repeating the same calculation stores equal values, so nothing new is entered.
        binding().calc_hcs(component, globals());
        EXPECT_TRUE(journal.entries().empty()) << "a calculation that changed nothing entered the component";
        // At 20 ms, the 1000 m pipe drops from 85 to 43 elements and the failing 100 m pipe from 7
        // to 4. The 5 m profile stays at 1 element, and the pump and supplier are unaffected.
        binding().calc_hcs(component, globals(0.02f));
        EXPECT_EQ(journal.entries().size(), row.time_step_changes ? 1u : 0u);
    }
    // The library's record is discarded so later tests read only their own calls.
    take_component_journal();
}

TEST(ComponentDll, ALibraryErrorIsStoredWithTheResultsItCouldCalculate)
{
    flumo_component pipe = make_component("PIPE");
    pipe.get_property("Length").set_scalar(100.0f);
    binding().calc_hcs(pipe, globals());
    // Without a diameter, the wave speed is sqrt(2.1e9 / 1000), about 1449.138, and 100 / 14.49
    // rounds up to 7 elements.
    EXPECT_EQ(pipe.get_hcs_error(), "Inner diameter of pipe not given");
    EXPECT_NEAR(pipe.get_property("Wave speed").get_scalar_float(), 1449.138f, 1e-2f);
    EXPECT_EQ(pipe.get_num_elements(), 7);
    // A later calculation that succeeds does not clear the text.
    pipe.get_property("Inner diameter").set_scalar(0.5f);
    binding().calc_hcs(pipe, globals());
    EXPECT_EQ(pipe.get_hcs_error(), "Inner diameter of pipe not given");
    EXPECT_NEAR(pipe.get_property("Flow area").get_scalar_float(), 0.19635f, 1e-5f);

    // A pipe without length: the length the library did not derive stays unset.
    flumo_component unmeasured = make_component("PIPE", "P2");
    unmeasured.get_property("Inner diameter").set_scalar(0.5f);
    binding().calc_hcs(unmeasured, globals());
    EXPECT_EQ(unmeasured.get_hcs_error(), "Length of pipe not given");
    // The length property is left without a specification.
    EXPECT_FALSE(unmeasured.get_property("Length").get_spec_status());
}

TEST(ComponentDll, ElementCountsNoPipeCanHaveAreReportedAndNothingIsStored)
{
    const struct {
        float length, wave_speed, time_step;
        const char* error;
    } cases[] = {
        {500.0f, 0.0f, 0.01f, "P P1 cannot have inf elements: a pipe has 0 to 100000"},
        {1.0e6f, 1000.0f, 0.001f, "P P1 cannot have 1000000 elements: a pipe has 0 to 100000"},
    };
    // With a wave speed of 0 the count is L / 0, which is inf. With 1e6 m, 1000 m/s and 1 ms it is
    // 1e6. Both lie outside 0 to 100000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        flumo_component pipe = sample_pipe();
        // A first good calculation sets 85 elements and the wave speed, and the refused
        // calculation must leave them as they are.
        binding().calc_hcs(pipe, globals());
        ASSERT_EQ(pipe.get_num_elements(), 85);
        // Specified mode makes the given wave speed replace the calculated one.
        pipe.get_property("Wave speed mode").set_scalar(std::string("Specified"));
        pipe.get_property("Specified wave speed").set_scalar(c.wave_speed);
        pipe.get_property("Length").set_scalar(c.length);
        binding().calc_hcs(pipe, globals(c.time_step));
        EXPECT_EQ(pipe.get_hcs_error(), c.error);
        EXPECT_EQ(pipe.get_num_elements(), 85);
        EXPECT_EQ(pipe.get_property("Pipe element count").get_scalar_float(), 85.0f);
        EXPECT_NEAR(pipe.get_property("Wave speed").get_scalar_float(), 1183.216f, 1e-2f);
    }
}

TEST(ComponentDll, ThreadsCalculatingAtOnceEachGetTheirOwnResultsAndErrors)
{
    // Each thread calculates components of its own again and again through the binding: a pipe whose length
    // is the thread's, and two the library refuses with texts of their own. The components are made first,
    // and what each shows after a calculation done alone is what it must show every time.
    constexpr int threads = 4;
    constexpr int repeats = 150;
    // Each thread gets a pipe of 1000 (t + 1) m, a pipe without a diameter, and a valve without a
    // nominal diameter.
    std::vector<std::vector<flumo_component>> owned(threads);
    for (int t = 0; t < threads; ++t) {
        flumo_component pipe = sample_pipe();
        pipe.get_property("Length").set_scalar(1000.0f * static_cast<float>(t + 1));
        flumo_component no_diameter = make_component("PIPE", "P2");
        no_diameter.get_property("Length").set_scalar(100.0f);
        owned[t] = {pipe, no_diameter, make_component("VALVE", "V3")};
    }
    const auto shown = [](const flumo_component& c) {
        // The visible outcome of a calculation: the element count followed by the error text.
        return std::to_string(c.get_num_elements()) + " " + c.get_hcs_error();
    };
    std::vector<std::vector<std::string>> alone(threads);
    for (int t = 0; t < threads; ++t)
        for (flumo_component component : owned[t]) {
            binding().calc_hcs(component, globals());
            alone[t].push_back(shown(component));
        }
    // Thread 1's pipe is 2000 m long: 2000 / 11.832 is 169.03, which rounds up to 170.
    EXPECT_EQ(alone[1], (std::vector<std::string>{"170 ", "7 Inner diameter of pipe not given",
                                                  "0 Nominal diameter of valve not given"}));

    std::vector<std::vector<std::string>> wrong(threads); // what a calculation showed otherwise, the first few
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int r = 0; r < repeats; ++r)
                for (std::size_t i = 0; i < owned[t].size(); ++i) {
                    // A copy is made per calculation, so each run starts from the same unmodified
                    // input as the run done alone.
                    flumo_component component = owned[t][i];
                    binding().calc_hcs(component, globals());
                    // Only the first three mismatches are kept. Each thread writes only its own
                    // vector, so no lock is needed.
                    if (shown(component) != alone[t][i] && wrong[t].size() < 3)
                        wrong[t].push_back(shown(component));
                }
        });
    for (std::thread& thread : running)
        thread.join();
    // The results are checked only after every thread has joined.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(wrong[t], std::vector<std::string>{}) << "thread " << t;
}

TEST(ComponentDll, ResultsReachEveryCalculatedIndexEvenBeyondTheirCount)
{
    // "Wave speed" given twice: three calculated properties, the wave speed at index 3.
    flumo_def repeated(variant("calculated_row_repeated"));
    flumo_component pipe = make_component(repeated, "PIPE", "P1");
    // The repeated row gives three calculated properties, yet the wave speed sits at index 3, one
    // past their count.
    ASSERT_EQ(pipe.get_number_hsc(), 3);
    ASSERT_EQ(pipe.get_property("Wave speed").get_index(), 3);
    pipe.get_property("Length").set_scalar(1000.0f);
    pipe.get_property("Inner diameter").set_scalar(0.5f);
    pipe.get_property("Wall thickness").set_scalar(0.01f);
    binding().calc_hcs(pipe, globals());
    EXPECT_FALSE(pipe.has_hcs_error());
    EXPECT_EQ(pipe.get_num_elements(), 85);
    // The library knows the wave speed at its own index 0; index 3 stayed as the buffer started.
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 0.0f);
}

} // namespace
