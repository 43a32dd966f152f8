// Lookups by name, key and keyword, the types a case can be given, and the connectivity and input checks.
#include "definitions/flumo_def.h"
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;
namespace fs = std::filesystem;

// Each test gets a fresh model opened on "a.hxi" in the base fixture's case directory, with
// helpers that put numbered, named items straight into it.
class Lookups : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        // Held by pointer so it can be built here, after the base fixture's own setup has run.
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    flumo_component& component(const std::string& type_key, int number, const std::string& name)
    {
        return flumo_test::place_component(*model, type_key, number, name);
    }
    flumo_node& node(const std::string& type_key, int number, const std::string& name)
    {
        return flumo_test::place_node(*model, type_key, number, name);
    }
    // A signal line is entered by hand into both of the model's maps: the store under its key
    // string, and the name index under its complete name.
    flumo_sig_line& line(int number, const std::string& name)
    {
        flumo_sig_line item(number, name);
        flumo_sig_line& added = access::sig_lines(*model).emplace(item.get_key_as_string(), item).first->second;
        // The index must point at the element the emplace returned, not at the local item, which
        // ends when this helper returns.
        access::sig_line_names(*model)[added.get_complete_name_spec()] = &added;
        return added;
    }

    std::unique_ptr<flumo_model> model;
};

TEST_F(Lookups, ItemsByCompleteName)
{
    flumo_component& pipe = component("PIPE", 1, "P1");
    flumo_component& controller = component("PIDCTRL", 2, "C2");
    flumo_node& junction = node("HNODE", 3, "N3");
    flumo_sig_line& signal = line(4, "S4");

    EXPECT_EQ(&model->get_component(pipe.get_complete_name_spec()), &pipe);
    EXPECT_EQ(&model->get_component(controller.get_complete_name_spec()), &controller);
    EXPECT_EQ(&model->get_node(junction.get_complete_name_spec()), &junction);
    EXPECT_EQ(&model->get_signal_line("Signal S4"), &signal);
    EXPECT_TRUE(model->node_exists(junction.get_complete_name_spec()));
    EXPECT_TRUE(model->node_exists(flumo_node(junction)));
    EXPECT_TRUE(model->sig_line_exists("Signal S4"));
    EXPECT_TRUE(model->sig_line_exists(signal));
    // A line with the same name but another number, 5, is not found, so the check by item looks at
    // more than the name.
    EXPECT_FALSE(model->sig_line_exists(flumo_sig_line(5, "S4")));

    // A physical component missing from its index is still found by the search; a node is not.
    const std::string pipe_name = pipe.get_complete_name_spec();
    // Once the name index is emptied, the component lookup still finds the pipe by another way,
    // while the node lookup throws.
    access::phys_comp_names(*model).clear();
    EXPECT_EQ(&model->get_component(pipe_name), &pipe);
    const std::string node_name = junction.get_complete_name_spec();
    access::node_names(*model).clear();
    // The expected text joins the name directly to "does not exist", as the rows below also
    // expect.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_node(node_name); }),
              node_name + "does not exist in FlumoModel object");
}

TEST_F(Lookups, FailuresNameWhatWasAskedFor)
{
    struct row {
        std::function<void()> call;
        std::string message;
    };
    // Each row pairs a lookup that must fail with the exact text of the std::invalid_argument it
    // throws.
    const row rows[] = {
        {[&] { model->get_component("P1"); }, "P1does not exist in FlumoModel object"},
        {[&] { model->get_node("N1"); }, "N1does not exist in FlumoModel object"},
        {[&] { model->get_signal_line("Signal S1"); }, "Signal S1 not found"},
        {[&] { model->get_property("X"); }, "X does not exist in FlumoModel object"},
        {[&] { model->get_diagram_line("L0000001"); }, "No line with key: L0000001 exists in model"},
    };
    for (const row& r : rows)
        EXPECT_EQ(message_of<std::invalid_argument>(r.call), r.message);
}

TEST_F(Lookups, PropertiesGlobalVariablesBeforeModes)
{
    EXPECT_TRUE(model->has_property("Time step"));
    EXPECT_TRUE(model->has_property("Transient mode"));
    // Property names match only with the same case, so "time step" is not found.
    EXPECT_FALSE(model->has_property("time step"));
    // A name held by both maps gives the global variable.
    access::global_variables(*model).emplace("Transient mode", flumo_property());
    // A default-built property describes itself as "not available", so this text shows the global
    // variable was chosen over the mode.
    EXPECT_EQ(model->get_property("Transient mode").get_description(), "not available");
}

