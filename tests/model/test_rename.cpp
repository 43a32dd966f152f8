// Renaming components, nodes and signal lines: the name indexes, the drawn lines and the refusals.
#include "model/editing_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using flumo_test::at;
using flumo_test::message_of;
using access = flumo_model_testing;

using Renaming = flumo_test::EditingTest;

// Renaming a pipe moves it to a new key in the physical name index. The same name is refused
// whether another pipe or the pipe itself holds it, and so is a name that is too long or a
// component from another model.
TEST_F(Renaming, AComponentIsFoundUnderItsNewNameOnly)
{
    flumo_model& m = *model;
    flumo_component& feed = m.add_component("Pipe", at(0, 0));
    flumo_component& other_pipe = m.add_component("Pipe", at(0, 0));
    feed.reset_modified();
    // Clearing the flag first lets the test see that the rename sets it again.
    access::route_graph_stale(m) = false; // routes name components by their complete names

    m.change_component_name(feed, "Feed");
    EXPECT_TRUE(access::route_graph_stale(m));
    EXPECT_EQ(feed.get_name(), "Feed");
    EXPECT_TRUE(feed.is_modified());
    // The complete name is the type prefix P plus the new name, so the pipe is looked up as "P
    // Feed".
    EXPECT_EQ(&m.get_component("P Feed"), &feed);
    EXPECT_FALSE(access::phys_comp_names(m).count("P P1"));

    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_component_name(other_pipe, "Feed"); }),
              "Component with name Feed already exists in model");
    // Giving the pipe the name it already has is refused with the same message as a clash with
    // another pipe.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_component_name(feed, "Feed"); }),
              "Component with name Feed already exists in model");
    // A refused name leaves the index as it was.
    const std::string long_name(129, 'n');
    // 129 characters is one more than the 128 allowed, so the rename throws length_error and
    // nothing changes.
    EXPECT_EQ(message_of<std::length_error>([&] { m.change_component_name(feed, long_name); }),
              "String is longer than 128 characters: " + long_name);
    EXPECT_EQ(access::phys_comp_names(m).at("P Feed"), &feed);
    // The index still holds exactly two entries: "P Feed" and the second pipe under its given
    // name.
    EXPECT_EQ(access::phys_comp_names(m).size(), 2u);

    // other() is a second model, so this pipe is its first item, P1. The message names it by its
    // complete name, and the foreign pipe keeps its name.
    flumo_component& foreign = other().add_component("Pipe", at(0, 0));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_component_name(foreign, "X"); }),
              "P P1 does not exist in model");
    EXPECT_EQ(foreign.get_name(), "P1");
}

// Two PID controllers get names P1 and P2 from the model's numbering. After the rename, only the
// controller index holds "PID Level".
TEST_F(Renaming, ControlComponentsAreUniqueAmongThemselvesAndStayOutOfThePhysicalIndex)
{
    flumo_model& m = *model;
    flumo_component& first = m.add_component("PID controller", at(0, 0));
    flumo_component& second = m.add_component("PID controller", at(0, 0));

    m.change_component_name(first, "Level");
    EXPECT_EQ(&m.get_component("PID Level"), &first);
    // Control components never enter the physical name index, so it stays empty even after the
    // rename.
    EXPECT_TRUE(access::phys_comp_names(m).empty());
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_component_name(second, "Level"); }),
              "Component with name Level already exists in model");
    EXPECT_EQ(second.get_name(), "P2");
}

// Renaming a node or signal line also renames every drawn line recorded under its old complete
// name. Clashes and items from another model are refused.
TEST_F(Renaming, NodesAndSignalLinesTakeTheirDrawnLinesAlong)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(0, 0));
    flumo_component& pid1 = m.add_component("PID controller", at(0, 0));
    flumo_component& pid2 = m.add_component("PID controller", at(0, 0));
    // Joining two pipes creates a node. Four items come before it, so its default name is N5.
    auto& node = static_cast<flumo_node&>(m.connect(p1, 2, p2, 1));
    flumo_node& spare = m.add_node("Hydraulic node", at(0, 0));
    auto& line = static_cast<flumo_sig_line&>(m.connect(pid1, 1, pid2, 1));
    auto& line2 = static_cast<flumo_sig_line&>(m.connect(pid1, 1, pid2, 2));
    flumo_diagram_lines& drawn =
        m.add_diagram_line(node.get_complete_name_spec(), "Free", "Free", {0, 1}, {0, 1}, 0, 1);
    flumo_diagram_lines& wire =
        m.add_diagram_line(line.get_complete_name_spec(), "Free", "Free", {0, 1}, {0, 1}, 0, 1);
    ASSERT_EQ(node.get_all_line_info(), std::vector<std::string>{drawn.key});
    ASSERT_EQ(line.get_all_line_info(), std::vector<std::string>{wire.key});

    m.change_node_name(node, "Junction");
    EXPECT_EQ(&m.get_node("N Junction"), &node);
    EXPECT_FALSE(m.node_exists("N N5"));
    EXPECT_EQ(drawn.name, "N Junction");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_node_name(spare, "Junction"); }),
              "Node with name N Junction already exists in model");

    m.change_signal_line_name(line, "Ctl");
    EXPECT_EQ(&m.get_signal_line("Signal Ctl"), &line);
    EXPECT_EQ(wire.name, "Signal Ctl");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_signal_line_name(line2, "Ctl"); }),
              "Signal line with name Ctl already exists in model");

    flumo_node& foreign_node = other().add_node("Hydraulic node", at(0, 0));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_node_name(foreign_node, "X"); }),
              foreign_node.get_complete_name_spec() + " does not exist in model");
    // This line copies the real line's key and name but is not the model's object. It is still
    // refused, and the real line keeps the name "Ctl".
    flumo_sig_line made_up(line.get_key(), "Ctl");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_signal_line_name(made_up, "Other"); }),
              "Signal Ctl does not exist in model");
    EXPECT_EQ(line.get_name(), "Ctl");
}

} // namespace
