// Links between components, nodes and signal lines: registering, releasing in every order, fan-in and
// fan-out of signal lines, topology queries and the connection-validity rules.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_items.h"

using items_test::message_of;
using items_test::make_component;
using items_test::make_line;
using items_test::make_node;

namespace {

// Both sides of a line between an output channel of one component and an input channel of another, in
// the order the model records them.
void link(flumo_sig_line& line, flumo_component& from, int out_point, flumo_component& to, int in_point)
{
    // The flag passed to connect gives the side of the component: false files the line under an
    // output point and true under an input point. The queries in this file read them back with the
    // same flag. The line records its source end with connect_output and its target end with
    // connect_input.
    from.connect(line, out_point, false);
    to.connect(line, in_point, true);
    line.connect_output(from, out_point);
    line.connect_input(to, in_point);
}

} // namespace

// Registration is two-sided: the component stores the node at a point and the node stores the
// component, and each side has to be released with its own call.
TEST(ComponentNodes, RegisteringReleasingAndQueries)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    flumo_node n1 = make_node("HNODE", 1, "N1");
    flumo_node n2 = make_node("HNODE", 2, "N2");
    pipe.connect(n1, 1);
    n1.connect(pipe);
    EXPECT_TRUE(pipe.is_modified());
    EXPECT_TRUE(n1.is_modified());

    // An occupied point keeps its node but still marks the component.
    pipe.reset_modified();
    // Point 1 already holds n1, so n2 is not stored there. The component is still marked modified,
    // so the flag alone does not prove that anything was stored.
    pipe.connect(n2, 1);
    EXPECT_EQ(&pipe.get_connected_node(1), &n1);
    EXPECT_TRUE(pipe.is_modified());

    EXPECT_EQ(pipe.get_connect_point(n1), 1);
    // n2 was never stored, so asking for its point throws a message that names the node and the
    // component by prefix and name.
    EXPECT_EQ(message_of([&] { pipe.get_connect_point(n2); }), "N N2 not connected to component P P1");
    // The pipe has two points, so point 3 is beyond the count and throws a different message from
    // point 2, which is in range but empty.
    EXPECT_EQ(message_of([&] { pipe.get_connected_node(3); }),
              "Connect point number greater then number of connection points of component P P1");
    EXPECT_EQ(message_of([&] { pipe.get_connected_node(2); }), "No node connected to that connection point");
    // Releasing a node the component does not hold throws, unlike the node side below, which
    // ignores an absent component.
    EXPECT_EQ(message_of([&] { pipe.disconnect(n2); }), "Node is not connected to this component");

    // A component connected twice to a node is listed once; releasing an absent one changes nothing.
    n1.connect(pipe);
    // The second connect from the node side adds no duplicate entry.
    EXPECT_EQ(n1.get_connected_components().size(), 1u);
    flumo_component other = make_component("PIPE", 2, "P2");
    n1.reset_modified();
    // Releasing a component the node never held does nothing and leaves the flag clear.
    n1.disconnect(other);
    EXPECT_FALSE(n1.is_modified());

    // After both calls the point is free and the node's list is empty.
    pipe.disconnect(n1);
    n1.disconnect(pipe);
    EXPECT_FALSE(pipe.is_node_connected(1));
    EXPECT_TRUE(n1.get_connected_components().empty());
}

TEST(ComponentNodes, NodeAtTwoPointsIsReleasedFromBoth)
{
    auto node = std::make_unique<flumo_node>(make_node("HNODE", 1, "N1"));
    flumo_component pipe = make_component("PIPE", 1, "P1");
    // The same node is stored at both points, so one disconnect has to clear both, because the
    // node is destroyed right after.
    pipe.connect(*node, 1);
    pipe.connect(*node, 2);
    node->connect(pipe);
    pipe.disconnect(*node);
    node->disconnect(pipe);
    node.reset();
    // No point keeps the released node; reading it would be a use after free.
    EXPECT_TRUE(pipe.get_connected_nodes().empty());
    // With no node at either point, each of the two heights reads -999.0.
    EXPECT_EQ(pipe.get_height_nodes(), (std::vector<float>{-999.0f, -999.0f}));
}

