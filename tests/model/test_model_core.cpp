// The model's construction, closing and destruction, its physical-component map, keys and names.
#include "definitions/flumo_def.h"
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "support/exception_text.h"
#include "support/held_child.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <unistd.h>

namespace {

using flumo_test::CaseTest;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::place_component;
using flumo_test::place_node;
using access = flumo_model_testing;
namespace fs = std::filesystem;

using ModelCore = CaseTest;

TEST_F(ModelCore, ProgramDirectoryIsJoinedWithTheDefinitionsFileAsGiven)
{
    std::string dir = installation();
    // The directory and the definitions file name are joined by plain concatenation, so removing
    // the last character changes the path that is looked up, and the message shows that joined
    // path.
    dir.pop_back();
    EXPECT_EQ(message_of<std::invalid_argument>([&] { flumo_model(path("a.hxi"), dir); }),
              "Not a valid Flumo bin directory,  flumodef.dat not found:" + dir + "Flumodef.dat");
    // A failed construction leaves no case file behind.
    EXPECT_FALSE(fs::exists(path("a.hxi")));

    flumo_model model(path("a.hxi"), installation());
    EXPECT_EQ(model.get_flumobin(), installation());
    EXPECT_EQ(model.get_case_path(), path("a.hxi"));
    EXPECT_EQ(model.get_model_version(), "4.7.3.1212");
}

TEST_F(ModelCore, AMissingCaseIsMadeFromTheTemplate)
{
    flumo_model model(path("new.hxi"), installation());
    EXPECT_TRUE(fs::exists(path("new.hxi")));
    EXPECT_TRUE(access::loaded(model));
    EXPECT_TRUE(access::new_case(model));
    EXPECT_TRUE(access::case_file(model).is_open());
    EXPECT_FALSE(access::output_file(model).is_open());
    // The output file is not opened yet, but its name is already the case path with the extension
    // replaced.
    EXPECT_EQ(access::output_file(model).get_filename(), path("new.hxo"));
    // A case made from the template starts with a key counter of 0, the template's density of
    // 1000, and no modification.
    EXPECT_EQ(access::key_counter(model), 0);
    EXPECT_EQ(model.get_property("Density").get_scalar_float(), 1000.0f);
    EXPECT_FALSE(model.is_modified());
}

TEST_F(ModelCore, SubscriptNeverInsertsAComponent)
{
    flumo_model model(path("a.hxi"), installation());
    // Indexing with a key that is not there throws instead of inserting, so the map stays empty.
    EXPECT_EQ(message_of<std::runtime_error>([&] { model["H0000001"]; }),
              "Invalid call to default constructor of flumo_component");
    EXPECT_EQ(model.begin(), model.end());
    EXPECT_EQ(model.find("H0000001"), model.end());

    flumo_component& pipe = place_component(model, "PIPE", 7, "P7");
    // A component placed with number 7 gets the key "H0000007": the letter H and seven zero-padded
    // digits.
    EXPECT_EQ(&model["H0000007"], &pipe);
    EXPECT_EQ(&model.find("H0000007")->second, &pipe);
}

TEST_F(ModelCore, CloseIsHarmlessTwiceAndASaveAfterItReopens)
{
    flumo_model model(path("a.hxi"), installation());
    model.close();
    // A second close changes nothing; the save below opens the case file again and writes the
    // density.
    model.close();
    EXPECT_FALSE(access::case_file(model).is_open());
    model.get_property("Density").set_scalar(998.0f);
    model.save_model_input();
    flumo_model reopened(path("a.hxi"), installation());
    EXPECT_EQ(reopened.get_property("Density").get_scalar_float(), 998.0f);
}

TEST_F(ModelCore, CloseClearsThePropertiesPointersIntoTheOutput)
{
    flumo_model model(path("a.hxi"), installation());
    // A pipe of the model and a deleted one that a script still holds: both read the output until the
    // model lets it go.
    std::vector<flumo_property*> series;
    for (int number : {1, 2}) {
        flumo_component& pipe = place_component(model, "PIPE", number, "P" + std::to_string(number));
        // For each pipe, take the first property that has a series but no elements yet.
        for (flumo_property* property : pipe.get_all_properties())
            if (property->has_series() && property->get_number_of_elements() == 0) {
                series.push_back(property);
                break;
            }
    }
    ASSERT_EQ(series.size(), 2u);
    // The cache is keyed by the property's hxo postfix, and both properties point into the same
    // cached vector.
    flumo_output_data& output = access::output_cache(model)[series[0]->get_hxo_postfix()];
    output.values = {{1.0f, 2.0f}};
    for (flumo_property* property : series)
        property->set_series_by_ref(&output.values[0]);
    model.delete_component(model["H0000002"]);
    // The deleted pipe's property still reads the cache until the model closes.
    EXPECT_EQ(series[1]->get_series(), (std::vector<float>{1.0f, 2.0f}));

    model.close();
    // Closing empties the cache and detaches every property that pointed into it, the deleted
    // pipe's included.
    EXPECT_TRUE(access::output_cache(model).empty());
    for (flumo_property* property : series)
        EXPECT_EQ(message_of<std::runtime_error>([&] { property->get_series(); }),
                  "Data is not loaded yet, please load data first");
}

TEST_F(ModelCore, InitializeLetsTheHeldCaseGo)
{
    flumo_model other(path("b.hxi"), installation());
    other.get_property("Density").set_scalar(870.0f);
    other.save_model_input();
    other.close();

    flumo_model model(path("a.hxi"), installation());
    flumo_component& pipe = place_component(model, "PIPE", 3, "P3");
    place_node(model, "HNODE", 4, "N4");
    // A deleted key is set here so that the switch can be shown to clear it.
    access::deleted_phys_keys(model) = {9};
    flumo_property& density = model.get_property("Density");
    density.set_scalar(1010.0f);
    model.initialize(path("b.hxi"), false);

    // What a script still holds of the first case stays readable: the component is no longer the model's,
    // the global variable shows the second case's value.
    EXPECT_EQ(pipe.get_name(), "P3");
    EXPECT_FALSE(model.component_exists(pipe));
    // The same density property object now holds the second case's value.
    EXPECT_EQ(density.get_scalar_float(), 870.0f);

    EXPECT_EQ(model.get_case_path(), path("b.hxi"));
    EXPECT_EQ(model.begin(), model.end());
    EXPECT_TRUE(access::nodes(model).empty());
    EXPECT_TRUE(access::node_names(model).empty());
    EXPECT_TRUE(access::deleted_phys_keys(model).empty());
    EXPECT_EQ(model.get_property("Density").get_scalar_float(), 870.0f);
    // The first case's file was closed, not left with a handle: it can be replaced at once.
    flumo_model replaced(path("a.hxi"), installation());
    // The first case's 1010 was never saved, so reopening it shows the template's 1000.
    EXPECT_EQ(replaced.get_property("Density").get_scalar_float(), 1000.0f);
}

TEST_F(ModelCore, CreateNewCaseReplacesTheCaseThere)
{
    {
        flumo_model model(path("a.hxi"), installation());
        model.get_property("Density").set_scalar(870.0f);
        model.save_model_input();
    }
    // Making a new case over a saved one discards it: both the model and the stored fourth density
    // float return to 1000.
    std::unique_ptr<flumo_model> fresh(create_new_flumo_case(path("a.hxi"), installation()));
    EXPECT_EQ(fresh->get_property("Density").get_scalar_float(), 1000.0f);
    EXPECT_EQ(flumo_test::stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "Fluid_density", 4)[3], 1000.0f);
}

