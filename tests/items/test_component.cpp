// Components: construction, channels, core quantities, calculation data, pipes and sensors.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "property_builders.h"
#include "sample_items.h"
#include "items/flumo_object_tag.h"

using items_test::message_of;
using items_test::make_component;
using items_test::make_node;
using items_test::sample_def;


// Tests flumo_component, and node moves, against the shared sample definitions. The checks cover
// construction, channel and connection-point ranges, the floats and table columns handed to the
// calculation by slot, and the storing of calculated results. They also cover pipe element-count
// limits, moves, area, material name, sensor lists and related-property links. Items come from
// make_component and make_node, which copy prototypes from one sample database, so each test
// starts from the definitions' defaults. Many checks compare full exception texts through
// message_of, and the slot indices used for PUMP and PIPE follow the layout those sample
// definitions give.
TEST(Component, DefaultConstructorAlwaysFails)
{
    EXPECT_EQ(message_of([] { flumo_component c; }), "Invalid call to default constructor of flumo_component");
}

TEST(Component, FullConstructorOfAControlClassAndOfAnUnknownSort)
{
    // Built directly with the database pointer instead of from a prototype. It is still expected
    // to get one point, three input channels and the type's properties, with the cell number left
    // at -999 and an empty list of calculation values.
    flumo_component pid(3, "CONTROLS", "PIDCTRL", "PID", "C3", flumo_type::control, "", "PID controller",
                        &sample_def());
    EXPECT_EQ(pid.get_number_of_connnect_points(), 1);
    EXPECT_EQ(pid.get_num_input_channels(), 3);
    EXPECT_EQ(pid.get_comp_num(), -999);
    EXPECT_EQ(pid.flm_get_hash(), flumo_object_tag("FlumoComponent Object"));
    EXPECT_TRUE(pid.contains_property("Set point table"));
    EXPECT_TRUE(pid.get_his_values().empty());
    // An unknown class sort key is refused at construction, and the message quotes both the sort
    // and the key number.
    EXPECT_EQ(message_of([] {
                  flumo_component c(12, "X", "NOSUCH", "X", "X1", flumo_type::physical, "", "", &sample_def());
              }),
              "Unknow class sort key in case file. Class sort: NOSUCH key: 12");
}

TEST(Component, ChannelAndCoreQuantityChecks)
{
    const flumo_component pid = make_component("PIDCTRL", 1, "C1");
    // Channel numbers count from 1, so both 0 and 4 fall outside the three inputs.
    EXPECT_EQ(message_of([&] { pid.get_max_input_channels(0); }),
              "PID C1 - Invalid connection point number: 0. Number of inputs: 3");
    EXPECT_EQ(message_of([&] { pid.get_min_input_channels(4); }),
              "PID C1 - Invalid connection point number: 4. Number of inputs: 3");
    // The channel-type getters use a shorter message than the min and max getters: it gives only
    // the count and the number asked for.
    EXPECT_EQ(message_of([&] { pid.get_input_channel_type(-1); }), "PID C1 has only 3 and not -1");
    EXPECT_EQ(message_of([&] { pid.get_output_channel_type(2); }), "PID C1 has only 1 and not 2");
    EXPECT_EQ(pid.get_input_channel_type(3), "binary");
    EXPECT_EQ(pid.get_output_channel_type(1), "analog");
    // Channel types the model has not set yet are refused rather than read.
    const flumo_component& bare = sample_def().get_component_prototype("PIDCTRL");
    // The prototype never passed through make_component, so its channel types were never set, and
    // reading one throws invalid_argument.
    EXPECT_THROW(bare.get_input_channel_type(1), std::invalid_argument);

    const flumo_component pipe = make_component("PIPE", 2, "P2");
    EXPECT_EQ(pipe.get_core_quants(2), "QH");
    // Both 5 and -1 give the same range message for core quantities, while point 0 is expected to
    // fail with std::out_of_range.
    EXPECT_EQ(message_of([&] { pipe.get_core_quants(5); }), "Connectpoint number out of range");
    EXPECT_EQ(message_of([&] { pipe.get_core_quants(-1); }), "Connectpoint number out of range");
    EXPECT_THROW(pipe.get_core_quants(0), std::out_of_range);
}

