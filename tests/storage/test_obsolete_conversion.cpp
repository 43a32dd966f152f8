// Replacing the items of obsolete types of an old case by items of their successor types: identity, values,
// texts, links, drawn lines, and the refusals that end a conversion.
#include "model/editing_fixture.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using flumo_test::at;
using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;
using texts = std::vector<std::string>;

// The sample old case (standins/cases/old_case.json), converted in memory.
class ObsoleteConversion : public flumo_test::RecordTest {
protected:
    // Each test reads its own copy of the old case, and the conversion is left to converted(), so
    // a test can look at values as read before anything is replaced.
    void SetUp() override
    {
        RecordTest::SetUp();
        model = std::make_unique<flumo_model>(fixture("old_case"), installation());
    }

    // Runs the conversion on the model read in SetUp and hands it back; a test calls it once,
    // after taking any values it needs from the unconverted case.
    flumo_model& converted()
    {
        access::upgrade_components(*model);
        return *model;
    }

    // The lines at a point of a component, by name.
    static std::vector<flumo_sig_line*> lines_at(const flumo_component& component, int point, bool input_side)
    {
        // The library's order of the lines at a point is not relied on: sorted by name, "Meas A"
        // always comes before "Meas B", so the tests can pick lines by index.
        std::vector<flumo_sig_line*> lines = component.get_connected_sigline(point, input_side);
        std::sort(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->get_name() < b->get_name(); });
        return lines;
    }

    // Built in SetUp, after RecordTest::SetUp has run, because the fixture path is only available
    // then.
    std::unique_ptr<flumo_model> model;
};

TEST_F(ObsoleteConversion, AModelWithoutObsoleteItemsStaysAsItIs)
{
    // Built in memory from current types only, so the conversion should find nothing to replace.
    flumo_model current(path("current.hxi"), installation());
    flumo_component& pipe = current.add_component("Pipe", at(0, 0), "P1");
    flumo_component& valve = current.add_component("Valve", at(10, 0), "V1");
    flumo_component& pid = current.add_component("PID controller", at(10, 10), "C1");
    flumo_component& sensor = current.add_component("Sensor", at(0, 10), "S1");
    // One named node, one named signal line and one line left without a name, so the comparison
    // covers links as well as components.
    current.connect(pipe, 2, valve, 1, "J1");
    current.connect(pid, 1, valve, 3, "Command");
    current.connect(pipe, 1, sensor, 1);
    const auto before = flumo_test::describe(current);

    // The model is described before and after the conversion; any change to components, nodes or
    // lines would show as a difference, and nothing may be recorded as deleted.
    access::upgrade_components(current);
    flumo_test::expect_same(before, flumo_test::describe(current));
    EXPECT_TRUE(access::deleted_phys_keys(current).empty());
    EXPECT_TRUE(access::deleted_sig_line_keys(current).empty());
}