TEST_F(ModelCore, DestructionStopsARunningSimulationThroughTheCaseFile)
{
    // It ends a moment after it is let go, so that it still runs when the model is destroyed.
    flumo_test::held_child simulator(std::chrono::milliseconds(100));
    const pid_t child = simulator.pid();
    {
        flumo_model model(path("a.hxi"), installation());
        model.close(); // a background run keeps the files closed
        // Giving the model the child's pid makes it treat a simulation as running.
        access::process(model) = flumo_process(child);
        EXPECT_TRUE(model.is_simulation_running());
        simulator.let_go();
    }
    // Destruction writes the stop flag into the case file, although the model had closed it.
    EXPECT_EQ(flumo_test::stored_ints(path("a.hxi"), "STATUS", "Unsteady_stopped", 1)[0], 1);
    // The child was waited for: it is gone, not left as a zombie.
    EXPECT_EQ(kill(child, 0), -1);
    flumo_model again(path("a.hxi"), installation());
    EXPECT_TRUE(access::case_file(again).is_open());
}

TEST_F(ModelCore, KeysSkipThoseInUseAndStopAtEightCharacters)
{
    flumo_model model(path("a.hxi"), installation());
    place_component(model, "PIPE", 42, "P42");
    // Key 42 is taken by the pipe, so counting on from 41 skips it, returns 43, and leaves the
    // counter at 43.
    access::key_counter(model) = 41;
    EXPECT_EQ(access::unique_map_key(model, access::phys_components(model), 'H'), "H0000043");
    EXPECT_EQ(access::key_counter(model), 43);

    access::key_counter(model) = 41;
    EXPECT_EQ(access::unique_key(model, {"S0000042"}, 'S'), "S0000043");
    EXPECT_EQ(access::key_counter(model), 43);
    // The counter continues from 43 even though no keys are in use now.
    EXPECT_EQ(access::unique_key(model, {}, 'S'), "S0000044");

    access::key_counter(model) = 9999998;
    EXPECT_EQ(access::unique_key(model, {}, 'N'), "N9999999");
    // 9999999 is the largest key that fits; the next one is refused, and the counter stays at the
    // last key handed out.
    EXPECT_EQ(message_of<std::runtime_error>([&] { access::unique_key(model, {}, 'N'); }),
              "Key number 10000000 does not fit the 8-character keys of the case file (largest 9999999)");
    EXPECT_EQ(access::key_counter(model), 9999999);

    // A counter that a damaged case file set to the largest integer is refused too, never wrapped.
    access::key_counter(model) = INT_MAX;
    // The message shows 2147483648, so the next number is formed without wrapping, and the counter
    // is left at INT_MAX.
    EXPECT_EQ(message_of<std::runtime_error>([&] { access::unique_map_key(model, access::nodes(model), 'N'); }),
              "Key number 2147483648 does not fit the 8-character keys of the case file (largest 9999999)");
    EXPECT_EQ(access::key_counter(model), INT_MAX);
}