TEST(Component, InputValuesHeightsAndTableDataBySlot)
{
    flumo_component pump = make_component("PUMP", 1, "PU1");
    // 6 common and 2 operational slots; "Speed" is operational index 0, slot 6.
    pump.get_property("Speed").set_scalar(1450.0f);
    pump.get_property("Rated speed").set_scalar(1500.0f);
    // Every slot is expected to start at the unset value -999; only the slots set below differ.
    std::vector<float> expected(8, -999.0f);
    // Rated speed is handed in slot 4 and Speed in slot 6.
    expected[4] = 1500.0f;
    expected[6] = 1450.0f;
    expected[7] = 2.0f; // "Pump running" holds its default choice
    // "QHE_table" (index 0, no value) writes the unset value into slot 0; the slots of its other
    // columns are filled by no property and stay 0.
    for (int slot = 1; slot < 4; ++slot)
        expected[static_cast<std::size_t>(slot)] = 0.0f;
    EXPECT_EQ(pump.get_his_values(), expected);

    flumo_table& qhe = pump.get_property("QHE_table").get_table();
    // Head is the table's second column, so the table data should point at its three floats at
    // index 1.
    qhe.set_float_column("Head", {50, 40, 20});
    const table_data data = pump.get_table_data();
    EXPECT_EQ(data.num_slots, 8);
    // The addresses are compared, so the calculation must get the table's own storage, not a copy
    // of it.
    EXPECT_EQ(data.first_column[1], qhe.get_float_column_pnt("Head"));
    EXPECT_EQ(data.column_lengths[1], 3);
    // Column 0 has no values and is handed as a null pointer with length 0.
    EXPECT_EQ(data.first_column[0], nullptr);
    EXPECT_EQ(data.column_lengths[0], 0);

    flumo_component pipe = make_component("PIPE", 2, "P2");
    flumo_node node = make_node("HNODE", 1, "N1");
    node.get_property("Elevation").set_scalar(3.5f);
    pipe.connect(node, 2);
    // The node is connected at point 2, so its elevation comes second; point 1 is unconnected and
    // gives -999.
    EXPECT_EQ(pipe.get_height_nodes(), (std::vector<float>{-999.0f, 3.5f}));
}

// The calculation finds the properties it hands and stores through the type's slots; a component whose
// properties no longer match those slots (one erased, one given another kind, one outside the type) hands
// and stores what its own properties say.
TEST(Component, PropertiesThatStrayFromTheTypeAreHandedAsTheyAreNow)
{
    // Each case makes one change to a PUMP after Speed and Rated speed are set, and states what
    // slots 0 and 4 should then hold. Slot 6 is checked in every case as the part no change
    // touches.
    const struct {
        const char* change;
        void (*apply)(flumo_component& pump);
        float slot_0; // where the property outside the type stands
        float slot_4; // "Rated speed"
    } cases[] = {
        {"none", [](flumo_component&) {}, -999.0f, 1500.0f},
        {"an input erased", [](flumo_component& pump) { pump.property_slots().erase("Rated speed"); }, -999.0f, 0.0f},
        {"an input made an output",
         [](flumo_component& pump) {
             flumo_property& rated = pump.get_property("Rated speed");
             rated.set_hxo_postfix("HOS");
             // set_hxo_postfix followed by settype turns Rated speed into an output here, and its
             // input slot then reads 0, the same as when the input is erased.
             rated.settype();
         },
         -999.0f, 0.0f},
        {"an input outside the type",
         [](flumo_component& pump) {
             flumo_property extra = items_test::make_property({.description = "Extra"});
             extra.set_scalar(7.0f);
             // A property the type does not define is inserted under its own description and is
             // expected to be handed in slot 0 with its value 7.
             pump.property_slots().insert({"Extra", extra});
         },
         7.0f, 1500.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        flumo_component pump = make_component("PUMP", 1, "PU1");
        pump.get_property("Speed").set_scalar(1450.0f);
        pump.get_property("Rated speed").set_scalar(1500.0f);
        c.apply(pump);
        const std::vector<float> values = pump.get_his_values();
        // ASSERT instead of EXPECT, because the index checks below would read past a shorter list.
        ASSERT_EQ(values.size(), 8u);
        EXPECT_EQ(values[0], c.slot_0);
        EXPECT_EQ(values[4], c.slot_4);
        EXPECT_EQ(values[6], 1450.0f);
    }

    // A calculated value erased takes no result: a list too short for its index is taken.
    flumo_component pipe = make_component("PIPE", 1, "P1");
    pipe.property_slots().erase("Flow area");
    // With Flow area (index 2) erased, a two-value list is accepted: Wave speed takes 5, the
    // element count takes 10, and nothing is looked for at index 2.
    pipe.set_hsc_results({5.0f, 10.0f});
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 5.0f);
    EXPECT_EQ(pipe.get_num_elements(), 10);
    // Nor does an erased length take the derived one, nor an erased elevation give a height.
    pipe.property_slots().erase("Length");
    std::vector<float> derived = pipe.get_his_values();
    derived[1] = 80.0f;
    // With Length erased, the derived 80 in slot 1 has nowhere to go, and the call must not
    // recreate the property.
    pipe.set_length_from_hsc(derived);
    EXPECT_FALSE(pipe.contains_property("Length"));
    flumo_node node = make_node("HNODE", 1, "N1");
    node.property_slots().erase("Elevation");
    pipe.connect(node, 1);
    // A node without Elevation makes get_height_nodes throw, naming the property, instead of
    // returning -999.
    EXPECT_EQ(message_of([&] { pipe.get_height_nodes(); }), "Property doesn't exist: Elevation");
}