TEST_F(ObsoleteConversion, TheValveKeepsItsIdentityItsValuesByNameAndEveryLine)
{
    flumo_model& m = converted();
    flumo_component& valve = m.get_component("V VO1");
    EXPECT_EQ(valve.get_type_name(), "Valve");
    // The successor keeps the old key and is the very object registered under it, yet it is
    // flagged new and modified, so the save writes it as a fresh record.
    EXPECT_EQ(valve.get_key_as_string(), "H0000012");
    EXPECT_EQ(&access::phys_components(m).at("H0000012"), &valve);
    EXPECT_TRUE(valve.is_new());
    EXPECT_TRUE(valve.is_modified());
    // "Ball" is the second choice of the old type and the third of the new one.
    EXPECT_EQ(valve.get_property("Valve type").get_scalar_str(), "Ball");
    // Values are carried over by property name, not by slot, so they survive a different order of
    // properties in the new type.
    EXPECT_EQ(valve.get_property("Nominal diameter").get_scalar_float(), 0.25f);
    EXPECT_EQ(valve.get_property("Relative opening").get_scalar_float(), 0.8f);
    EXPECT_FALSE(valve.get_property("Closing time").get_spec_status()); // the old type has none
    EXPECT_EQ((texts{valve.get_comment(), valve.get_model_name(), valve.get_ref_id()}),
              (texts{"control valve", "Model B", "VALVE-12"}));
    // Sequence number and angle come from the old item, so the drawing keeps its order and
    // orientation.
    EXPECT_EQ(valve.get_sequence_number(), 2);
    EXPECT_EQ(valve.get_angle(), 90.0f);
    EXPECT_FALSE(valve.is_action_table_used());
    EXPECT_EQ(valve.get_connected_node(1).get_complete_name_spec(), "N J2");
    EXPECT_EQ(valve.get_connected_node(2).get_complete_name_spec(), "N O1");

    // Two sensor lines at point 1 and the control line at the control point, made again with new keys,
    // each with the name, texts and flags of the line it replaces and its drawn lines.
    const std::vector<flumo_sig_line*> sensing = lines_at(valve, 1, false);
    // ASSERT, not EXPECT, because the checks below index both entries.
    ASSERT_EQ(sensing.size(), 2u);
    EXPECT_EQ(sensing[0]->get_name(), "Meas A");
    EXPECT_EQ(sensing[0]->get_comment(), "upstream head");
    EXPECT_EQ(sensing[0]->get_keywords(), texts{"probe"});
    EXPECT_FALSE(sensing[0]->is_disused());
    EXPECT_EQ(sensing[0]->get_input_component(), &m.get_component("SEN S1"));
    EXPECT_EQ(sensing[1]->get_name(), "Meas B");
    EXPECT_EQ(sensing[1]->get_keywords(), (texts{"spare", "probe"}));
    EXPECT_TRUE(sensing[1]->is_disused());
    EXPECT_EQ(sensing[1]->get_input_component(), &m.get_component("SEN S2"));
    // The control line enters the valve at point 3, on the input side, while the sensor lines
    // leave point 1 on the output side.
    const std::vector<flumo_sig_line*> control = lines_at(valve, 3, true);
    ASSERT_EQ(control.size(), 1u);
    EXPECT_EQ(control[0]->get_name(), "Valve command");
    EXPECT_EQ(control[0]->get_comment(), "closes VO1");
    EXPECT_EQ(control[0]->get_output_component(), &m.get_component("PID OP1"));
    // Keys are a letter and seven digits, so comparing them as text orders them like numbers; none
    // of the new lines may reuse a key from S0000030 to S0000034.
    for (const flumo_sig_line* line : {sensing[0], sensing[1], control[0]})
        EXPECT_FALSE(line->get_key_as_string() >= "S0000030" && line->get_key_as_string() <= "S0000034")
            << line->get_key_as_string();
    // The drawn line goes with the new signal line, and its name is the line's name prefixed with
    // "Signal".
    EXPECT_EQ(control[0]->get_all_line_info(), texts{"L0000041"});
    EXPECT_EQ(access::diagram_lines(m).at("L0000041").name, "Signal Valve command");
    EXPECT_EQ(sensing[0]->get_all_line_info(), texts{"L0000042"});
    // The sensors keep the quantities they measure.
    EXPECT_EQ(m.get_component("SEN S2").get_property("Quantity").get_scalar_float(), 2.0f);

    // The replaced items are recorded as deleted, for the save to free their cells.
    const std::vector<int>& deleted = access::deleted_phys_keys(m);
    // Key 12 lies in the deleted list even though the valve kept it: the old record's cell is
    // freed and the successor is saved as new.
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), 12), deleted.end());
    const std::vector<int>& lines = access::deleted_sig_line_keys(m);
    for (int key : {30, 31, 34})
        EXPECT_NE(std::find(lines.begin(), lines.end(), key), lines.end()) << key;
}

TEST_F(ObsoleteConversion, AnObsoleteControllerBecomesAControllerWithTheLinesOfEveryChannel)
{
    flumo_model& m = converted();
    flumo_component& controller = m.get_component("PID OP1");
    EXPECT_EQ(controller.get_type_name(), "PID controller");
    // The controller keeps its C key and is registered among the control components, not the
    // physical ones.
    EXPECT_EQ(controller.get_key_as_string(), "C0000022");
    EXPECT_EQ(&access::ctrl_components(m).at("C0000022"), &controller);
    EXPECT_EQ(controller.get_property("Gain").get_scalar_float(), 1.5f);
    EXPECT_EQ(controller.get_property("Integral time").get_scalar_float(), 4.0f);
    EXPECT_EQ(controller.get_comment(), "old controller");
    EXPECT_EQ(controller.get_keywords(), texts{"loop"});
    // Each entry names a channel, a side, the line expected there and the component at its other
    // end.
    const struct {
        int channel;
        bool input_side;
        std::string line;
        std::string other;
    } links[] = {{1, true, "Head in", "SEN S1"}, {2, true, "Flow in", "SEN S2"}, {1, false, "Valve command", "V VO1"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.line);
        const std::vector<flumo_sig_line*> lines = lines_at(controller, link.channel, link.input_side);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->get_name(), link.line);
        // On the input side, the far end is the component the line comes from; on the output side,
        // it is the component the line goes to.
        const flumo_component* other =
            link.input_side ? lines[0]->get_output_component() : lines[0]->get_input_component();
        EXPECT_EQ(other, &m.get_component(link.other));
    }
}

TEST_F(ObsoleteConversion, ASupplierWithAPointMoreLetsTheNodeThereGo)
{
    flumo_model& m = converted();
    flumo_component& supplier = m.get_component("S SO1");
    EXPECT_EQ(supplier.get_type_name(), "Supplier");
    // The old supplier had two points and the new one has one, so only point 1, joined to J5, is
    // kept.
    EXPECT_EQ(supplier.get_number_of_connnect_points(), 1);
    EXPECT_EQ(supplier.get_connected_node(1).get_complete_name_spec(), "N J5");
    EXPECT_EQ(supplier.get_property("Boundary type").get_scalar_str(), "Discharge");
    EXPECT_EQ(supplier.get_property("Head").get_scalar_float(), 30.0f);
    EXPECT_EQ(supplier.get_comment(), "two-point supplier");
    // The node of the old second point stays, joined to what else it joins.
    const std::vector<flumo_component*> at_j1 = m.get_node("N J1").get_connected_components();
    // J1 loses only the supplier; the pipe still joined there is now its only component.
    EXPECT_EQ(at_j1, std::vector<flumo_component*>{&m.get_component("P PO1")});
}

