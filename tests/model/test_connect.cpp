// Joining components through nodes and signal lines, and separating them again.
#include "definitions/flumo_def.h"
#include "model/editing_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using flumo_test::at;
using flumo_test::members;
using flumo_test::message_of;
using access = flumo_model_testing;

using Connecting = flumo_test::EditingTest;

// Connecting two free points makes a node whose type follows the points' core quantity. The node
// sits at the midpoint of the two component positions: (0,0) and (10,4) give (5,2).
TEST_F(Connecting, FreePointsGetANewNodeOfTheirCoreQuantityAtTheMidpoint)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(10, 4));
    // The flag is cleared first, so the check after connect shows that connect itself marks the
    // route graph stale.
    access::route_graph_stale(m) = false;
    flumo_item& joint = m.connect(p1, 2, p2, 1);
    EXPECT_TRUE(access::route_graph_stale(m));

    // ASSERT rather than EXPECT, because the static_cast below is only valid when the item really
    // is a node.
    ASSERT_EQ(joint.get_item_type(), flumo_type::node);
    auto& node = static_cast<flumo_node&>(joint);
    EXPECT_EQ(node.get_type_name(), "Hydraulic node");
    EXPECT_EQ(node.get_position(), at(5, 2));
    // Members are listed in the order of the connect arguments, first component first.
    EXPECT_EQ(members(node), (std::vector<flumo_component*>{&p1, &p2}));
    EXPECT_EQ(&p1.get_connected_node(2), &node);
    EXPECT_EQ(&p2.get_connected_node(1), &node);
    // The new node is also registered in the model's name lookup under its complete name.
    EXPECT_EQ(&m.get_node(node.get_complete_name_spec()), &node);

    flumo_component& hx1 = m.add_component("Heat exchanger", at(0, 0));
    flumo_component& hx2 = m.add_component("Heat exchanger", at(0, 0));
    // With these two heat exchanger points the node becomes a Heat node, so the node type is not
    // fixed to Hydraulic.
    EXPECT_EQ(m.connect(hx1, 1, hx2, 2).get_type_name(), "Heat node");
}

// When one of the two points already holds a node, no new node is made: the free point joins the
// existing one.
TEST_F(Connecting, APointThatHoldsANodeSharesIt)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(10, 4));
    flumo_component& p3 = m.add_component("Pipe", at(50, 50));
    auto& node = static_cast<flumo_node&>(m.connect(p1, 2, p2, 1));

    // p3 sits at (50,50), yet the node stays at (5,2). Joining an existing node does not recompute
    // its midpoint.
    EXPECT_EQ(&m.connect(p3, 1, p2, 1), &node);
    // Repeating a connection that already exists returns the same node and adds no duplicate
    // member.
    EXPECT_EQ(&m.connect(p1, 2, p2, 1), &node);
    // nodes() is read through the testing accessor, so this counts every node the model holds, not
    // only named ones.
    EXPECT_EQ(access::nodes(m).size(), 1u);
    EXPECT_EQ(node.get_position(), at(5, 2));
    EXPECT_EQ(members(node), (std::vector<flumo_component*>{&p1, &p2, &p3}));
    EXPECT_EQ(&p3.get_connected_node(1), &node);

    // Both points are free here, so this makes a second node. It is what lets the next call find
    // two different nodes.
    m.connect(p3, 2, p1, 1);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.connect(p1, 1, p2, 1); }),
              "Both components are already connected to different nodes.");
    // One node at two points of one component would short the component.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.connect(p1, 2, p2, 2); }),
              "Node " + node.get_complete_name_spec() + " is already connected to component P P2");
    // The refused call left p2's point 2 free and added no fourth member.
    EXPECT_FALSE(p2.is_node_connected(2));
    EXPECT_EQ(members(node).size(), 3u);
}