TEST(Component, CalculatedResultsAndElementCount)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    pipe.get_property("Wave speed").set_scalar(5.0f);
    // Wave speed 0, Pipe element count 1, Flow area 2.
    pipe.set_hsc_results({-1.0e21f, 10.7f, -9.0e19f});
    // -1.0e21 leaves Wave speed at 5, while -9.0e19 is stored as given. 10.7 becomes an element
    // count of 10, cut toward zero, and Head takes that count while Head 1 stays at 0.
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 5.0f);
    EXPECT_EQ(pipe.get_property("Flow area").get_scalar_float(), -9.0e19f);
    EXPECT_EQ(pipe.get_num_elements(), 10);
    EXPECT_EQ(pipe.get_property("Head").get_number_of_elements(), 10);
    EXPECT_EQ(pipe.get_property("Head 1").get_number_of_elements(), 0);
    pipe.set_hsc_results({-1.0e20f, 10.0f, 1.0f});
    // -1.0e20 also leaves Wave speed unchanged.
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 5.0f);

    // Results stored in slots that no property object stands for yet: each is stored and flagged as a
    // built property's would be, and the item takes a new stamp; calculated values leave it unmodified.
    flumo_component fresh = make_component("PIPE", 2, "P2");
    fresh.reset_modified();
    const std::uint64_t stamp = fresh.property_slots().changes();
    const std::uint64_t value_changes = flumo_property::value_changes();
    fresh.set_hsc_results({7.0f, 3.0f, 2.0f});
    EXPECT_NE(fresh.property_slots().changes(), stamp);
    EXPECT_NE(flumo_property::value_changes(), value_changes);
    // The slot store's change counter and the global value-change counter must both move, yet the
    // item stays unmodified because these are calculated values.
    EXPECT_FALSE(fresh.is_modified());
    const std::pair<const char*, float> stored[] = {{"Wave speed", 7.0f}, {"Pipe element count", 3.0f}, {"Flow area", 2.0f}};
    for (const auto& [description, value] : stored) {
        const flumo_slot_ref slot = fresh.get_property_slot(description);
        EXPECT_FALSE(slot.is_built()) << description;
        EXPECT_EQ(slot.get_scalar_float(), value) << description;
        EXPECT_TRUE(slot.is_modified()) << description;
    }
    EXPECT_EQ(fresh.get_num_elements(), 3);
    // A result list too short for an index is refused before anything changes.
    EXPECT_THROW(pipe.set_hsc_results({1.0f}), std::invalid_argument);
    // The one-value list is refused before index 0 is written, so Flow area keeps the 1 from the
    // previous call.
    EXPECT_EQ(pipe.get_property("Flow area").get_scalar_float(), 1.0f);

    flumo_property& length = pipe.get_property("Length");
    std::vector<float> inputs = pipe.get_his_values();
    inputs[1] = 250.0f;
    pipe.reset_modified();
    pipe.set_length_from_hsc(inputs);
    EXPECT_EQ(length.get_scalar_float(), 250.0f);
    // Slot 1 of the handed values is the length. A length that comes back from the calculation is
    // stored without flagging Length as modified.
    EXPECT_FALSE(length.is_modified());
}

TEST(Component, AnUnsetLengthThatComesBackUnchangedStaysUnset)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    const flumo_property& length = pipe.get_property("Length");
    ASSERT_FALSE(length.get_spec_status());
    pipe.set_length_from_hsc(pipe.get_his_values()); // slot 1 holds the unset value
    EXPECT_FALSE(length.get_spec_status());
    // An unset length cannot be read as a float; reading it throws std::runtime_error.
    EXPECT_THROW(length.get_scalar_float(), std::runtime_error);

    std::vector<float> derived = pipe.get_his_values();
    derived[1] = 80.0f;
    pipe.set_length_from_hsc(derived);
    // A length that differs from the unset value is stored.
    EXPECT_EQ(length.get_scalar_float(), 80.0f);
}

