// Item value cells: which status means a value, how choices and numbers are kept, which slots a save
// touches, values taken back to "not given", and cells that held a deleted item.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::cell_floats;
using flumo_test::cell_ints;
using flumo_test::cell_texts;
using flumo_test::installation;
using flumo_test::set_cell_floats;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using ValueCells = flumo_test::RecordTest;

// Every value cell holds 36 slots; the helpers below read and write whole cells of this many
// values, and the refusal messages at the end name the same count.
constexpr int slots = 36;

// The fixture's node J2 holds its elevation in slot 0 of cell 2.
TEST_F(ValueCells, OnlyTheStatusHGivesAValue)
{
    // One case per row: the status letter put in slot 0 of cell 2, and whether the model must then
    // report the elevation as given.
    struct row {
        const char* status;
        bool given;
    };
    // Only the capital "H" counts; a dash, an empty status and a lowercase "h" all leave the value
    // not given, so the check is case-sensitive.
    for (const row& r : {row{"H", true}, row{"-", false}, row{"", false}, row{"h", false}}) {
        const std::string file = fixture("every_type");
        // The whole cell of one-byte status texts is read, only slot 0 is changed, and the whole
        // cell is written back, so the other slots keep what the fixture put there.
        std::vector<std::string> status = cell_texts(file, "H_NODES", "Spec_status_nis", 2, slots, 1);
        status[0] = r.status;
        set_cell_texts(file, "H_NODES", "Spec_status_nis", 2, status, 1);
        std::vector<float> numbers = cell_floats(file, "H_NODES", "Spec_numval_nis", 2, slots);
        // The number is written for every row, so a status other than "H" must hide a value that
        // is plainly present in the file.
        numbers[0] = 12.5f;
        set_cell_floats(file, "H_NODES", "Spec_numval_nis", 2, numbers);

        flumo_model model(file, installation());
        const flumo_property& elevation = access::nodes(model).at("N0000002").get_property("Elevation");
        EXPECT_EQ(elevation.get_spec_status(), r.given) << '"' << r.status << '"';
        // The number is compared only when the status gives it.
        if (r.given) {
            EXPECT_EQ(elevation.get_scalar_float(), 12.5f);
        }
    }
}

TEST_F(ValueCells, AChoiceIsReadByItsPositionAlone)
{
    const std::string file = fixture("every_type");
    // P1 (record cell 2) keeps "Cross section" in common slot 11.
    std::vector<float> numbers = cell_floats(file, "H_COM_SPEC_VAL", "Spec_numval_his", 2, slots);
    // Slot 11 gets the number 2 while its text says "Circular"; the model answers "Rectangle", so
    // the number alone picks the item and the text plays no part in reading it.
    numbers[11] = 2.0f;
    set_cell_floats(file, "H_COM_SPEC_VAL", "Spec_numval_his", 2, numbers);
    // Choice texts are read as 16-byte fields, one per slot.
    std::vector<std::string> texts = cell_texts(file, "H_COM_SPEC_VAL", "Spec_chrval_his", 2, slots, 16);
    texts[11] = "Circular";
    set_cell_texts(file, "H_COM_SPEC_VAL", "Spec_chrval_his", 2, texts, 16);
    flumo_model model(file, installation());
    EXPECT_EQ(access::phys_components(model).at("H0000021").get_property("Cross section").get_selected_item(),
              "Rectangle");
}

TEST_F(ValueCells, ASaveWritesTheChangedSlotsAndKeepsTheOthers)
{
    const std::string file = fixture("every_type");
    // A number in a slot no property of a node uses stays where it is.
    std::vector<float> numbers = cell_floats(file, "H_NODES", "Spec_numval_nis", 2, slots);
    // Slot 30 is used by no node property; if the save rewrote the whole cell from the model, this
    // 77 would be lost.
    numbers[30] = 77.0f;
    set_cell_floats(file, "H_NODES", "Spec_numval_nis", 2, numbers);
    // Cell 3 is taken before the save to show that a change to cell 2 leaves the neighbouring cell
    // byte for byte as it was.
    const std::vector<float> untouched = cell_floats(file, "H_NODES", "Spec_numval_nis", 3, slots);
    {
        flumo_model model(file, installation());
        access::nodes(model).at("N0000002").get_property("Demand").set_scalar(0.75f);
        model.save_model_input();
    }
    const std::vector<float> stored = cell_floats(file, "H_NODES", "Spec_numval_nis", 2, slots);
    // Slot 0, the elevation, keeps the fixture's 12 because nothing changed it; slot 1 takes the
    // new demand and its status becomes "H".
    EXPECT_EQ(stored[0], 12.0f);
    EXPECT_EQ(stored[1], 0.75f);
    EXPECT_EQ(stored[30], 77.0f);
    EXPECT_EQ(cell_texts(file, "H_NODES", "Spec_status_nis", 2, slots, 1)[1], "H");
    EXPECT_EQ(cell_floats(file, "H_NODES", "Spec_numval_nis", 3, slots), untouched);
}