// Each refusal below must throw before anything is changed. The checks after the loop confirm that
// no node, line, sensor list or foreign link is left behind.
TEST_F(Connecting, RefusedConnectionsChangeNothing)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(0, 0));
    flumo_component& hx = m.add_component("Heat exchanger", at(0, 0));
    flumo_component& pid = m.add_component("PID controller", at(0, 0));
    flumo_component& pid2 = m.add_component("PID controller", at(0, 0));
    flumo_component& valve = m.add_component("Valve", at(0, 0));
    flumo_component& sensor = m.add_component("Sensor", at(0, 0));
    flumo_component& foreign = other().add_component("Pipe", at(0, 0));
    // The foreign pipe has the same key as p1, so its refusal cannot come from a key lookup alone.
    // The model must tell its own object from an equal-keyed one.
    ASSERT_EQ(foreign.get_key_as_string(), p1.get_key_as_string());
    // The copy has p2's key but is a different object, so it must be refused like the foreign
    // component.
    flumo_component copy = p2;

    // Each case has a label for the failure trace, the call to make, the expected exception type
    // and the exact message.
    struct Case {
        const char* what;
        std::function<void()> call;
        bool state_error; // std::runtime_error rather than std::invalid_argument
        std::string message;
    };
    const std::vector<Case> cases{
        {"another model's component", [&] { m.connect(foreign, 1, p2, 1); }, false,
         "P P1 does not exist in Flumo model"},
        {"a copy of a component", [&] { m.connect(p1, 1, copy, 1); }, false, "P P2 does not exist in Flumo model"},
        {"itself", [&] { m.connect(p1, 1, p1, 2); }, false, "Cannot attach component to itself"},
        {"a point above the count", [&] { m.connect(p1, 3, p2, 1); }, false, "P P1 does not have connection point 3"},
        {"point 0", [&] { m.connect(p1, 1, p2, 0); }, false, "P P2 does not have connection point 0"},
        {"other core quantities", [&] { m.connect(p1, 1, hx, 1); }, false,
         "Connect points are not of the same type of P P1 and HX H3"},
        {"a physical and a controller", [&] { m.connect(p1, 1, pid, 1); }, false,
         "Invalid components given, cannot connect"},
        {"a controller at a hydraulic point", [&] { m.connect(pid, 1, valve, 2); }, false,
         "Control component can only be attached to control connect point of component"},
        {"a component that takes no signal", [&] { m.connect(pid, 1, p1, 3); }, false,
         "Control connectionpoints are not the same type"},
        {"an analog output into a binary input", [&] { m.connect(pid, 1, pid2, 3); }, true,
         "It is not possible to connect to different type of components"},
        {"a sensor channel it lacks", [&] { m.connect(p1, 1, sensor, 2); }, false, "SEN S7 has only 1 and not 2"},
        {"a control channel it lacks", [&] { m.connect(pid, 2, pid2, 1); }, false, "PID P4 has only 1 and not 2"},
    };
    // Every case runs against the same unchanged components, so one refusal that did change state
    // could make a later case fail or pass wrongly.
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the case label to any failure reported inside this loop body.
        SCOPED_TRACE(c.what);
        // Only the analog-into-binary case expects std::runtime_error. Every other refusal here is
        // expected as std::invalid_argument.
        const std::string text = c.state_error ? message_of<std::runtime_error>(c.call)
                                               : message_of<std::invalid_argument>(c.call);
        EXPECT_EQ(text, c.message);
    }
    EXPECT_TRUE(access::nodes(m).empty());
    EXPECT_TRUE(access::sig_lines(m).empty());
    // The sensor case was refused, so the sensor's Quantity list was never filled from p1.
    EXPECT_TRUE(sensor.get_property("Quantity").get_list().empty());
    EXPECT_TRUE(foreign.get_connected_nodes().empty());
}