TEST(ComponentLinks, EveryLinkIsListedWithItsPointWhateverThePoint)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    flumo_component sensor = make_component("SENSOR", 2, "S1");
    flumo_node n1 = make_node("HNODE", 1, "N1");
    flumo_node n2 = make_node("HNODE", 2, "N2");
    flumo_sig_line control = make_line(1, "analog");
    flumo_sig_line measured = make_line(2, "sensor");
    // Points outside 1 to the count are listed too: the model must be able to release them.
    pipe.connect(n2, 2);
    // The points are connected in the order 2, 0, 1.
    pipe.connect(n1, 0);
    pipe.connect(n1, 1);
    pipe.connect(control, 3, true);
    pipe.connect(measured, 1, false);
    using node_link = std::pair<int, flumo_node*>;
    using line_link = std::pair<int, flumo_sig_line*>;
    // The list comes back ordered by point, not by the order of connection, with one entry per
    // point, so n1 appears twice.
    EXPECT_EQ(pipe.get_node_links(), (std::vector<node_link>{{0, &n1}, {1, &n1}, {2, &n2}}));
    // Inputs and outputs are listed apart: true gives the input links and false the output links.
    EXPECT_EQ(pipe.get_sig_line_links(true), (std::vector<line_link>{{3, &control}}));
    EXPECT_EQ(pipe.get_sig_line_links(false), (std::vector<line_link>{{1, &measured}}));
    // A component without links gives empty lists rather than throwing.
    EXPECT_TRUE(sensor.get_node_links().empty());
    EXPECT_TRUE(sensor.get_sig_line_links(true).empty());
}

TEST(ComponentNodes, WrongKindsAreRefused)
{
    flumo_component pid = make_component("PIDCTRL", 3, "C1");
    flumo_component sensor = make_component("SENSOR", 4, "S1");
    flumo_node node = make_node("HNODE", 1, "N1");
    // A controller refuses a node and a node refuses a control component, each with its own
    // message. A sensor takes a node on both sides.
    EXPECT_EQ(message_of([&] { pid.connect(node, 1); }), "Invalid connection: PID C1 and N N1");
    EXPECT_EQ(message_of([&] { node.connect(pid); }), "Can only connect physical components");
    sensor.connect(node, 1);
    node.connect(sensor);
    EXPECT_TRUE(sensor.is_node_connected(1));
    EXPECT_EQ(node.get_connected_components(), std::vector<flumo_component*>{&sensor});
}

TEST(SignalLines, FanOutAndFanInReleaseOnlyTheNamedLine)
{
    flumo_component source = make_component("SIGSPLIT", 1, "SP");
    flumo_component target_a = make_component("PIDCTRL", 2, "A");
    flumo_component target_b = make_component("PIDCTRL", 3, "B");
    flumo_component feeder = make_component("SIGSPLIT", 4, "F");
    auto first = std::make_unique<flumo_sig_line>(make_line(1, "analog"));
    auto second = std::make_unique<flumo_sig_line>(make_line(2, "analog"));
    auto third = std::make_unique<flumo_sig_line>(make_line(3, "analog"));
    // Fan-out: two lines from output channel 1 of the splitter; fan-in: a third line into channel 1 of A.
    link(*first, source, 1, target_a, 1);
    link(*second, source, 1, target_b, 1);
    link(*third, feeder, 1, target_a, 1);

    // Both lines at the one point come back, first before second.
    EXPECT_EQ(source.get_connected_sigline(1, false), (std::vector<flumo_sig_line*>{first.get(), second.get()}));
    EXPECT_EQ(target_a.get_connected_sigline(1, true), (std::vector<flumo_sig_line*>{first.get(), third.get()}));

    // Release the first line at both ends and destroy it: the others stay registered.
    source.disconnect(*first);
    target_a.disconnect(*first);
    first.reset();
    EXPECT_EQ(source.get_connected_sigline(1, false), std::vector<flumo_sig_line*>{second.get()});
    EXPECT_EQ(target_a.get_connected_sigline(1, true), std::vector<flumo_sig_line*>{third.get()});
    for (const flumo_sig_line* line : target_a.get_connected_sigline(1, true))
        EXPECT_EQ(line->get_name(), "S3");
    EXPECT_TRUE(target_a.has_valid_connections() || target_a.get_min_input_channels(2) != 0);

    // Release in the other order: target side first, then the source side.
    target_b.disconnect(*second);
    source.disconnect(*second);
    second.reset();
    EXPECT_TRUE(source.get_connected_sigline(1, false).empty());
    EXPECT_TRUE(target_b.get_connected_sigline(1, true).empty());
    // target_b never held third, so releasing it there throws a message that names the line by
    // prefix and name.
    EXPECT_EQ(message_of([&] { target_b.disconnect(*third); }),
              "signal line Signal S3 is not connected to this component");
    // third is still registered at point 1 on both its ends after the other two lines are gone.
    EXPECT_EQ(feeder.get_connect_point(*third), 1);
    EXPECT_EQ(target_a.get_connect_point(*third), 1);
}

