// Control components on disk: what a new record holds, moved and flipped components, what sensors
// measure, and components that the case does not hold.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::cell_floats;
using flumo_test::cell_ints;
using flumo_test::cell_text;
using flumo_test::cell_texts;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using ControlRecords = flumo_test::RecordTest;

flumo_component& placed(flumo_model& model, const std::string& type, int number)
{
    flumo_component& component = flumo_test::place_component(model, type, number, type + std::to_string(number));
    component.set_output_channel_type(access::definitions(model).get_chanl_out_types(type));
    component.set_new(true);
    return component;
}

TEST_F(ControlRecords, ANewRecordHoldsItsTypeChannelsAndPosition)
{
    const std::string file = fixture("every_type");
    const int cells = cells_of(file, "C_COMPONENTS");
    {
        flumo_model model(file, installation());
        flumo_component& splitter = placed(model, "SIGSPLIT", 97);
        splitter.set_position({5.0f, 6.0f});
        flumo_component& sensor = placed(model, "SENSOR", 98);
        sensor.set_class_name("SENSOR");
        model.save_model_input();
    }
    // The splitter takes the free cell 3, the sensor the next new cell.
    EXPECT_EQ(cell_text(file, "C_COMPONENTS", "C_comp_key", 3), "C0000097");
    EXPECT_EQ(cell_text(file, "C_COMPONENTS", "Comp_type", 3), "CTR");
    EXPECT_EQ(cell_text(file, "C_COMPONENTS", "Comp_type", cells + 1), "HYDR_SEN");
    const std::vector<std::string> outputs = cell_texts(file, "C_COMPONENTS", "Chanl_out_type", 3, 16);
    EXPECT_EQ(std::vector<std::string>(outputs.begin(), outputs.begin() + 4),
              (std::vector<std::string>{"analog", "analog", "binary", ""}));
    EXPECT_EQ(cell_ints(file, "C_COMPONENTS", "N_output_chanl", 3)[0], 3);
    EXPECT_EQ(cell_ints(file, "C_COMPONENTS", "N_input_chanl", 3)[0], 1);
    flumo_model model(file, installation());
    EXPECT_EQ(access::ctrl_components(model).at("C0000097").get_position(), (std::vector<float>{5.0f, 6.0f}));
    EXPECT_EQ(access::ctrl_components(model).at("C0000097").get_comp_num(), 2);
}

TEST_F(ControlRecords, AMovedOrFlippedComponentKeepsItsPlaceAndFlip)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        access::ctrl_components(model).at("C0000042").set_position({-7.0f, 8.0f});
        access::ctrl_components(model).at("C0000043").set_flipped(true);
        model.save_model_input();
    }
    flumo_model model(file, installation());
    EXPECT_EQ(access::ctrl_components(model).at("C0000042").get_position(), (std::vector<float>{-7.0f, 8.0f}));
    EXPECT_TRUE(access::ctrl_components(model).at("C0000043").get_is_flipped());
    EXPECT_FALSE(access::ctrl_components(model).at("C0000042").get_is_flipped());
}

TEST_F(ControlRecords, ASensorRecordNamesWhatItMeasures)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        for (const char* key : {"C0000040", "C0000041"})
            access::ctrl_components(model).at(key).set_comment("checked");
        model.save_model_input();
    }
    // S1 (cell 1) measures node J2; S2 (cell 2) measures pipe P1 at its point 1 through its line.
    EXPECT_EQ(cell_text(file, "C_COMPONENTS", "H_comp_key", 1), "N0000002");
    EXPECT_EQ(cell_ints(file, "C_COMPONENTS", "C_comp_hcomp_con", 1)[0], 0);
    EXPECT_EQ(cell_text(file, "C_COMPONENTS", "H_comp_key", 2), "H0000021");
    EXPECT_EQ(cell_ints(file, "C_COMPONENTS", "C_comp_hcomp_con", 2)[0], 1);
    flumo_model model(file, installation());
    EXPECT_EQ(access::ctrl_components(model).at("C0000040").get_connected_node(1).get_name(), "J2");
    EXPECT_EQ(access::nodes(model).at("N0000002").get_connected_components().size(), 5u);
}

