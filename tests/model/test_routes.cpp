// Routes through a model: the route graph of its physical components and when it is built again, the
// shortest route between two components with the flow direction through each, and the keyword route.
#include "model/case_fixture.h"
#include "model/flumo_model.h"
#include "model/flumo_routes.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using flumo_test::message_of;
using access = flumo_model_testing;
namespace fs = std::filesystem;

// Each step as "complete name direction".
using steps = std::vector<std::string>;

class Routes : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), flumo_test::installation());
    }

    flumo_node& node(const std::string& name) { return flumo_test::place_node(*model, "HNODE", ++number, name); }

    // A component of the type, its points joined in order to the named nodes (made when new).
    flumo_component& add(const std::string& type, const std::string& name, const std::vector<std::string>& nodes,
                         float length = -1.0f)
    {
        flumo_component& component = flumo_test::place_component(*model, type, ++number, name);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::string node_name = "N " + nodes[i];
            flumo_node& joined = model->node_exists(node_name) ? model->get_node(node_name) : node(nodes[i]);
            component.connect(joined, static_cast<int>(i) + 1);
            joined.connect(component);
        }
        if (length >= 0.0f)
            component.get_property("Length").set_scalar(length);
        return component;
    }
    flumo_component& pipe(const std::string& name, const std::string& from, const std::string& to, float length = 10.0f)
    {
        return add("PIPE", name, {from, to}, length);
    }

    static steps describe(const std::vector<flumo_route_item>& route)
    {
        steps described;
        for (const flumo_route_item& item : route)
            described.push_back(item.component->get_complete_name_spec() + " " + std::to_string(item.direction));
        return described;
    }
    steps route(const flumo_component& start, const flumo_component& end)
    {
        return describe(model->get_route(start, end));
    }
    steps route(const std::string& keyword) { return describe(model->get_route(keyword)); }

    // A keyword route may start at either free end of its chain: it is this walk or the same walk backwards,
    // every direction turned.
    void expect_walk(const std::string& keyword, const steps& forward)
    {
        steps backward;
        for (auto step = forward.rbegin(); step != forward.rend(); ++step) {
            const std::size_t blank = step->rfind(' ');
            const int direction = -std::stoi(step->substr(blank + 1));
            backward.push_back(step->substr(0, blank + 1) + std::to_string(direction));
        }
        const steps walked = route(keyword);
        EXPECT_TRUE(walked == forward || walked == backward) << ::testing::PrintToString(walked);
    }

    std::unique_ptr<flumo_model> model;
    int number = 0;
};

TEST_F(Routes, DirectionsFollowThePointsAtWhichNeighboursMeet)
{
    flumo_component& p1 = pipe("P1", "N1", "N2");
    flumo_component& p2 = pipe("P2", "N2", "N3");
    flumo_component& p3 = pipe("P3", "N4", "N3"); // given against the flow
    EXPECT_EQ(route(p1, p1), (steps{"P P1 1"}));
    EXPECT_EQ(route(p1, p2), (steps{"P P1 1", "P P2 1"}));
    EXPECT_EQ(route(p2, p1), (steps{"P P2 -1", "P P1 -1"}));
    EXPECT_EQ(route(p1, p3), (steps{"P P1 1", "P P2 1", "P P3 -1"}));
    EXPECT_EQ(find_shared_connect_point(p1, p2), 2);
    EXPECT_EQ(find_shared_connect_point(p1, p3), -1);
}