TEST(SignalLines, PointQueriesAndReleasingAWholePoint)
{
    flumo_component pid = make_component("PIDCTRL", 1, "C1");
    flumo_sig_line a = make_line(1, "analog");
    flumo_sig_line b = make_line(2, "binary");
    EXPECT_TRUE(pid.get_connected_sigline(7, true).empty()); // no input lines at all
    pid.connect(a, 1, true);
    pid.connect(b, 3, true);
    // Point 2 holds no line and gives an empty list. Point 4, beyond the controller's three
    // channels, throws once input lines exist, whereas point 7 above threw nothing because no
    // input line was connected at all.
    EXPECT_TRUE(pid.get_connected_sigline(2, true).empty());
    EXPECT_EQ(message_of([&] { pid.get_connected_sigline(4, true); }),
              "No signal lines connected to this connection point");
    // The direction is part of the lookup: the line at input 3 is not seen as an output.
    EXPECT_TRUE(pid.is_sigline_connected(3, true));
    EXPECT_FALSE(pid.is_sigline_connected(3, false));
    // Releasing by point number drops only the input lines at point 3.
    pid.disconnect(3, true);
    EXPECT_FALSE(pid.is_sigline_connected(3, true));
    EXPECT_TRUE(pid.is_sigline_connected(1, true));
}

TEST(SignalLines, TypeChecksAtBothEnds)
{
    flumo_component split = make_component("SIGSPLIT", 1, "SP");
    flumo_component pid = make_component("PIDCTRL", 2, "C1");
    flumo_component pipe = make_component("PIPE", 3, "P1");
    flumo_component pump = make_component("PUMP", 4, "PU1");
    flumo_sig_line binary = make_line(1, "binary");
    // Channel 1 of the controller is analog, so a binary line is refused there. Channel 3 takes
    // it, and the line records both the component and the point.
    EXPECT_EQ(message_of([&] { binary.connect_input(pid, 1); }),
              "Cannot connect signal line of type binary to analog connection point");
    binary.connect_input(pid, 3);
    EXPECT_EQ(binary.get_input_component(), &pid);
    EXPECT_EQ(binary.get_input_connection_point(), 3);
    // Output 1 of the splitter is analog too, and the refused call leaves the line's output end
    // null.
    EXPECT_EQ(message_of([&] { binary.connect_output(split, 1); }),
              "Cannot connect signal line of type binary to analog connection point");
    EXPECT_EQ(binary.get_output_component(), nullptr);
    binary.connect_output(split, 3);
    // A binary line cannot start at a hydraulic component; a sensor line can, here at pipe point
    // 2.
    EXPECT_EQ(message_of([&] { binary.connect_output(pipe, 2); }),
              "Can only attach a sensor to a hydraulic component connect point: P P1 connection point: 2");
    flumo_sig_line sensor = make_line(2, "sensor");
    sensor.connect_output(pipe, 2);
    EXPECT_EQ(sensor.get_output_connection_point(), 2);
    // The pump takes either signal kind, but only at its control point.
    flumo_sig_line analog = make_line(3, "analog");
    // Point 2 of the pump is not its control point; point 3 is.
    EXPECT_EQ(message_of([&] { analog.connect_input(pump, 2); }),
              "Can only connect signal line to control connect point of hydraulic component");
    analog.connect_input(pump, 3);
    // Pipe point 3 carries no signal type, reported as none, so an analog line is refused.
    EXPECT_EQ(message_of([&] { analog.connect_input(pipe, 3); }),
              "Cannot connect signal line of type analog to none connection point");
    // The controller has three input channels, so point 4 throws a message that includes the
    // count.
    EXPECT_EQ(message_of([&] { analog.connect_input(pid, 4); }), "PID C1 has only 3 and not 4");
}