TEST_F(ValueCells, AValueTakenBackIsSavedAsNotGiven)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        flumo_property& demand = access::nodes(model).at("N0000001").get_property("Demand");
        // Clearing the status alone is not enough: the property is also marked modified, which
        // makes the save write its slot.
        demand.set_spec_status(false);
        demand.set_modified(true);
        flumo_property& gain = access::ctrl_components(model).at("C0000042").get_property("Gain");
        gain.set_spec_status(false);
        gain.set_modified(true);
        flumo_property& offset = access::phys_components(model).at("H0000035").get_property("Control offset");
        offset.set_spec_status(false);
        offset.set_modified(true);
        model.save_model_input();
    }
    // Demand is slot 1 of node cell 1; taken back, its status in the file becomes "-".
    EXPECT_EQ(cell_texts(file, "H_NODES", "Spec_status_nis", 1, slots, 1)[1], "-");
    flumo_model model(file, installation());
    EXPECT_FALSE(access::nodes(model).at("N0000001").get_property("Demand").get_spec_status());
    EXPECT_FALSE(access::ctrl_components(model).at("C0000042").get_property("Gain").get_spec_status());
    EXPECT_FALSE(access::phys_components(model).at("H0000035").get_property("Control offset").get_spec_status());
    // Integral time, on the same controller as Gain, stays given, so taking back one value leaves
    // the other slots of the cell alone.
    EXPECT_TRUE(access::ctrl_components(model).at("C0000042").get_property("Integral time").get_spec_status());
}

TEST_F(ValueCells, ANewItemInTheCellOfADeletedOneKeepsNothingOfIt)
{
    const std::string file = fixture("every_type");
    // Cell 4 of the nodes and cell 3 of the control components are free; give them a deleted item's values.
    std::vector<std::string> given(slots, "H");
    // Every slot of the free cells is marked given and holds 99, as if a deleted item had left its
    // values behind.
    set_cell_texts(file, "H_NODES", "Spec_status_nis", 4, given, 1);
    set_cell_floats(file, "H_NODES", "Spec_numval_nis", 4, std::vector<float>(slots, 99.0f));
    set_cell_texts(file, "C_COMPONENTS", "Spec_status_cis", 3, given, 1);
    set_cell_floats(file, "C_COMPONENTS", "Spec_numval_cis", 3, std::vector<float>(slots, 99.0f));
    {
        flumo_model model(file, installation());
        flumo_node& node = flumo_test::place_node(model, "HNODE", 70, "J70");
        node.set_new(true);
        flumo_component& controller = flumo_test::place_component(model, "OLDPID", 71, "PID71");
        controller.set_output_channel_type(access::definitions(model).get_chanl_out_types("OLDPID"));
        controller.set_new(true);
        model.save_model_input();
        // Placed in the free cells, the new node gets group index 3 for cell 4 and the controller
        // comp number 2 for cell 3: each is one less than the cell number.
        EXPECT_EQ(node.get_group_index(), 3);
        EXPECT_EQ(controller.get_comp_num(), 2);
    }
    EXPECT_EQ(cell_texts(file, "H_NODES", "H_node_key", 4)[0], "N0000070");
    EXPECT_EQ(cell_texts(file, "C_COMPONENTS", "C_comp_key", 3)[0], "C0000071");
    // Slot 20 reads 0 and not the 99 left behind, so the save wrote over the whole cell of the new
    // node.
    EXPECT_EQ(cell_floats(file, "H_NODES", "Spec_numval_nis", 4, slots)[20], 0.0f);
    flumo_model model(file, installation());
    const flumo_node& node = access::nodes(model).at("N0000070");
    // Elevation reads as not given although the cell held "H" in every slot before the save.
    EXPECT_FALSE(node.get_const_property("Elevation").get_spec_status());
    // The type's default of a new item is a given value and is kept as one.
    EXPECT_EQ(node.get_const_property("Demand").get_scalar_float(), 0.0f);
    const flumo_component& controller = access::ctrl_components(model).at("C0000071");
    EXPECT_FALSE(controller.get_const_property("Gain").get_spec_status());
    EXPECT_FALSE(controller.get_const_property("Integral time").get_spec_status());
}

