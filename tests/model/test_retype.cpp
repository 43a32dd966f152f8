// Changing the type of a component or a node: what is carried over, what goes, and refusals that leave
// the model as it was.
#include "definitions/flumo_def.h"
#include "model/editing_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using flumo_test::at;
using flumo_test::installation;
using flumo_test::members;
using flumo_test::message_of;
using access = flumo_model_testing;

using Retyping = flumo_test::EditingTest;

// Retyping builds a new component under the new prefix (V for Valve), keeping name, position and
// both nodes. The old key leaves the index, and the counts stay at three.
TEST_F(Retyping, TheReplacementKeepsNamePositionAndNodes)
{
    flumo_model& m = *model;
    flumo_component& before = m.add_component("Pipe", at(3, 4), "Main");
    flumo_component& up = m.add_component("Pipe", at(0, 0));
    flumo_component& down = m.add_component("Pipe", at(0, 0));
    // The inlet node joins point 2 of up to point 1 of the pipe being retyped. The outlet joins
    // its point 2 to point 1 of down.
    auto& inlet = static_cast<flumo_node&>(m.connect(up, 2, before, 1));
    auto& outlet = static_cast<flumo_node&>(m.connect(before, 2, down, 1));
    const std::string old_key = before.get_key_as_string();

    m.change_comp_type("P Main", "Valve");
    flumo_component& after = m.get_component("V Main");
    EXPECT_EQ(after.get_type_name(), "Valve");
    EXPECT_EQ(after.get_position(), at(3, 4));
    EXPECT_EQ(&after.get_connected_node(1), &inlet);
    EXPECT_EQ(&after.get_connected_node(2), &outlet);
    // The replacement takes the old component's place in each node's member list, after the
    // neighbour already there.
    EXPECT_EQ(members(inlet), (std::vector<flumo_component*>{&up, &after}));
    EXPECT_EQ(members(outlet), (std::vector<flumo_component*>{&down, &after}));
    EXPECT_FALSE(m.component_exists("P Main"));
    EXPECT_FALSE(access::phys_components(m).count(old_key));
    // The replacement gets a fresh key, so anything holding the old key will no longer find it.
    EXPECT_NE(after.get_key_as_string(), old_key);
    EXPECT_EQ(access::phys_components(m).size(), 3u);
    EXPECT_EQ(access::phys_comp_names(m).size(), 3u);
}

// Properties whose names also exist in the new type keep their values. Wall roughness, which
// Slurry pipe lacks, is dropped.
TEST_F(Retyping, InputValuesComeAlongButNotTheOldTypesLimitsOrLinks)
{
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0), "Line");
    pipe.get_property("Length").set_scalar(120.0f);
    pipe.get_property("Geometry input").set_scalar(std::string("l-h"));
    pipe.get_property("Inner diameter").set_scalar(0.3f);
    pipe.get_property("Wall roughness").set_scalar(0.001f);

    m.change_comp_type("P Line", "Slurry pipe");
    flumo_component& slurry = m.get_component("SP Line");
    EXPECT_EQ(slurry.get_property("Length").get_scalar_float(), 120.0f);
    EXPECT_EQ(slurry.get_property("Geometry input").get_scalar_str(), "l-h");
    EXPECT_EQ(slurry.get_property("Inner diameter").get_scalar_float(), 0.3f);
    EXPECT_FALSE(slurry.contains_property("Wall roughness"));
    // Each property keeps the new type's own place among the input specifications ...
    const flumo_component& prototype = access::definitions(m).get_component_prototype("SLURPIPE");
    EXPECT_EQ(slurry.get_property("Inner diameter").get_index(),
              prototype.get_const_property("Inner diameter").get_index());
    // ... and follows its own governing choice, not the replaced pipe's.
    EXPECT_TRUE(slurry.get_property("Profile").is_visible());
    // Switching Geometry input from "l-h" to "Length" hides Profile. Visibility follows the slurry
    // pipe's own rules after the retype.
    slurry.get_property("Geometry input").set_scalar(std::string("Length"));
    EXPECT_FALSE(slurry.get_property("Profile").is_visible());
}

// A retype to the same tank type keeps the species count at one, both in the model and in the new
// tank.
TEST_F(Retyping, ATankOfSpeciesBeyondTheCasesCountComesAlongWhole)
{
    // The tank holds values for every species its type knows, also those the case does not count yet.
    flumo_model& m = *model;
    m.add_component("Multi species supplier tank", at(0, 0), "Feed");
    m.change_comp_type("MT Feed", "Multi species supplier tank");
    EXPECT_EQ(m.get_number_of_species(), 1);
    EXPECT_EQ(m.get_component("MT Feed").get_number_of_species(), 1);
}