TEST_F(Routes, LengthsWeighTheWayAndBranchesShowWhereTheRouteEntersThemAtPointOne)
{
    flumo_component& p1 = pipe("P1", "N1", "N2");
    pipe("Long", "N2", "N3", 100.0f);
    pipe("Short", "N2", "N3", 50.0f);
    flumo_component& p3 = pipe("P3", "N3", "N4");
    EXPECT_EQ(route(p1, p3), (steps{"P P1 1", "P Short 1", "P P3 1"}));

    // A tee passed from point 2 to point 3 is not listed, but its neighbours' directions are found where
    // they meet it; one entered at point 1 is listed.
    flumo_component& q1 = pipe("Q1", "M1", "M2");
    add("TEE", "T1", {"M0", "M2", "M3"});
    flumo_component& q3 = pipe("Q3", "M3", "M4");
    flumo_component& q0 = pipe("Q0", "M9", "M0");
    EXPECT_EQ(route(q1, q3), (steps{"P Q1 1", "P Q3 1"}));
    EXPECT_EQ(route(q3, q1), (steps{"P Q3 -1", "P Q1 -1"}));
    EXPECT_EQ(route(q0, q3), (steps{"P Q0 1", "T T1 -1", "P Q3 1"}));
}

TEST_F(Routes, BranchLegsNeverClashWithTheNamesOfOtherComponents)
{
    // "T T1" with a digit appended is the complete name of the second tee.
    flumo_component& in = pipe("P1", "N1", "N2");
    add("TEE", "T1", {"N2", "N3", "N4"});
    add("TEE", "T12", {"N4", "N5", "N6"});
    add("CROSS", "X1", {"N6", "N7", "N8", "N9"});
    flumo_component& out = pipe("P2", "N9", "N10");
    EXPECT_EQ(route(in, out), (steps{"P P1 1", "T T1 -1", "T T12 -1", "X X1 -1", "P P2 1"}));

    // A name may hold any character, the separator of the legs' ids among them.
    add("TEE", "T", {"N10", "N11", "N12"});
    add("TEE", "T\x1F" "2", {"N12", "N13", "N14"});
    add("TEE", "T\x1F" "hub", {"N14", "N15", "N16"});
    flumo_component& last = pipe("P3", "N16", "N17");
    EXPECT_EQ(route(in, last), (steps{"P P1 1", "T T1 -1", "T T12 -1", "X X1 -1", "P P2 1", "T T -1", "T T\x1F" "2 -1",
                                      "T T\x1F" "hub -1", "P P3 1"}));
}

TEST_F(Routes, AComponentThatIsNotTheModelsOwnIsRefused)
{
    // The graph knows components by name: a deleted pipe, or one of another model, would otherwise stand
    // for the pipe of this model that bears its name.
    flumo_component& p1 = pipe("P1", "N1", "N2");
    flumo_component& p2 = pipe("P2", "N2", "N3");
    flumo_model other(path("b.hxi"), flumo_test::installation());
    flumo_component& foreign = flumo_test::place_component(other, "PIPE", 1, "P1");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_route(foreign, p2); }),
              "P P1 does not exist in Flumo model");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_route(p2, foreign); }),
              "P P1 does not exist in Flumo model");

    model->delete_component(p1);
    flumo_component& again = pipe("P1", "N1", "N2");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_route(p1, p2); }),
              "P P1 does not exist in Flumo model");
    EXPECT_EQ(route(again, p2), (steps{"P P1 1", "P P2 1"}));
}

TEST_F(Routes, TheGraphIsBuiltAgainWhenStaleOrWhenALengthChanged)
{
    flumo_component& p1 = pipe("P1", "N1", "N2");
    flumo_component& a = pipe("A", "N2", "N3", 100.0f);
    pipe("B", "N2", "N3", 50.0f);
    flumo_component& p3 = pipe("P3", "N3", "N4");
    EXPECT_EQ(route(p1, p3)[1], "P B 1");
    EXPECT_FALSE(access::route_graph_stale(*model));

    a.get_property("Length").set_scalar(20.0f);
    EXPECT_EQ(route(p1, p3)[1], "P A 1");

    // Components added or removed are seen; a new name only once the graph is marked stale, as every
    // renaming operation of the model marks it.
    flumo_component& p4 = pipe("P4", "N4", "N5");
    EXPECT_EQ(route(p1, p4).size(), 4u);
    p4.set_name("P5");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_route(p1, p4); }), "End edge does not exist!");
    access::route_graph_stale(*model) = true;
    EXPECT_EQ(route(p1, p4).back(), "P P5 1");
}