TEST_F(ValueCells, AControlChoiceKeepsItsTextAndShownMarkAndASensorItsQuantity)
{
    const std::string file = fixture("every_type");
    std::string quantity;
    {
        flumo_model model(file, installation());
        // Setting Control action to 1 must store the text "Direct" and the shown mark -1 in slot 0
        // of the controller's cell.
        access::ctrl_components(model).at("C0000042").get_property("Control action").set_scalar(1.0f);
        flumo_component& sensor = access::ctrl_components(model).at("C0000040");
        flumo_property& measured = sensor.get_property("Quantity");
        measured.set_scalar(2.0f);
        // The expected text is the short quantity name of the property that the sensor's new
        // choice selects on its connected node 1.
        quantity = sensor.get_connected_node(1).get_property(measured.get_selected_item()).get_short_quant_name();
        model.save_model_input();
    }
    // PID1 stands in cell 4 with "Control action" in slot 0; S1 in cell 1 with "Quantity" in slot 0.
    EXPECT_EQ(cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", 4, slots, 16)[0], "Direct");
    // Shown marks are read as whole integers per slot, not as texts.
    EXPECT_EQ(cell_ints(file, "C_COMPONENTS", "Spec_isvisb_cis", 4, slots)[0], -1);
    EXPECT_EQ(cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", 1, slots, 16)[0], quantity);
    flumo_model model(file, installation());
    EXPECT_EQ(access::ctrl_components(model).at("C0000040").get_property("Quantity").get_scalar_float(), 2.0f);
}

// The cells are read as blocks of fixed-width fields: an element of another length or width, which put
// values in the wrong slots and cells (or a table's column key in a choice's place), is refused by name.
TEST_F(ValueCells, ACellElementOfAnotherLengthOrWidthIsRefused)
{
    // Each row names the element to damage, the field changed ("size" is the byte width, "dims"
    // the count of values per cell), the new value, and a part of the message the refusal must
    // hold.
    struct row {
        const char* element;
        const char* field;
        int value;
        const char* message;
    };
    const row rows[] = {
        {"Spec_status_his", "size", 2, "H_COM_SPEC_VAL: Spec_status_his holds 36 values of 2 bytes per cell"},
        {"Spec_chrval_his", "size", 20, "Spec_chrval_his holds 36 values of 20 bytes per cell"},
        {"Spec_numval_his", "dims", 50, "Spec_numval_his holds 50 values of 4 bytes per cell"},
        {"Spec_ip_fld_his", "dims", 40, "Spec_ip_fld_his holds 40 values of 1 bytes per cell"},
        {"Spec_chrval_nis", "dims", 40, "H_NODES: Spec_chrval_nis holds 40 values of 16 bytes per cell"},
        {"Spec_numval_cis", "dims", 60, "C_COMPONENTS: Spec_numval_cis holds 60 values of 4 bytes per cell"},
    };
    for (const row& r : rows) {
        flumo_test::json damaged = template_source();
        for (auto& element : damaged["elements"])
            if (element["name"] == r.element) {
                // A "dims" field takes an array of one length, a "size" field a plain number.
                const bool length = std::string(r.field) == "dims";
                element[r.field] = length ? flumo_test::json::array({r.value}) : flumo_test::json(r.value);
            }
        const std::string name = std::string(r.element) + "_" + r.field;
        // Each damaged layout is built into its own file named after the element and field, from
        // the every_type fixture.
        const std::string file = build_case(name, flumo_test::fixture_source("every_type"), damaged);
        // Opening must throw std::runtime_error; if the model opens, the case fails, and any other
        // exception type escapes this catch and fails the test.
        try {
            flumo_model model(file, installation());
            ADD_FAILURE() << name << ": opened";
        } catch (const std::runtime_error& refused) {
            EXPECT_NE(std::string(refused.what()).find(r.message), std::string::npos) << refused.what();
            // Every refusal must also state the 36 values a cell is expected to hold, besides
            // naming the element and what it holds.
            EXPECT_NE(std::string(refused.what()).find("a value cell holds 36 of"), std::string::npos) << refused.what();
        }
    }
}

} // namespace