TEST_F(ModelCore, NameClashesSkipOnlyControlComponentsAndLinesOfTheSameKey)
{
    flumo_model model(path("a.hxi"), installation());
    flumo_component& pipe = place_component(model, "PIPE", 1, "P1");
    flumo_component& controller = place_component(model, "PIDCTRL", 2, "C2");
    place_node(model, "HNODE", 3, "N3");
    const std::string pipe_name = pipe.get_complete_name_spec();
    const std::string controller_name = controller.get_complete_name_spec();

    // True means the name is already taken: the pipe clashes even with its own key, because only
    // control components and lines of the same key are exempt.
    EXPECT_TRUE(access::check_name(model, pipe_name, pipe.get_key_as_string()));
    EXPECT_TRUE(access::check_name(model, controller_name, "C0000009"));
    // A control component with the same key is exempt, so its own name is free for it.
    EXPECT_FALSE(access::check_name(model, controller_name, controller.get_key_as_string()));
    // A node with its own key is still counted as a clash.
    EXPECT_TRUE(access::check_name(model, access::node_names(model).begin()->first, "N0000003"));
    // A name that nobody holds is free.
    EXPECT_FALSE(access::check_name(model, "Pipe P9", "H0000009"));

    EXPECT_TRUE(model.component_exists(controller_name));
    EXPECT_TRUE(model.component_exists(pipe));
    flumo_component stranger = pipe;
    stranger.set_comp_key(8);
    // A copy of the pipe whose key is changed to 8 is not the model's component.
    EXPECT_FALSE(model.component_exists(stranger));
}

} // namespace