TEST_F(ObsoleteConversion, ThePipeTakesItsGeometryByNameAndTheProfileColumnsBothHave)
{
    // Reading the case calculated the length along the profile.
    const float length = model->get_component("P PO1").get_property("Length").get_scalar_float();
    flumo_model& m = converted();
    flumo_component& pipe = m.get_component("P PO1");
    EXPECT_EQ(pipe.get_type_name(), "Pipe");
    EXPECT_EQ(pipe.get_property("Geometry input").get_scalar_str(), "l-h");
    EXPECT_EQ(pipe.get_property("Length").get_scalar_float(), length);
    EXPECT_EQ(pipe.get_property("Wall roughness").get_scalar_float(), 0.0005f);
    EXPECT_FALSE(pipe.get_property("Wall thickness").get_spec_status());
    const flumo_table& profile = pipe.get_property("Profile").get_table();
    EXPECT_EQ(profile.get_float_column("X-distance"), (std::vector<float>{0.0f, 60.0f, 120.0f}));
    EXPECT_EQ(profile.get_float_column("Height"), (std::vector<float>{10.0f, 12.0f, 9.0f}));
    // Only the two columns both types have are filled; every other profile column must be left
    // without data.
    for (const std::string& column : profile.get_descriptions()) {
        if (column != "X-distance" && column != "Height") {
            EXPECT_FALSE(profile.has_data(column)) << column;
        }
    }
    EXPECT_EQ(pipe.get_material_name(), "Cast iron");
    EXPECT_EQ(pipe.get_keywords(), (texts{"main", "cast iron"}));
    EXPECT_EQ(&pipe.get_connected_node(1), &m.get_node("N J1"));
    EXPECT_EQ(&pipe.get_connected_node(2), &m.get_node("N J2"));
}

TEST_F(ObsoleteConversion, AnObsoleteNodeBecomesItsSuccessorWithItsKeyLinksSensorAndDrawnLine)
{
    flumo_model& m = converted();
    flumo_node& node = m.get_node("N O1");
    // The obsolete node is replaced in place: new type, same key, same map entry.
    EXPECT_EQ(node.get_type_name(), "Hydraulic node");
    EXPECT_EQ(node.get_key_as_string(), "N0000003");
    EXPECT_EQ(&access::nodes(m).at("N0000003"), &node);
    EXPECT_EQ(node.get_property("Elevation").get_scalar_float(), 8.0f);
    EXPECT_EQ(node.get_comment(), "old junction");
    EXPECT_EQ(node.get_keywords(), texts{"legacy"});
    EXPECT_EQ(node.get_sequence_number(), 4);
    // All three components must point at the successor node object itself, not at a copy or at the
    // old node.
    EXPECT_EQ(&m.get_component("V VO1").get_connected_node(2), &node);
    EXPECT_EQ(&m.get_component("P P1").get_connected_node(1), &node);
    EXPECT_EQ(&m.get_component("SEN S3").get_connected_node(1), &node);
    // L0000040 is the node's drawn line and is named after the node.
    EXPECT_EQ(node.get_all_line_info(), texts{"L0000040"});
    EXPECT_EQ(access::diagram_lines(m).at("L0000040").name, "N O1");
}

TEST_F(ObsoleteConversion, WhatTheSuccessorCannotTakeEndsTheConversion)
{
    // Each entry changes the valve so that the conversion must stop, and gives the text it must
    // stop with.
    const struct {
        const char* what;
        std::function<void(flumo_component& valve)> change;
        std::string message;
    } refusals[] = {
        {"a successor that is obsolete itself",
         [](flumo_component& valve) { valve.set_convert2component("PIPE_OLD"); }, "Pipe (old) is obsolete component"},
        {"a choice the successor's list lacks",
         [](flumo_component& valve) {
             // Gives the old property a list whose chosen entry, here "Needle", the successor's
             // choice list does not hold.
             valve.get_property("Valve type").set_list({"Gate", "Needle"});
             valve.get_property("Valve type").set_scalar(2.0f);
         },
         "Value Needlenot in dropdown list"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // A fresh model for each refusal, so the change made in one case cannot carry over into
        // the next.
        flumo_model m(fixture("old_case"), installation());
        refusal.change(m.get_component("V VO1"));
        // message_of catches any std::exception and returns its text, which must match the message
        // in full.
        EXPECT_EQ(message_of<std::exception>([&] { access::upgrade_components(m); }), refusal.message);
    }
}

} // namespace