TEST_F(Retyping, PointsAndControlLinesTheNewTypeLacksAreReleased)
{
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0), "End");
    flumo_component& up = m.add_component("Pipe", at(0, 0));
    flumo_component& down = m.add_component("Pipe", at(0, 0));
    auto& inlet = static_cast<flumo_node&>(m.connect(up, 2, pipe, 1));
    auto& outlet = static_cast<flumo_node&>(m.connect(pipe, 2, down, 1));

    // Supplier keeps point 1 but has no point 2, so the outlet link is released. The outlet node
    // stays with down as its only member.
    m.change_comp_type("P End", "Supplier");
    flumo_component& supplier = m.get_component("S End");
    EXPECT_EQ(&supplier.get_connected_node(1), &inlet);
    EXPECT_EQ(members(outlet), std::vector<flumo_component*>{&down});
    EXPECT_TRUE(m.node_exists(outlet));

    // A controllable type of the same signal takes the control line at its own control point; one of
    // another signal type drops it.
    flumo_component& pid = m.add_component("PID controller", at(0, 0));
    flumo_component& valve = m.add_component("Valve", at(0, 0), "Gate");
    // The control line ends at point 3 of the valve. After the retype to Supplier, it ends at the
    // supplier's point 2.
    auto& line = static_cast<flumo_sig_line&>(m.connect(pid, 1, valve, 3));
    m.change_comp_type("V Gate", "Supplier");
    flumo_component& controlled = m.get_component("S Gate");
    EXPECT_EQ(line.get_input_component(), &controlled);
    EXPECT_EQ(line.get_input_connection_point(), 2);
    EXPECT_EQ(controlled.get_connected_sigline(2, true), std::vector<flumo_sig_line*>{&line});

    // Pump has no control point for an analog line. The line is deleted and the controller's
    // output point 1 is freed.
    m.change_comp_type("S Gate", "Pump");
    EXPECT_TRUE(access::sig_lines(m).empty());
    EXPECT_FALSE(pid.is_sigline_connected(1, false));
}

// Of the three lines, the one at the controller's second input is dropped by the splitter. The
// line at input 1 and the output line stay with the new component.
TEST_F(Retyping, ControlComponentsKeepTheLinesTheirChannelsTake)
{
    flumo_model& m = *model;
    flumo_component& source = m.add_component("PID controller", at(0, 0));
    flumo_component& pid = m.add_component("PID controller", at(0, 0), "Mid");
    flumo_component& target = m.add_component("PID controller", at(0, 0));
    auto& in1 = static_cast<flumo_sig_line&>(m.connect(source, 1, pid, 1));
    m.connect(source, 1, pid, 2);
    auto& out = static_cast<flumo_sig_line&>(m.connect(pid, 1, target, 1));

    m.change_comp_type("PID Mid", "Signal splitter");
    flumo_component& splitter = m.get_component("SPL Mid");
    EXPECT_EQ(in1.get_input_component(), &splitter);
    EXPECT_EQ(out.get_output_component(), &splitter);
    EXPECT_EQ(source.get_connected_sigline(1, false), std::vector<flumo_sig_line*>{&in1});
    EXPECT_EQ(access::sig_lines(m).size(), 2u);

    // A sensor at a node measures there as a sensor of the new type.
    flumo_component& sensor = m.add_component("Sensor", at(0, 0), "Probe");
    flumo_node& node = m.add_node("Hydraulic node", at(0, 0));
    m.connect(sensor, 1, node);
    m.change_comp_type("SEN Probe", "Sensor");
    flumo_component& probe = m.get_component("SEN Probe");
    // Even a retype to the same type puts a new object in place of the old one at the node.
    EXPECT_NE(&probe, &sensor);
    EXPECT_EQ(members(node), std::vector<flumo_component*>{&probe});
    EXPECT_EQ(&probe.get_connected_node(1), &node);
}