TEST_F(Connecting, ControlComponentsJoinThroughLinesOfTheirSignalType)
{
    flumo_model& m = *model;
    flumo_component& pid1 = m.add_component("PID controller", at(0, 0));
    flumo_component& pid2 = m.add_component("PID controller", at(4, 2));
    flumo_component& pid3 = m.add_component("PID controller", at(0, 0));
    // The first component is the output end and the second the input end. The line sits at the
    // midpoint: (0,0) and (4,2) give (2,1).
    auto& line = static_cast<flumo_sig_line&>(m.connect(pid1, 1, pid2, 1));

    EXPECT_EQ(line.get_signal_line_type(), "analog");
    EXPECT_EQ(line.get_position(), at(2, 1));
    EXPECT_EQ(line.get_output_component(), &pid1);
    EXPECT_EQ(line.get_input_component(), &pid2);
    // The bool selects the side: false reads the output channel and true the input channel.
    EXPECT_EQ(pid1.get_connected_sigline(1, false), std::vector<flumo_sig_line*>{&line});
    EXPECT_EQ(pid2.get_connected_sigline(1, true), std::vector<flumo_sig_line*>{&line});

    // Asking again gives the same line; the same output into another input channel is another line.
    EXPECT_EQ(&m.connect(pid1, 1, pid2, 1), &line);
    // Same output channel but a different input channel (2), so a separate line is made.
    auto& second = static_cast<flumo_sig_line&>(m.connect(pid1, 1, pid2, 2));
    EXPECT_NE(&second, &line);
    EXPECT_EQ(second.get_input_connection_point(), 2);
    EXPECT_EQ(access::sig_lines(m).size(), 2u);

    // pid2's input channel 1 already holds a line, and a second source into it is refused with
    // std::runtime_error. The earlier calls show an output channel can feed several lines.
    EXPECT_EQ(message_of<std::runtime_error>([&] { m.connect(pid3, 1, pid2, 1); }),
              "No more input signal lines can be connected to component PID P2connect point 1");

    flumo_component& valve = m.add_component("Valve", at(0, 0));
    // Valve point 3 is its control point, so a controller output joins it with a signal line.
    auto& control = static_cast<flumo_sig_line&>(m.connect(pid3, 1, valve, 3));
    EXPECT_EQ(valve.get_connected_sigline(3, true), std::vector<flumo_sig_line*>{&control});
    // A point that takes either signal type takes a binary output too.
    flumo_component& splitter = m.add_component("Signal splitter", at(0, 0));
    flumo_component& pump = m.add_component("Pump", at(0, 0));
    // Only the item type is checked: any line made through splitter point 3 into pump point 3
    // passes.
    EXPECT_EQ(m.connect(splitter, 3, pump, 3).get_item_type(), flumo_type::signal_line);
}

TEST_F(Connecting, AskingAgainFindsTheLineAmongTheManyOfOneOutput)
{
    flumo_model& m = *model;
    flumo_component& source = m.add_component("PID controller", at(0, 0));
    std::vector<flumo_component*> targets;
    std::vector<flumo_item*> lines;
    // One output channel feeds three inputs, giving three distinct lines that share an output.
    for (int i = 0; i < 3; ++i) {
        targets.push_back(&m.add_component("PID controller", at(0, 0)));
        lines.push_back(&m.connect(source, 1, *targets.back(), 1));
    }
    // Each repeat must return the line to its own target, so the lookup picks among lines that
    // share the output channel.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&m.connect(source, 1, *targets[i], 1), lines[i]) << i;
    EXPECT_EQ(access::sig_lines(m).size(), 3u);

    // A case made elsewhere may hold two lines between the same channels, listed at the two ends in other
    // orders: the first out of the output channel is the one.
    flumo_component& from = m.add_component("PID controller", at(0, 0));
    flumo_component& to = m.add_component("PID controller", at(0, 0));
    flumo_sig_line& first = access::add_sigline(m, "analog", at(0, 0));
    flumo_sig_line& second = access::add_sigline(m, "analog", at(0, 0));
    from.connect(first, 1, false);
    from.connect(second, 1, false);
    // The input end lists second before first, the reverse of the output end's order.
    to.connect(second, 1, true);
    to.connect(first, 1, true);
    for (flumo_sig_line* line : {&first, &second}) {
        line->connect_output(from, 1);
        line->connect_input(to, 1);
    }
    // The model returns first, the earlier entry in the output channel's list, even though the
    // input channel lists second first.
    EXPECT_EQ(&m.connect(from, 1, to, 1), &first);
    // Three model-made lines plus two hand-made ones; the lookup above created nothing.
    EXPECT_EQ(access::sig_lines(m).size(), 5u);
}