TEST(Component, ElementCountsOutsideTheLimitChangeNothing)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    pipe.set_num_elements(4);
    auto unchanged = [&] {
        EXPECT_EQ(pipe.get_num_elements(), 4);
        EXPECT_EQ(pipe.get_property("Head").get_number_of_elements(), 4);
    };
    for (const int count : {-1, 100001, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(message_of<std::invalid_argument>([&] { pipe.set_num_elements(count); }),
                  "P P1 cannot have " + std::to_string(count) + " elements: a pipe has 0 to 100000");
        // -1, 100001 and the largest int are each refused with the count in the message, and both
        // the pipe's count and Head's stay at 4.
        unchanged();
    }
    // The same limit holds for a property on its own.
    flumo_property head = pipe.get_property("Head");
    EXPECT_EQ(message_of<std::runtime_error>([&] { head.set_number_of_elements(100001); }),
              "Head cannot have 100001 elements: a pipe has 0 to 100000");
    // A copy of Head enforces the same 0 to 100000 range on its own, but through
    // std::runtime_error, and it keeps its 4 elements.
    EXPECT_EQ(head.get_number_of_elements(), 4);

    // A calculated count that is no count is refused before any result is stored.
    struct row {
        float count;
        const char* shown;
    };
    // Each row pairs a count that cannot be taken with the way the message prints it. 2147483648
    // is one past the int range, and NaN is no number at all.
    const row rows[] = {{std::numeric_limits<float>::quiet_NaN(), "nan"},
                        {2147483648.0f, "2147483600"},
                        {-1.0f, "-1"},
                        {100001.0f, "100001"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.shown);
        EXPECT_EQ(message_of<std::invalid_argument>([&] { pipe.set_hsc_results({7.0f, r.count, 8.0f}); }),
                  std::string("P P1 cannot have ") + r.shown + " elements: a pipe has 0 to 100000");
        unchanged();
        for (const char* result : {"Wave speed", "Flow area"}) {
            EXPECT_EQ(pipe.get_property(result).get_scalar_float(), 0.0f) << result;
            // Wave speed and Flow area stand before and after the count in the list. Both must
            // stay 0 and unmodified, so the count is checked before any result is written.
            EXPECT_FALSE(pipe.get_property(result).is_modified()) << result;
        }
    }
    // Nor is anything stored when the count is neither calculated nor given.
    pipe.get_property("Pipe element count").set_spec_status(false);
    // With the count taken back and -1.0e21 sent, there is no count at all, and the call throws
    // before Wave speed is stored.
    EXPECT_EQ(message_of<std::runtime_error>([&] { pipe.set_hsc_results({7.0f, -1.0e21f, 8.0f}); }),
              "Pipe element count has no input yet");
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 0.0f);

    pipe.set_hsc_results({7.0f, 100000.5f, 8.0f});
    EXPECT_EQ(pipe.get_num_elements(), 100000);
    // 100000.5 is cut to 100000, the upper limit itself, so it is accepted and the results are
    // stored.
    EXPECT_EQ(pipe.get_property("Wave speed").get_scalar_float(), 7.0f);
}

TEST(Component, MovingTakesThePropertiesOverInPlace)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    const flumo_property* length = &pipe.get_property("Length");
    flumo_component moved(std::move(pipe));
    // Moving must keep each property object at its address, so pointers into the moved-from item
    // stay valid in the new one.
    EXPECT_EQ(&moved.get_property("Length"), length);
    flumo_component assigned = make_component("PUMP", 2, "PU2");
    assigned = std::move(moved);
    EXPECT_EQ(&assigned.get_property("Length"), length);
    // Move assignment replaces the PUMP's identity as well as its properties.
    EXPECT_EQ(assigned.get_complete_name_spec(), "P P1");

    flumo_node node = make_node("HNODE", 3, "N3");
    const flumo_property* elevation = &node.get_property("Elevation");
    flumo_node moved_node(std::move(node));
    // Nodes keep their property addresses across a move in the same way.
    EXPECT_EQ(&moved_node.get_property("Elevation"), elevation);
}

