// Nodes and signal lines: construction, copies and the texts they report.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "sample_items.h"
#include "items/flumo_object_tag.h"

using items_test::message_of;
using items_test::make_component;
using items_test::sample_def;

// A node made with no arguments has no node class, so its name spec and type come back as
// placeholder texts.
TEST(Node, DefaultNodeHasNoTypeAndRefusesItsCoreQuantity)
{
    flumo_node node;
    // The key text is a prefix letter followed by the key padded to seven digits: key 0 gives
    // "N0000000" here, and key 7 gives "N0000007" further down.
    EXPECT_EQ(node.get_key_as_string(), "N0000000");
    EXPECT_EQ(node.get_complete_name_spec(), "empty empty");
    EXPECT_EQ(node.get_node_type(), "");
    EXPECT_EQ(node.flm_get_hash(), flumo_object_tag("FlumoNode Object"));
    EXPECT_EQ(node.flm_get_hash_item(), flumo_object_tag("FlumoItem Object"));
    // A node with no class throws on this call rather than returning an empty text, and the
    // message begins with the complete name spec.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)node.get_core_quants(); }),
              "empty empty has no core quantity: it was made without a node class");
}

TEST(Node, FullConstructorFillsFromTheDefinitions)
{
    flumo_node node(7, "NODES", "HNODE", "N", "N7", "Hydraulic node", &sample_def());
    EXPECT_EQ(node.get_key_as_string(), "N0000007");
    EXPECT_EQ(node.get_item_type(), flumo_type::node);
    EXPECT_EQ(node.get_core_quants(), "QH");
    EXPECT_TRUE(node.contains_property("Elevation"));
    // A null definitions pointer is refused with invalid_argument, so a full constructor always
    // has definitions to fill from.
    EXPECT_THROW(flumo_node(1, "NODES", "HNODE", "N", "N1", "Hydraulic node", nullptr), std::invalid_argument);
}

TEST(Node, CopyKeepsComponentsAndMoveEmptiesTheSource)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    // The node is a copy of the definitions' "HNODE" prototype, so it starts with that class's
    // properties.
    flumo_node node = sample_def().get_node_prototype("HNODE");
    node.connect(pipe);
    flumo_node copy(node);
    EXPECT_EQ(copy.get_connected_components(), node.get_connected_components());
    flumo_node moved(std::move(node));
    EXPECT_EQ(moved.get_connected_components().size(), 1u);
    // The test relies on a move leaving the source with no connected components.
    EXPECT_TRUE(node.get_connected_components().empty());
}

TEST(SignalLine, ConstructedLineIsUnconnected)
{
    flumo_sig_line line(5, "S5");
    EXPECT_EQ(line.get_key_as_string(), "S0000005");
    EXPECT_EQ(line.get_complete_name_spec(), "Signal S5");
    EXPECT_EQ(line.get_type_name(), "Signal line");
    EXPECT_EQ(line.get_class_name(), "Signal");
    EXPECT_EQ(line.get_item_type(), flumo_type::signal_line);
    EXPECT_EQ(line.get_input_component(), nullptr);
    EXPECT_EQ(line.get_output_component(), nullptr);
    EXPECT_EQ(line.get_input_connection_point(), 0);
    EXPECT_EQ(line.get_output_connection_point(), 0);
    EXPECT_EQ(line.flm_get_hash(), flumo_object_tag("FlumoSignalLine Object"));

    flumo_sig_line empty;
    // A default signal line has key -999 and the name "empty".
    EXPECT_EQ(empty.get_key(), -999);
    EXPECT_EQ(empty.get_name(), "empty");
    // Setting connection points and the line type does not mark the line modified.
    line.set_con_point({3, 4});
    line.set_signal_line_type("analog");
    EXPECT_FALSE(line.is_modified());
    EXPECT_EQ(line.get_con_points(), (std::vector<int>{3, 4}));
}