TEST_F(Connecting, SensorsMeasureOneThingAndRefuseWithoutChanges)
{
    flumo_model& m = *model;
    flumo_def& definitions = access::definitions(m);
    flumo_component& pipe = m.add_component("Pipe", at(0, 0));
    flumo_component& pump = m.add_component("Pump", at(0, 0));
    flumo_component& sensor = m.add_component("Sensor", at(0, 0));
    // The two lists must differ. Otherwise the later check that the sensor still holds the pipe's
    // list could not detect an overwrite by the pump.
    ASSERT_NE(definitions.get_sensor_quantities("PIPE"), definitions.get_sensor_quantities("PUMP"));

    // A component-to-sensor connection makes a sensor-type line, with the measured component on
    // the output side.
    auto& line = static_cast<flumo_sig_line&>(m.connect(pipe, 1, sensor, 1));
    EXPECT_EQ(line.get_signal_line_type(), "sensor");
    EXPECT_EQ(pipe.get_connected_sigline(1, false), std::vector<flumo_sig_line*>{&line});
    const std::vector<std::string> pipe_quantities = definitions.get_sensor_quantities("PIPE");
    // The sensor's Quantity list is filled from the definitions' quantities for PIPE when it
    // joins.
    EXPECT_EQ(sensor.get_property("Quantity").get_list(), pipe_quantities);
    EXPECT_EQ(message_of<std::runtime_error>([&] { m.connect(pump, 1, sensor, 1); }),
              "SEN S3 is already connected to a component");
    // The refused pump connection left the list as the pipe had set it.
    EXPECT_EQ(sensor.get_property("Quantity").get_list(), pipe_quantities);

    flumo_component& at_node = m.add_component("Sensor", at(0, 0));
    flumo_node& node = m.add_node("Hydraulic node", at(0, 0));
    m.connect(at_node, 7, node); // a sensor always measures with its point 1
    EXPECT_EQ(&at_node.get_connected_node(1), &node);
    EXPECT_EQ(members(node), std::vector<flumo_component*>{&at_node});
    EXPECT_EQ(message_of<std::runtime_error>([&] { m.connect(at_node, 1, node); }),
              "SEN S5 is already connected to a component");
    // Through its line or at a node, never both: each offers its own quantities, and the case read again
    // would fill the list from the node while the choice was made from the line's.
    EXPECT_EQ(message_of<std::runtime_error>([&] { m.connect(sensor, 1, node); }),
              "SEN S3 is already connected to a component");
    // The sensor that already sits at a node also refuses a line, the mirror of the previous
    // refusal.
    EXPECT_EQ(message_of<std::runtime_error>([&] { m.connect(pump, 1, at_node, 1); }),
              "SEN S5 is already connected to a component");
    // None of the refused calls above left a partial link at either end.
    EXPECT_FALSE(sensor.is_node_connected(1));
    EXPECT_EQ(members(node), std::vector<flumo_component*>{&at_node});
    EXPECT_FALSE(at_node.is_sigline_connected(1, true));
    EXPECT_FALSE(pump.is_sigline_connected(1, false));

    // Another model's node is refused before the sensor is touched.
    flumo_component& free_sensor = m.add_component("Sensor", at(0, 0));
    flumo_node& foreign = other().add_node("Hydraulic node", at(0, 0));
    // The node's model is checked before the sensor is touched, as the following checks confirm.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.connect(free_sensor, 1, foreign); }),
              "Node " + foreign.get_complete_name_spec() + " is not found in this flumo model");
    // The sensor's list stays empty, so no quantities were filled before the refusal.
    EXPECT_TRUE(free_sensor.get_property("Quantity").get_list().empty());
    EXPECT_FALSE(free_sensor.is_node_connected(1));
    EXPECT_TRUE(foreign.get_connected_components().empty());

    // The choice of none names no quantity to keep: the sensor joins, still choosing none.
    free_sensor.get_property("Quantity").set_scalar(0.0f);
    m.connect(pipe, 2, free_sensor, 1);
    EXPECT_EQ(free_sensor.get_property("Quantity").get_list(), pipe_quantities);
    // The list is filled from the pipe, and the selection stays at 0.
    EXPECT_EQ(free_sensor.get_property("Quantity").get_scalar_float(), 0.0f);
}