TEST_F(Routes, FailuresOfTheGraphReachTheCallerAndAFailedBuildKeepsTheOldGraph)
{
    flumo_component& p1 = pipe("P1", "N1", "N2");
    flumo_component& p2 = pipe("P2", "N2", "N3");
    flumo_component& far = pipe("P5", "N5", "N6");
    flumo_component& controller = flumo_test::place_component(*model, "PIDCTRL", ++number, "C1");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_route(controller, p1); }), "Start edge does not exist!");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_route(p1, far); }),
              "Dijkstra failed: No path found between 'N N1' and 'N N5'");

    add("PIPE", "Loose", {"N3"}, 5.0f);
    access::route_graph_stale(*model) = true;
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_route(p1, p2); }),
              "No node connected to that connection point");
    EXPECT_EQ(access::route_graph(*model).edge_count(), 3u);
    EXPECT_TRUE(access::route_graph_stale(*model));
}

TEST_F(Routes, AComponentOfAnUnknownNumberOfPointsRefusesTheGraph)
{
    const std::string bin = program_directory("bin", {"untitled.hxi", "Component.dll"});
    fs::copy_file(flumo_test::variant("no_connection_points") + "FlumoDef.dat", bin + "FlumoDef.dat");
    model = std::make_unique<flumo_model>(path("b.hxi"), bin);
    flumo_component& p1 = pipe("P1", "N1", "N2");
    flumo_test::place_component(*model, "VALVE", ++number, "V1");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_route(p1, p1); }), "Unknown number of connect points");
}

TEST_F(Routes, KeywordRoutesWalkTheChainFromOneOfItsFreeEnds)
{
    pipe("P1", "N1", "N2").add_keyword("line");
    pipe("P2", "N3", "N2").add_keyword("line");
    pipe("P3", "N3", "N4").add_keyword("line");
    pipe("Other", "N4", "N5");
    expect_walk("line", {"P P1 1", "P P2 -1", "P P3 1"});

    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_route("none"); }), "No components with keyword none");
}

TEST_F(Routes, KeywordRoutesRefuseWhatIsNoChainAndStartALoopAtItsFirstComponent)
{
    for (const char* name : {"A", "B", "C"})
        pipe(name, std::string(name) + "0", "Hub").add_keyword("star");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_route("star"); }), "No route possible with keyword star");

    pipe("L1", "R1", "R2").add_keyword("loop");
    pipe("L2", "R2", "R3").add_keyword("loop");
    pipe("L3", "R3", "R1").add_keyword("loop");
    const steps loop = route("loop");
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_EQ(loop.front().substr(loop.front().rfind(' ')), " 1");
}

TEST_F(Routes, AKeywordBranchWithoutKeywordComponentsOnOneLegIsPassedBy)
{
    // The tee's point 1 leads into a branch without the keyword, which registers no node.
    pipe("P1", "N1", "N2").add_keyword("line");
    add("TEE", "T1", {"N5", "N2", "N3"}).add_keyword("line");
    pipe("P2", "N3", "N4").add_keyword("line");
    pipe("Q", "N5", "N6");
    expect_walk("line", {"P P1 1", "T T1 0", "P P2 1"});
}

TEST_F(Routes, ASupplierCountsAsAnEndAndStartsTheRouteOnlyWithoutAFreeEnd)
{
    add("SUPPLIER", "S1", {"N1"}).add_keyword("feed");
    pipe("P1", "N1", "N2").add_keyword("feed");
    pipe("P2", "N2", "N3").add_keyword("feed");
    // The supplier's node holds two entries: the free end at N3 starts the route.
    EXPECT_EQ(route("feed"), (steps{"P P2 -1", "P P1 -1", "S S1 1"}));

    // Two ends and no node of one component: the supplier starts; without one there is no start.
    add("SUPPLIER", "S2", {"M1"}).add_keyword("ring");
    pipe("R1", "M1", "M2").add_keyword("ring");
    pipe("R2", "M2", "M1").add_keyword("ring");
    EXPECT_EQ(route("ring").front(), "S S2 1");
}

} // namespace