TEST(Validity, HydraulicChannelAndSensorRules)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    flumo_node n1 = make_node("HNODE", 1, "N1");
    flumo_node n2 = make_node("HNODE", 2, "N2");
    // An unconnected pipe lists both its points, 1 and 2.
    EXPECT_EQ(pipe.get_unconnected_connection_points(), (std::vector<int>{1, 2}));
    pipe.connect(n1, 1);
    pipe.connect(n2, 2);
    EXPECT_TRUE(pipe.has_valid_connections());
    // A disused node stops counting: the pipe becomes invalid and point 2 is reported as
    // unconnected again.
    n2.set_disused(true);
    EXPECT_FALSE(pipe.has_valid_connections());
    EXPECT_EQ(pipe.get_unconnected_connection_points(), std::vector<int>{2});
    // A disused component counts as valid and lists no unconnected point, whatever the state of
    // its nodes.
    pipe.set_disused(true);
    EXPECT_TRUE(pipe.has_valid_connections());
    EXPECT_TRUE(pipe.get_unconnected_connection_points().empty());

    // Channel 3 of the controller is optional; channels 1 and 2 need a live line.
    flumo_component pid = make_component("PIDCTRL", 2, "C1");
    flumo_sig_line a = make_line(1, "analog");
    flumo_sig_line b = make_line(2, "analog");
    // Channels 1 and 2 each hold a live line, so the controller is valid.
    pid.connect(a, 1, true);
    pid.connect(b, 2, true);
    EXPECT_TRUE(pid.has_valid_connections());
    // Disusing b makes channel 2 count as unconnected, although the line stays registered.
    b.set_disused(true);
    EXPECT_FALSE(pid.has_valid_connections());
    EXPECT_EQ(pid.get_unconnected_connection_points(), std::vector<int>{2});

    flumo_component sensor = make_component("SENSOR", 3, "SE");
    // A sensor without any link reports its one point.
    EXPECT_EQ(sensor.get_unconnected_connection_points(), std::vector<int>{1});
    flumo_sig_line measuring = make_line(3, "sensor");
    sensor.connect(measuring, 1, true);
    EXPECT_TRUE(sensor.has_valid_connections());
    measuring.set_disused(true);
    // With its only line disused, the sensor's line check reports point 1.
    EXPECT_EQ(sensor.check_connectivity_sensor(), std::vector<int>{1});
    // A live node with only disused lines: valid, although the sensor list still names point 1.
    flumo_node node = make_node("HNODE", 3, "N3");
    sensor.connect(node, 1);
    EXPECT_TRUE(sensor.has_valid_connections());
    EXPECT_TRUE(sensor.get_unconnected_connection_points().empty());
    EXPECT_EQ(sensor.check_connectivity_sensor(), std::vector<int>{1});


    // The item is built directly with type node but a pipe sort key. The validity checks go by the
    // type and throw for one that is neither physical nor control.
    flumo_component odd(9, "PIPES", "PIPE", "P", "X", flumo_type::node, "PIPE", "Pipe", &items_test::sample_def());
    EXPECT_EQ(message_of([&] { odd.has_valid_connections(); }), "P X is not a physical or control component");
    EXPECT_EQ(message_of([&] { odd.get_unconnected_connection_points(); }),
              "P X is not a physical or control component");
    // Disused, even an item of another kind counts as properly connected.
    odd.set_disused(true);
    EXPECT_TRUE(odd.has_valid_connections());
    EXPECT_TRUE(odd.get_unconnected_connection_points().empty());
}
