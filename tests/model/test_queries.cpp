// The lists of items, pipes, general properties and keywords, and the connectivity report.
#include "model/case_fixture.h"
#include "model/flumo_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using flumo_test::installation;
using access = flumo_model_testing;

class Queries : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    template <typename Item>
    static std::vector<std::string> names_of(const std::vector<Item*>& items)
    {
        std::vector<std::string> names;
        for (const Item* item : items)
            names.push_back(item->get_complete_name_spec());
        return names;
    }

    std::unique_ptr<flumo_model> model;
};

TEST_F(Queries, AnEmptyModelListsNothing)
{
    EXPECT_TRUE(model->get_all_components().empty());
    EXPECT_TRUE(model->get_all_components_str().empty());
    EXPECT_TRUE(model->get_all_nodes().empty());
    EXPECT_TRUE(model->get_all_signal_lines_str().empty());
    EXPECT_TRUE(model->get_all_pipes().empty());
    EXPECT_TRUE(model->get_all_keywords().empty());
    EXPECT_TRUE(model->validate_connectivity().empty());
}

TEST_F(Queries, ItemListsHoldEveryItemOnceWithNamesInTheSameOrder)
{
    flumo_component& pid = model->add_component("PID controller", {0, 0});
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_component& slurry = model->add_component("Slurry pipe", {0, 0});
    flumo_component& pump = model->add_component("Pump", {0, 0});
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    flumo_node& heat = model->add_node("Heat node", {0, 0});
    flumo_sig_line& signal = access::add_sigline(*model, "analog", {0, 0});

    const std::vector<flumo_component*> components = model->get_all_components();
    ASSERT_EQ(components.size(), 4u);
    // Physical components come first, the control component last.
    EXPECT_EQ(components.back(), &pid);
    EXPECT_EQ(model->get_all_components_str(), names_of(components));
    EXPECT_EQ(model->get_all_components_str().back(), pid.get_complete_name_spec());
    for (flumo_component* component : {&pipe, &slurry, &pump})
        EXPECT_EQ(std::count(components.begin(), components.end(), component), 1);

    const std::vector<flumo_component*> pipes = model->get_all_pipes();
    EXPECT_EQ(pipes.size(), 2u);
    EXPECT_EQ(std::count(pipes.begin(), pipes.end(), &pump), 0);

    const std::vector<flumo_node*> nodes = model->get_all_nodes();
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), &node), 1);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), &heat), 1);
    EXPECT_EQ(model->get_all_nodes_str(), names_of(nodes));
    EXPECT_EQ(model->get_all_signal_lines(), std::vector<flumo_sig_line*>{&signal});
    EXPECT_EQ(model->get_all_signal_lines_str(), std::vector<std::string>{"Signal S7"});
}

TEST_F(Queries, PropertiesAreTheGlobalVariablesThenTheModesAndOptions)
{
    const std::vector<flumo_property*> properties = model->get_all_properties();
    const std::vector<std::string> names = model->get_all_properties_string();
    const std::size_t globals = access::global_variables(*model).size();
    ASSERT_EQ(properties.size(), globals + access::modes_and_options(*model).size());
    ASSERT_EQ(names.size(), properties.size());
    EXPECT_GT(globals, 0u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        auto& map = i < globals ? access::global_variables(*model) : access::modes_and_options(*model);
        EXPECT_EQ(&map.at(names[i]), properties[i]);
    }
}

TEST_F(Queries, KeywordsOfAllItemsSortedAndOnce)
{
    model->add_component("Pump", {0, 0}).add_keyword("pump");
    model->add_component("Sensor", {0, 0}).add_keyword("pump");
    model->add_node("Hydraulic node", {0, 0}).add_keyword("Pump");
    flumo_sig_line& signal = access::add_sigline(*model, "analog", {0, 0});
    signal.add_keyword("zone b");
    signal.add_keyword("Zone a");
    EXPECT_EQ(model->get_all_keywords(), (std::vector<std::string>{"Pump", "Zone a", "pump", "zone b"}));
}

TEST_F(Queries, ConnectivityNamesOpenPointsAndLoneNodes)
{
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_node& joined = model->add_node("Hydraulic node", {0, 0});
    flumo_node& lone = model->add_node("Hydraulic node", {0, 0});
    pipe.connect(joined, 1);
    joined.connect(pipe);
    const auto report = model->validate_connectivity();
    EXPECT_EQ(report.size(), 2u);
    EXPECT_EQ(report.at(pipe.get_complete_name_spec()), std::vector<int>{2});
    EXPECT_EQ(report.at(lone.get_complete_name_spec()), std::vector<int>{0});
}

} // namespace