TEST_F(ControlRecords, ASensorReadsTheQuantitiesOfThePointItsLineLeaves)
{
    // On a pipe's own point a sensor chooses among the pipe's outputs too; on a hydraulic point among the
    // quantities of its class only. Each opens with the list and the choice it was saved with.
    const std::string file = path("sensors.hxi");
    std::vector<std::string> along, at_end;
    {
        flumo_model model(file, installation());
        flumo_component& pipe = model.add_component("Pipe", {0, 0}, "Line");
        model.connect(pipe, 3, model.add_component("Sensor", {0, 0}, "Along"), 1);
        model.connect(pipe, 2, model.add_component("Sensor", {0, 0}, "End"), 1);
        flumo_property& own = model.get_component("SEN Along").get_property("Quantity");
        along = own.get_list();
        own.set_scalar(along.back());
        at_end = model.get_component("SEN End").get_property("Quantity").get_list();
        model.save_model_input();
    }
    ASSERT_GT(along.size(), at_end.size());
    flumo_model model(file, installation());
    const flumo_property& own = model.get_component("SEN Along").get_property("Quantity");
    EXPECT_EQ(own.get_list(), along);
    EXPECT_EQ(own.get_selected_item(), along.back());
    EXPECT_EQ(model.get_component("SEN End").get_property("Quantity").get_list(), at_end);
}

TEST_F(ControlRecords, OnlyASensorMeasuresAtANode)
{
    const std::string file = fixture("every_type");
    set_cell_texts(file, "C_COMPONENTS", "H_comp_key", 4, {"N0000002"});
    EXPECT_EQ(message_of<std::invalid_argument>([&] { flumo_model model(file, installation()); }),
              "Component PID PID1 is not a physical component in this flumo model");
}

TEST_F(ControlRecords, ASensorThatNoLongerMeasuresWhatItsQuantityNamesStillOpens)
{
    // S2 measures pipe P1 through its line S0000050, S1 measures node J2; each edit takes away what one of
    // them measures, and the saved case must open again with that sensor's quantity not given.
    struct row {
        const char* edit;
        const char* sensor;
    };
    for (const row r : {row{"delete the measured pipe", "C0000041"}, row{"delete the measuring line", "C0000041"},
                        row{"delete the measured node", "C0000040"}}) {
        SCOPED_TRACE(r.edit);
        const std::string file = fixture("every_type");
        {
            flumo_model model(file, installation());
            const std::string edit = r.edit;
            if (edit == "delete the measured pipe")
                model.delete_component(access::phys_components(model).at("H0000021"));
            else if (edit == "delete the measuring line")
                model.delete_sig_line(access::sig_lines(model).at("S0000050"));
            else
                model.delete_node(access::nodes(model).at("N0000002"));
            model.save_model_input();
        }
        flumo_model model(file, installation());
        const flumo_property& quantity = access::ctrl_components(model).at(r.sensor).get_property("Quantity");
        EXPECT_FALSE(quantity.get_spec_status());
        EXPECT_TRUE(quantity.get_list().empty());
        // The other sensor keeps its quantity.
        const char* other = std::string(r.sensor) == "C0000041" ? "C0000040" : "C0000041";
        EXPECT_TRUE(access::ctrl_components(model).at(other).get_property("Quantity").get_spec_status());
    }
}

// A component added since the save has no cell to read again: it keeps its values, and once saved it is
// read again from the cell it took (the case's free cell).
TEST_F(ControlRecords, InputIsReadAgainOnlyForComponentsTheCaseHolds)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        flumo_component& added = model.add_component("PID controller", {5.0f, 6.0f}, "PID9");
        added.get_property("Gain").set_scalar(4.0f);
        added.set_comment("added");
        model.reload_input();
        EXPECT_EQ(added.get_property("Gain").get_scalar_float(), 4.0f);
        EXPECT_EQ(added.get_comment(), "added");
        model.save_model_input();
        model.reload_input();
        EXPECT_EQ(added.get_comp_num(), 2);
    }
    flumo_model reopened(file, installation());
    EXPECT_EQ(reopened.get_component("PID PID9").get_property("Gain").get_scalar_float(), 4.0f);
    EXPECT_EQ(reopened.get_component("PID PID9").get_comment(), "added");
}

} // namespace