TEST_F(Connecting, ANodeTakesAPointAndReleasesTheNodeThere)
{
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0));
    flumo_component& pid = m.add_component("PID controller", at(0, 0));
    flumo_node& n1 = m.add_node("Hydraulic node", at(0, 0));
    flumo_node& n2 = m.add_node("Hydraulic node", at(0, 0));
    flumo_node& heat = m.add_node("Heat node", at(0, 0));

    // A component point can join a node directly, without a second component.
    m.connect(pipe, 1, n1);
    EXPECT_EQ(members(n1), std::vector<flumo_component*>{&pipe});
    // Moving point 1 to n2 releases it from n1. n1 stays in the model even with no members.
    m.connect(pipe, 1, n2);
    EXPECT_TRUE(members(n1).empty());
    EXPECT_TRUE(m.node_exists(n1));
    EXPECT_EQ(&pipe.get_connected_node(1), &n2);
    EXPECT_EQ(members(n2), std::vector<flumo_component*>{&pipe});

    const std::string pipe_name = pipe.get_complete_name_spec();
    const std::string joined =
        "Node " + n2.get_complete_name_spec() + " is already connected to component " + pipe_name;
    // Each pair holds a call and its exact std::invalid_argument message. The pipe must end
    // holding only n2 at point 1.
    const std::vector<std::pair<std::function<void()>, std::string>> refusals{
        {[&] { m.connect(pipe, 2, n2); }, joined},
        {[&] { m.connect(pipe, 1, n2); }, joined},
        {[&] { m.connect(pipe, 2, heat); },
         "Connect points are not of the same type of " + pipe_name + " and " + heat.get_complete_name_spec()},
        {[&] { m.connect(pipe, 3, n1); }, pipe_name + " does not have connection point 3"},
        {[&] { m.connect(pipe, 0, n1); }, pipe_name + " does not have connection point 0"},
        {[&] { m.connect(pid, 1, n1); }, "Component PID P2 is not a physical component in this flumo model"},
        {[&] { m.connect(other().add_component("Pipe", at(0, 0)), 2, n1); },
         "Component " + pipe_name + " is not a physical component in this flumo model"},
        {[&] { m.connect(pipe, 2, other().add_node("Hydraulic node", at(0, 0))); },
         "Node N N2 is not found in this flumo model"},
    };
    for (const auto& [call, text] : refusals)
        EXPECT_EQ(message_of<std::invalid_argument>(call), text);
    EXPECT_FALSE(pipe.is_node_connected(2));
    EXPECT_EQ(members(n2), std::vector<flumo_component*>{&pipe});
}