// A retype is refused while a connected sensor measures a quantity the new type lacks. Otherwise,
// the sensor's quantity list becomes the new type's list.
TEST_F(Retyping, SensorsKeepWhatTheyMeasureOrTheChangeIsRefused)
{
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0), "Main");
    flumo_component& speed = m.add_component("Sensor", at(0, 0), "Speed");
    flumo_component& head = m.add_component("Sensor", at(0, 0), "Head");
    m.connect(pipe, 1, speed, 1);
    m.connect(pipe, 2, head, 1);
    speed.get_property("Quantity").set_scalar(std::string("Velocity"));
    head.get_property("Quantity").set_scalar(std::string("Head"));

    // A valve offers no velocity: a case saved so could not be read again.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_comp_type("P Main", "Valve"); }),
              "SEN Speed measures Velocity, which Valve does not offer");
    // After the refusal, the pipe stays in place and the Speed sensor still offers the PIPE
    // quantities.
    EXPECT_EQ(&m.get_component("P Main"), &pipe);
    EXPECT_EQ(speed.get_property("Quantity").get_list(), access::definitions(m).get_sensor_quantities("PIPE"));

    // Disconnecting Speed removes the only obstacle, since Valve does offer Head.
    m.disconnect(speed, 1, true);
    m.change_comp_type("P Main", "Valve");
    // Head stays chosen while the list changes to the VALVE quantities.
    EXPECT_EQ(head.get_property("Quantity").get_list(), access::definitions(m).get_sensor_quantities("VALVE"));
    EXPECT_EQ(head.get_property("Quantity").get_scalar_str(), "Head");

    flumo_component& probe = m.add_component("Sensor", at(0, 0), "Probe");
    flumo_node& node = m.add_node("Hydraulic node", at(0, 0), "J");
    m.connect(probe, 1, node);
    probe.get_property("Quantity").set_scalar(std::string("Head"));
    // Node retypes make the same check against the sensors connected at the node.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_node_type("N J", "Heat node"); }),
              "SEN Probe measures Head, which Heat node does not offer");
    EXPECT_EQ(&m.get_node("N J"), &node);
}

// Sensors at a node, on a line, on a pipe, with a chosen quantity and with none are each retyped
// to Sensor. After saving and reopening, each shows the same quantity list and specification
// status as the reread case.
TEST_F(Retyping, ASensorOfItsOwnTypeAgainOffersWhatItMeasuresAsTheReopenedCase)
{
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0), "Main");
    flumo_node& node = m.add_node("Hydraulic node", at(0, 0), "J");
    m.connect(pipe, 1, node);
    m.connect(m.add_component("Sensor", at(0, 0), "AtNode"), 1, node);
    m.connect(pipe, 2, m.add_component("Sensor", at(0, 0), "ByLine"), 1);
    m.connect(pipe, 3, m.add_component("Sensor", at(0, 0), "OfPipe"), 1);
    flumo_component& chosen = m.add_component("Sensor", at(0, 0), "Chosen");
    m.connect(pipe, 2, chosen, 1);
    chosen.get_property("Quantity").set_scalar(std::string("Velocity"));
    // One that measures nothing offers nothing, and keeps the choice of none it was given.
    m.add_component("Sensor", at(0, 0), "Idle").get_property("Quantity").set_scalar(0.0f);
    // Saving first puts the sensors on file under their original objects. The second save, after
    // the retypes, is the one reread from a.hxi.
    m.save_model_input();

    const std::vector<std::string> names = {"SEN AtNode", "SEN ByLine", "SEN OfPipe", "SEN Chosen", "SEN Idle"};
    for (const std::string& name : names)
        m.change_comp_type(name, "Sensor");
    m.save_model_input();
    flumo_model again(path("a.hxi"), installation());
    for (const std::string& name : names) {
        const flumo_property& shown = m.get_component(name).get_property("Quantity");
        const flumo_property& reread = again.get_component(name).get_property("Quantity");
        // Only the idle sensor, which measures nothing, has an empty list.
        EXPECT_EQ(shown.get_list().empty(), name == "SEN Idle") << name;
        EXPECT_EQ(shown.get_list(), reread.get_list()) << name;
        EXPECT_EQ(shown.get_spec_status(), reread.get_spec_status()) << name;
    }
    EXPECT_EQ(m.get_component("SEN Chosen").get_property("Quantity").get_scalar_str(), "Velocity");
    EXPECT_EQ(again.get_component("SEN Chosen").get_property("Quantity").get_scalar_str(), "Velocity");
    EXPECT_TRUE(again.get_component("SEN Idle").get_property("Quantity").get_spec_status());
}