TEST(Component, AreaAndMaterialName)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    EXPECT_EQ(message_of([&] { pipe.get_area(); }), "Inner diameter of component P P1 not filled in yet");
    pipe.get_property("Inner diameter").set_scalar(0.5f);
    // A circular section gives π × 0.5² / 4 ≈ 0.19634955.
    EXPECT_FLOAT_EQ(pipe.get_area(), 0.19634955f);
    pipe.get_property("Cross section").set_scalar(std::string("Rectangle"));
    EXPECT_EQ(message_of([&] { pipe.get_area(); }), "Inner width of component P P1 not filled in yet");
    pipe.get_property("Inner width").set_scalar(2.0f);
    pipe.get_property("Inner height").set_scalar(1.0f);
    pipe.get_property("Fillet size").set_scalar(0.1f);
    // A 2 by 1 rectangle less four fillets of 0.1² / 2 each gives 2 − 0.02 = 1.98.
    EXPECT_FLOAT_EQ(pipe.get_area(), 1.98f);

    flumo_component pump = make_component("PUMP", 2, "PU2");
    EXPECT_EQ(message_of([&] { pump.get_area(); }), "PU PU2 has no area");
    // A pump neither has an area nor takes a material name, and both messages use its complete
    // name.
    EXPECT_EQ(message_of([&] { pump.set_material_name("Steel"); }), "PU PU2 is not a pipe");
    pipe.reset_modified();
    pipe.set_material_name(std::string(24, 'm'));
    EXPECT_TRUE(pipe.is_modified());
    // 24 characters is the longest material name accepted, and setting it flags the pipe as
    // modified; 25 characters throws.
    EXPECT_EQ(message_of([&] { pipe.set_material_name(std::string(25, 'm')); }), "String is longer than 24 characters");
}

TEST(Component, SensorListsFromPointsOutputsAndNodes)
{
    flumo_component sensor = make_component("SENSOR", 1, "SE1");
    const flumo_component pump = make_component("PUMP", 2, "PU2");
    sensor.fill_sensor_list(pump, 1);
    // For connection point 1 the sensor offers the three point quantities.
    EXPECT_EQ(sensor.get_property("Quantity").get_list(), (std::vector<std::string>{"Discharge", "Head", "Pressure"}));
    // Beyond its points the sensor measures the pump's own outputs, at their output positions.
    sensor.fill_sensor_list(pump, 3);
    const std::vector<std::string> outputs = sensor.get_property("Quantity").get_list();
    // The pump gives eight output positions, and empty texts keep their places, as the last entry
    // shows.
    ASSERT_EQ(outputs.size(), 8u);
    EXPECT_EQ(outputs[0], "Pump head");
    EXPECT_EQ(outputs[1], "Shaft power");
    EXPECT_EQ(outputs[7], "");
    const flumo_component pipe = make_component("PIPE", 3, "P3");
    sensor.fill_sensor_list(pipe, 3);
    const std::vector<std::string> pipe_list = sensor.get_property("Quantity").get_list();
    // For a pipe the list is expected to hold 4 + 14 entries, with Velocity at index 3 and the
    // pipe's outputs following it.
    ASSERT_EQ(pipe_list.size(), 4u + 14u);
    EXPECT_EQ(pipe_list[3], "Velocity");
    EXPECT_EQ(pipe_list[4], "Friction loss");
    EXPECT_EQ(pipe_list[5], "Reynolds number");

    sensor.fill_sensor_list(make_node("HNODE", 1, "N1"));
    // A node adds Pressure head to the three point quantities.
    EXPECT_EQ(sensor.get_property("Quantity").get_list(),
              (std::vector<std::string>{"Discharge", "Head", "Pressure", "Pressure head"}));
}

TEST(Component, RelatedPropertyPointers)
{
    flumo_component pipe = make_component("PIPE", 1, "P1");
    pipe.set_related_property_pointers();
    EXPECT_EQ(pipe.get_property("Inner width").get_related_property_name(), "Cross section");
    pipe.get_property("Cross section").set_scalar(std::string("Rectangle"));
    // Once the links are set, Inner width follows Cross section and becomes visible for Rectangle.
    EXPECT_TRUE(pipe.get_property("Inner width").is_visible());

    // A copy links to its own governing properties, not to those of its source.
    flumo_component copy = pipe;
    copy.get_property("Cross section").set_scalar(std::string("Circular"));
    // Setting the copy back to Circular hides the copy's Inner width while the source's stays
    // visible, which shows the copy's links point at its own properties.
    EXPECT_FALSE(copy.get_property("Inner width").is_visible());
    EXPECT_TRUE(pipe.get_property("Inner width").is_visible());
}