TEST_F(Connecting, DisconnectingReleasesPointsAndDeletesLines)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(0, 0));
    flumo_component& valve = m.add_component("Valve", at(0, 0));
    flumo_component& pid1 = m.add_component("PID controller", at(0, 0));
    flumo_component& pid2 = m.add_component("PID controller", at(0, 0));
    flumo_component& pid3 = m.add_component("PID controller", at(0, 0));
    // Setup: a node between p1 and p2, and pid1's output 1 feeding the valve, pid2 and pid3. A
    // feedback line runs from pid3's output into pid1's input: four lines in all.
    auto& node = static_cast<flumo_node&>(m.connect(p1, 2, p2, 1));
    m.connect(pid1, 1, valve, 3);
    m.connect(pid1, 1, pid2, 1);
    m.connect(pid1, 1, pid3, 1);
    auto& feedback = static_cast<flumo_sig_line&>(m.connect(pid3, 1, pid1, 1));

    // Cleared so that the check after disconnect shows disconnect marks the route graph stale.
    access::route_graph_stale(m) = false;
    // Disconnecting releases only p1's point. The node keeps p2 and stays in the model.
    m.disconnect(p1, 2);
    EXPECT_TRUE(access::route_graph_stale(m));
    EXPECT_FALSE(p1.is_node_connected(2));
    EXPECT_EQ(members(node), std::vector<flumo_component*>{&p2});
    EXPECT_TRUE(m.node_exists(node));
    // Disconnecting a point that is already free, or that was never joined, is accepted without
    // error.
    m.disconnect(p1, 2);
    m.disconnect(p1, 1);

    // The control connection point holds the valve's control line; the line leaves the controller too.
    m.disconnect(valve, 3);
    EXPECT_FALSE(valve.is_sigline_connected(3, true));
    EXPECT_EQ(pid1.get_connected_sigline(1, false).size(), 2u);
    EXPECT_EQ(access::sig_lines(m).size(), 3u);

    // Every line out of the channel goes, from both ends; the line into the controller stays.
    m.disconnect(pid1, 1, false);
    EXPECT_FALSE(pid1.is_sigline_connected(1, false));
    EXPECT_FALSE(pid2.is_sigline_connected(1, true));
    EXPECT_FALSE(pid3.is_sigline_connected(1, true));
    EXPECT_EQ(pid1.get_connected_sigline(1, true), std::vector<flumo_sig_line*>{&feedback});
    EXPECT_EQ(pid3.get_connected_sigline(1, false), std::vector<flumo_sig_line*>{&feedback});
    EXPECT_EQ(access::sig_lines(m).size(), 1u);
    // Disconnecting the input side deletes the feedback line, which also leaves pid3's output
    // channel.
    m.disconnect(pid1, 1, true);
    EXPECT_TRUE(access::sig_lines(m).empty());
    EXPECT_FALSE(pid3.is_sigline_connected(1, false));

    // The two-argument form handles physical components, so a controller is reported as not found.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.disconnect(pid1, 1); }),
              "Component PID P4 is not found in this flumo model");
    // The three-argument form handles control components, so a pipe is refused.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.disconnect(p2, 1, true); }),
              "Component P P2 is not found a ctrl component in this flumo model");
    flumo_component& foreign = other().add_component("Pipe", at(0, 0));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.disconnect(foreign, 1); }),
              "Component P P1 is not found in this flumo model");
}

TEST_F(Connecting, ANamedConnectionNamesWhatItMakesOrTakesItBack)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(0, 0));
    flumo_component& p3 = m.add_component("Pipe", at(0, 0));
    flumo_component& p4 = m.add_component("Pipe", at(0, 0));
    flumo_component& pid1 = m.add_component("PID controller", at(0, 0));
    flumo_component& pid2 = m.add_component("PID controller", at(0, 0));

    // The given name becomes the node's name, with the "N " prefix in its complete name.
    flumo_item& junction = m.connect(p1, 2, p2, 1, "J1");
    EXPECT_EQ(&m.get_node("N J1"), &junction);
    // Repeating the connection with the same name returns the existing node unchanged.
    EXPECT_EQ(&m.connect(p1, 2, p2, 1, "J1"), &junction);
    // A signal line's complete name gets the "Signal " prefix.
    flumo_item& line = m.connect(pid1, 1, pid2, 1, "Ctl");
    EXPECT_EQ(&m.get_signal_line("Signal Ctl"), &line);

    // A name that is taken leaves no node or line behind and no component joined.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.connect(p3, 1, p4, 1, "J1"); }),
              "Node with name N J1 already exists in model");
    // pid2's input channel 2 is free, so only the taken name refuses this line.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.connect(pid1, 1, pid2, 2, "Ctl"); }),
              "Ctl already exists in the model");
    // A 129-character name exceeds the 128-character limit and is refused with std::length_error.
    // p2's point 1 holds the junction, so the junction must also stay as it was.
    EXPECT_EQ(message_of<std::length_error>([&] { m.connect(p3, 1, p2, 1, std::string(129, 'x')); }),
              "String is longer than 128 characters: " + std::string(129, 'x'));
    EXPECT_EQ(access::nodes(m).size(), 1u);
    EXPECT_EQ(access::sig_lines(m).size(), 1u);
    EXPECT_FALSE(p3.is_node_connected(1));
    EXPECT_FALSE(p4.is_node_connected(1));
    // The junction still has only p1 and p2: p3 did not join through any of the refused calls.
    EXPECT_EQ(members(static_cast<flumo_node&>(junction)).size(), 2u);

    // A node that the connection reuses takes the name.
    EXPECT_EQ(&m.connect(p3, 1, p2, 1, "J2"), &junction);
    EXPECT_EQ(junction.get_complete_name_spec(), "N J2");
}

} // namespace