TEST_F(Retyping, ARefusalLeavesTheModelAsItWas)
{
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0), "Main");
    flumo_component& up = m.add_component("Pipe", at(0, 0));
    auto& node = static_cast<flumo_node&>(m.connect(up, 2, pipe, 1));
    flumo_component& pid = m.add_component("PID controller", at(0, 0), "Ctl");
    flumo_component& source = m.add_component("PID controller", at(0, 0));
    auto& line = static_cast<flumo_sig_line&>(m.connect(source, 1, pid, 1));
    m.add_component("Valve", at(0, 0), "Taken");
    flumo_component& taken_by_name = m.add_component("Pipe", at(0, 0), "Taken");
    const auto physical = access::phys_components(m).size();
    const auto control = access::ctrl_components(m).size();

    // One refusal per check: node point types, physical and control kinds, signal type at a sensor
    // point, a name the new prefix makes taken, and an unknown type. HX H9 comes from the model's
    // numbering, as eight items come before it.
    const std::vector<std::pair<std::function<void()>, std::string>> refusals{
        {[&] { m.change_comp_type("P Main", "Heat exchanger"); },
         "Connect points are not of the same type of HX H9 and " + node.get_complete_name_spec()},
        {[&] { m.change_comp_type("P Main", "PID controller"); },
         "Cannot convert control component to physical component or visa versa"},
        {[&] { m.change_comp_type("PID Ctl", "Sensor"); },
         "Cannot connect signal line of type analog to sensor connection point"},
        {[&] { m.change_comp_type("P Taken", "Valve"); }, "Component with name Taken already exists in model"},
        {[&] { m.change_comp_type("P Main", "No such type"); }, "No such type not know in Flumodef"},
    };
    for (const auto& [call, text] : refusals)
        EXPECT_EQ(message_of<std::invalid_argument>(call), text);

    // The unchanged counts and links show that no refused call left a replacement or moved a line
    // behind.
    EXPECT_EQ(access::phys_components(m).size(), physical);
    EXPECT_EQ(access::ctrl_components(m).size(), control);
    EXPECT_EQ(&m.get_component("P Main"), &pipe);
    EXPECT_EQ(&m.get_component("P Taken"), &taken_by_name);
    EXPECT_EQ(members(node), (std::vector<flumo_component*>{&up, &pipe}));
    EXPECT_EQ(line.get_input_component(), &pid);
    EXPECT_EQ(pid.get_connected_sigline(1, true), std::vector<flumo_sig_line*>{&line});
}

TEST_F(Retyping, ANodeKeepsItsComponentsDrawnLinesAndValues)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(0, 0));
    // Joining the pipes with the name "J" gives the node the complete name "N J".
    flumo_item& joint = m.connect(p1, 2, p2, 1, "J");
    auto& before = static_cast<flumo_node&>(joint);
    before.get_property("Elevation").set_scalar(12.5f);
    flumo_diagram_lines& drawn = m.add_diagram_line("N J", "Free", "Free", {0, 1}, {0, 1}, 0, 1);
    const std::string old_key = before.get_key_as_string();

    m.change_node_type("N J", "Heat node");
    // The Heat node prefix turns "N J" into "TN J", and the drawn line is renamed to match.
    flumo_node& after = m.get_node("TN J");
    EXPECT_EQ(after.get_type_name(), "Heat node");
    EXPECT_EQ(after.get_property("Elevation").get_scalar_float(), 12.5f);
    EXPECT_EQ(&p1.get_connected_node(2), &after);
    EXPECT_EQ(members(after), (std::vector<flumo_component*>{&p1, &p2}));
    EXPECT_EQ(after.get_all_line_info(), std::vector<std::string>{drawn.key});
    EXPECT_EQ(m.get_all_diagram_lines().size(), 1u);
    EXPECT_EQ(drawn.name, "TN J");
    EXPECT_FALSE(m.node_exists("N J"));
    EXPECT_FALSE(access::nodes(m).count(old_key));

    // Refused before anything moves: a name the new prefix makes taken, a drawn line that is missing.
    m.add_node("Hydraulic node", at(0, 0), "J");
    // The new hydraulic node "N J" would become "TN J", which is already taken, so the retype is
    // refused.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_node_type("N J", "Heat node"); }),
              "Node with name TN J already exists in model");
    flumo_node& lost = m.get_node("N J");
    // The node now records a line key that the model does not hold, and the Gas node retype is
    // refused on that.
    lost.add_lines_info("L9999999");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.change_node_type("N J", "Gas node"); }),
              "No line with key: L9999999 exists in model");
    // Both refusals leave exactly the two nodes, and the lookup still gives the same node object.
    EXPECT_EQ(access::nodes(m).size(), 2u);
    EXPECT_EQ(&m.get_node("N J"), &lost);
}

} // namespace