TEST_F(Lookups, KeywordQueriesListWhatEachPromises)
{
    flumo_component& pipe = component("PIPE", 1, "P1");
    flumo_component& controller = component("PIDCTRL", 2, "C2");
    flumo_node& junction = node("HNODE", 3, "N3");
    flumo_sig_line& signal = line(4, "S4");
    controller.add_keyword("main");
    junction.add_keyword("main");
    signal.add_keyword("main");
    // The pipe gets "Main" with a capital, so keyword matches are told apart by case.
    pipe.add_keyword("Main");

    // Only the controller matches "main": the pipe's keyword differs in case, and the node and
    // line are listed by their own queries.
    EXPECT_EQ(model->get_components_with_keyword("main"), std::vector<flumo_component*>{&controller});
    // Names of physical components only: the control component is not named.
    EXPECT_TRUE(model->get_components_name_with_keyword("main").empty());
    EXPECT_EQ(model->get_components_name_with_keyword("Main"),
              std::vector<std::string>{pipe.get_complete_name_spec()});
    // An empty keyword matches no component.
    EXPECT_TRUE(model->get_components_with_keyword("").empty());
    EXPECT_EQ(model->get_nodes_with_keyword("main"), std::vector<flumo_node*>{&junction});
    EXPECT_EQ(model->get_node_names_with_keyword("main"), std::vector<std::string>{junction.get_complete_name_spec()});
    EXPECT_EQ(model->get_signal_lines_with_keyword("main"), std::vector<flumo_sig_line*>{&signal});
    EXPECT_EQ(model->get_signal_line_names_with_keyword("main"), std::vector<std::string>{"Signal S4"});
}

TEST_F(Lookups, TypesThatCanBeAddedComeFromTheDefinitions)
{
    flumo_def& definitions = access::definitions(*model);
    // Each list must equal the definitions' list element by element, so their order counts as
    // well.
    EXPECT_EQ(model->get_possible_phys_comp_type(), definitions.list_phys_comp_types());
    EXPECT_EQ(model->get_possible_ctrl_comp_type(), definitions.list_ctrl_comp_types());
    EXPECT_EQ(model->get_possible_node_type(), definitions.list_node_types());
    EXPECT_FALSE(model->get_possible_node_type().empty());
}

TEST_F(Lookups, DefaultNodeTypeFollowsTheCoreQuantity)
{
    flumo_component& pipe = component("PIPE", 1, "P1");
    flumo_component& heat = component("HEATEXCH", 2, "X2");
    flumo_component& sensor = component("SENSOR", 3, "SEN3");
    // Connect points are numbered from 1; the pipe's point 1 gives a hydraulic node, the heat
    // exchanger's point 2 a heat node.
    EXPECT_EQ(model->get_default_node_type(pipe, 1), "Hydraulic node");
    EXPECT_EQ(model->get_default_node_type(heat, 2), "Heat node");
    EXPECT_EQ(model->get_default_node_type(component("GASPIPE", 4, "G4"), 1), "Gas node");
    EXPECT_EQ(model->get_default_node_type(component("ZPIPE", 5, "Z5"), 2), "Zazuzor node");
    // A sensor's point joins a signal line rather than a node.
    EXPECT_EQ(model->get_default_node_type(sensor, 1), "Signal line");
    // Point 5 lies beyond the pipe's points and is refused.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_default_node_type(pipe, 5); }),
              "Connectpoint number out of range");
}

TEST_F(Lookups, ConnectivityAndInputChecksLeaveDisusedItemsOut)
{
    flumo_node& loose = node("HNODE", 1, "N1");
    flumo_node& unused = node("HNODE", 2, "N2");
    unused.set_disused(true);
    flumo_component& pipe = component("PIPE", 3, "P3");
    flumo_component& spare = component("PIPE", 4, "P4");
    spare.set_disused(true);

    // Each enabled item with open points is listed with those points: the loose node with 0, the
    // pipe with its ends 1 and 2; the disused node and pipe are left out, giving two entries.
    const auto connectivity = model->validate_connectivity();
    EXPECT_EQ(connectivity.at(loose.get_complete_name_spec()), std::vector<int>{0});
    EXPECT_EQ(connectivity.at(pipe.get_complete_name_spec()), (std::vector<int>{1, 2}));
    EXPECT_EQ(connectivity.size(), 2u);

    // The input check lists each enabled item's missing properties; a new pipe lacks "Length", and
    // disused items get no entry.
    const auto input = model->validate_model_input();
    EXPECT_TRUE(input.count(pipe.get_complete_name_spec()));
    EXPECT_FALSE(input.count(spare.get_complete_name_spec()));
    EXPECT_FALSE(input.count(unused.get_complete_name_spec()));
    const std::vector<std::string>& missing = input.at(pipe.get_complete_name_spec());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Length"), missing.end());
}

TEST_F(Lookups, MissingInputIsAskedForOnlyInTheViewsThatShowIt)
{
    flumo_component& gas = component("GASPIPE", 1, "G1");
    gas.get_property("Length").set_scalar(10.0f);
    gas.get_property("Inner diameter").set_scalar(0.5f);
    // Runs the check again on each call and returns an empty list when the gas pipe has no entry.
    const auto missing = [&] {
        const auto input = model->validate_model_input();
        const auto found = input.find(gas.get_complete_name_spec());
        return found == input.end() ? std::vector<std::string>{} : found->second;
    };
    EXPECT_TRUE(missing().empty());
    // A system characteristic of 1 makes "Wall temperature" required; after it goes back to 0,
    // turning cavitation on asks for "Leak coefficient" instead.
    model->get_property("System characteristic").set_scalar(1.0f);
    EXPECT_EQ(missing(), std::vector<std::string>{"Wall temperature"});
    model->get_property("System characteristic").set_scalar(0.0f);
    model->switch_cavitation(true);
    EXPECT_EQ(missing(), std::vector<std::string>{"Leak coefficient"});
}

} // namespace
