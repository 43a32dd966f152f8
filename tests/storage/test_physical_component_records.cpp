// Physical components on disk: free cells, the cells of new components, value cells found by their keys,
// flips, action tables, species, and records the case cannot have.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using flumo_test::cell_floats;
using flumo_test::cell_ints;
using flumo_test::cell_text;
using flumo_test::cell_texts;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::set_cell_floats;
using flumo_test::set_cell_ints;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using PhysicalRecords = flumo_test::RecordTest;

// In the fixture, P1 stands in record cell 2, cell 3 is free and the disused pipe P2 stands in cell 15.
constexpr int p1_cell = 2;
constexpr int p2_cell = 15;

TEST_F(PhysicalRecords, FreeCellsAreKnownByTheirKey)
{
    struct row {
        const char* key;
        bool read;
    };
    for (const row& r : {row{"Free", false}, row{"xFree1", false}, row{"Fre", true}, row{"H", true}}) {
        const std::string file = fixture("every_type");
        set_cell_texts(file, "H_COMPONENTS", "H_comp_key", p2_cell, {r.key});
        if (r.read) {
            // Not free, but no key of a component either: the case is damaged there.
            EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
                      "Cell 15 of H_COMPONENTS in " + file + " holds the key " + r.key +
                          ", which is not the key of a physical component: H and 7 digits");
            continue;
        }
        flumo_model model(file, installation());
        const auto& components = access::phys_components(model);
        EXPECT_FALSE(components.count(r.key)) << r.key;
        EXPECT_FALSE(components.count("H0000033"));
    }
}

TEST_F(PhysicalRecords, NewComponentsTakeTheFreeCellsFirstThenNewOnes)
{
    const std::string file = fixture("every_type");
    const int records = cells_of(file, "H_COMPONENTS");
    const int value_cells = cells_of(file, "H_OPE_SPEC_VAL");
    {
        flumo_model model(file, installation());
        for (int number : {80, 81}) {
            flumo_component& pipe = flumo_test::place_component(model, "PIPE", number, "New" + std::to_string(number));
            pipe.set_new(true);
            pipe.set_position({1.0f * number, 2.0f});
            pipe.get_property("Length").set_scalar(10.0f * number);
            pipe.get_property("Inner diameter").set_scalar(0.2f);
        }
        model.save_model_input();
        EXPECT_EQ(access::phys_components(model).at("H0000080").get_comp_num(), 3);
        EXPECT_EQ(access::phys_components(model).at("H0000081").get_comp_num(), records + 1);
    }
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "H_comp_key", 3), "H0000080");
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "H_comp_key", records + 1), "H0000081");
    // The value cells of a freed record keep their keys and are not taken again.
    EXPECT_EQ(cells_of(file, "H_OPE_SPEC_VAL"), value_cells + 2);
    EXPECT_EQ(cells_of(file, "H_COM_SPEC_VAL"), value_cells + 2);
    flumo_model model(file, installation());
    const flumo_component& first = access::phys_components(model).at("H0000080");
    EXPECT_EQ(first.get_name(), "New80");
    EXPECT_EQ(first.get_position(), (std::vector<float>{80.0f, 2.0f}));
    EXPECT_EQ(first.get_const_property("Length").get_scalar_float(), 800.0f);
    EXPECT_EQ(access::phys_components(model).at("H0000081").get_const_property("Inner diameter").get_scalar_float(),
              0.2f);
}

TEST_F(PhysicalRecords, ValueCellsAreFoundByTheirKeysWhenNotAtTheRecordsNumber)
{
    const std::string file = fixture("every_type");
    const std::string p1_key = cell_text(file, "H_COMPONENTS", "Spec_oper_key", p1_cell);
    const std::string p2_key = cell_text(file, "H_COMPONENTS", "Spec_oper_key", p2_cell);
    set_cell_texts(file, "H_COMPONENTS", "Spec_oper_key", p1_cell, {p2_key});
    set_cell_texts(file, "H_COMPONENTS", "Spec_oper_key", p2_cell, {p1_key});
    flumo_model model(file, installation());
    const flumo_component& p1 = access::phys_components(model).at("H0000021");
    const flumo_component& p2 = access::phys_components(model).at("H0000033");
    EXPECT_EQ(p1.get_oper_index(), p2_cell);
    EXPECT_EQ(p1.get_com_index(), p2_cell);
    EXPECT_FALSE(p1.get_const_property("Initial discharge").get_spec_status());
    EXPECT_EQ(p1.get_const_property("Length").get_scalar_float(), 40.0f);
    EXPECT_EQ(p2.get_const_property("Initial discharge").get_scalar_float(), 0.1f);
}

TEST_F(PhysicalRecords, ValueCellKeysOfEveryFormFindTheirCellsByTheirExactText)
{
    // P1 and P2 swap their operational cells through keys of each form: the library's own (a letter and
    // seven digits), ones of another letter, case or length, a blank within, and a number far beyond the cells.
    struct row {
        const char* p1_cell_key; // the key of the cell at P1's record number, which P2's record names
        const char* p2_cell_key; // the key of the cell at P2's record number, which P1's record names
    };
    for (const row& r : {row{"O0000702", "O0000715"}, row{"O0000715", "Q0000702"}, row{"O000715", "o0000702"},
                         row{"O9999999", "O0000703"}, row{"X", "O00 0715"}}) {
        const std::string file = fixture("every_type");
        set_cell_texts(file, "H_OPE_SPEC_VAL", "Spec_oper_key", p1_cell, {r.p1_cell_key});
        set_cell_texts(file, "H_OPE_SPEC_VAL", "Spec_oper_key", p2_cell, {r.p2_cell_key});
        set_cell_texts(file, "H_COMPONENTS", "Spec_oper_key", p1_cell, {r.p2_cell_key});
        set_cell_texts(file, "H_COMPONENTS", "Spec_oper_key", p2_cell, {r.p1_cell_key});
        flumo_model model(file, installation());
        EXPECT_EQ(access::phys_components(model).at("H0000021").get_oper_index(), p2_cell) << r.p2_cell_key;
        EXPECT_EQ(access::phys_components(model).at("H0000033").get_oper_index(), p1_cell) << r.p1_cell_key;
    }
}

TEST_F(PhysicalRecords, AFlipIsSavedAlsoWhenNothingElseChanged)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        access::phys_components(model).at("H0000021").set_flipped(false);
        access::phys_components(model).at("H0000022").set_flipped(true);
        EXPECT_FALSE(model.is_modified());
        model.save_model_input();
    }
    EXPECT_EQ(cell_ints(file, "H_COMPONENTS", "Flip_horizontal", p1_cell)[0], 0);
    flumo_model model(file, installation());
    EXPECT_FALSE(access::phys_components(model).at("H0000021").get_is_flipped());
    EXPECT_TRUE(access::phys_components(model).at("H0000022").get_is_flipped());
}

TEST_F(PhysicalRecords, AnActionTableInUseKeepsItsKeyTwice)
{
    const std::string file = fixture("every_type");
    std::string valve_key, pump_key;
    {
        flumo_model model(file, installation());
        for (const char* key : {"H0000022", "H0000023"}) {
            flumo_table& table = access::phys_components(model).at(key).get_property("Action table").get_table();
            table.set_float_column("Time", {0.0f, 1.0f});
        }
        flumo_table& valve = access::phys_components(model).at("H0000022").get_property("Action table").get_table();
        valve.set_float_column("Rel. opening", {1.0f, 0.0f});
        flumo_table& pump = access::phys_components(model).at("H0000023").get_property("Action table").get_table();
        pump.set_float_column("Rel. speed", {1.0f, 0.5f});
        model.save_model_input();
        valve_key = valve.get_key("Time");
        pump_key = pump.get_key("Time");
    }
    // V1 (cell 4) uses its action table, PU1 (cell 5) does not.
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "Org_act_tbl_key", 4), valve_key);
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "Action_table_key", 4), valve_key);
    EXPECT_EQ(cell_ints(file, "H_COMPONENTS", "Use_action_table", 4)[0], 1);
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "Org_act_tbl_key", 5), pump_key);
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "Action_table_key", 5), "Unrefrnc");
    flumo_model model(file, installation());
    EXPECT_EQ(access::phys_components(model).at("H0000022").get_property("Action table").get_table().get_float_column(
                  "Rel. opening"),
              (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(PhysicalRecords, ReadingAgainKeepsEveryLinkOnBothSides)
{
    // P1 is moved from J2 to J3 at its point 2 and the case read again without a save: the point keeps its
    // new node, and J2 must not list P1 again.
    flumo_model model(fixture("every_type"), installation());
    flumo_component& p1 = access::phys_components(model).at("H0000021");
    flumo_node& j2 = access::nodes(model).at("N0000002");
    flumo_node& j3 = access::nodes(model).at("N0000003");
    p1.disconnect(2);
    j2.disconnect(p1);
    p1.connect(j3, 2);
    j3.connect(p1);
    model.reload_input();
    EXPECT_EQ(&p1.get_connected_node(2), &j3);
    const auto listed = j2.get_connected_components();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), &p1), 0);
    const auto at_j3 = j3.get_connected_components();
    EXPECT_EQ(std::count(at_j3.begin(), at_j3.end(), &p1), 1);

    // J6 is deleted without a save: the records of VO1 and SO1 still name it, and reading again leaves
    // their points without it instead of stopping half-way.
    model.delete_node(access::nodes(model).at("N0000016"));
    access::phys_components(model).at("H0000037").get_property("Head").set_scalar(1.0f);
    model.reload_input();
    EXPECT_FALSE(access::phys_components(model).at("H0000036").is_node_connected(2));
    EXPECT_FALSE(access::phys_components(model).at("H0000037").is_node_connected(1));
    EXPECT_EQ(access::phys_components(model).at("H0000037").get_property("Head").get_scalar_float(), 30.0f);
}

TEST_F(PhysicalRecords, AValueRefusedPartWayLeavesTheValuesReadBeforeItToBeCalculated)
{
    // Another program gives P1 a new diameter and a wall thickness that no pipe can have: reading the case
    // again stops at the thickness. The diameter read before it is P1's now, and the next save calculates P1
    // with it. The slots are looked at through the type, so that no property of P1 is built before the read.
    const std::string file = fixture("every_type");
    flumo_model model(file, installation());
    model.save_model_input();
    flumo_component& p1 = access::phys_components(model).at("H0000021");
    const flumo_type_layout& type = *p1.property_slots().get_layout();
    const auto slot = [&](const char* description) {
        return static_cast<std::size_t>(type.prototype(type.find(description)).get_index());
    };
    std::vector<float> values = cell_floats(file, "H_COM_SPEC_VAL", "Spec_numval_his", p1.get_com_index(), 36);
    values[slot("Inner diameter")] = 0.2f;
    values[slot("Wall thickness")] = -1.0f;
    set_cell_floats(file, "H_COM_SPEC_VAL", "Spec_numval_his", p1.get_com_index(), values);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.reload_input(); }), "Wall thickness value below minimum value");
    model.save_model_input();
    EXPECT_EQ(p1.get_property("Inner diameter").get_scalar_float(), 0.2f);
    EXPECT_FLOAT_EQ(p1.get_property("Flow area").get_scalar_float(), 0.25f * 3.14159265f * 0.2f * 0.2f);
}

TEST_F(PhysicalRecords, MoreSpeciesThanTheLimitRefuseTheCase)
{
    flumo_test::json source = flumo_test::json::object();
    source["nodes"] = {{{"key", "N0000001"}, {"type", "MNODE"}, {"name", "M"}}};
    for (int i = 0; i < 21; ++i)
        source["physical"].push_back({{"key", fmt::format("H{:0>7}", i + 2)},
                                      {"type", "TNK1_MS2"},
                                      {"name", fmt::format("T{}", i)},
                                      {"nodes", {"N0000001"}}});
    const std::string file = build_case("tanks", source);
    EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
              "Number of different species is greater than the maximum which is 20");
}

TEST_F(PhysicalRecords, AValueCellOfAComponentOfAnotherTypeIsRefusedAsDamaged)
{
    // The supplier in record cell 1 and the pipe P1 in cell 2 swap their links: read as they stand, each
    // would show the other's values and save them back as its own.
    struct row {
        const char* which;
        const char* group;   // the group whose cells swap a key
        const char* element; // the key element swapped
        const char* found_in;
    };
    for (const row& r : {row{"operational", "H_COMPONENTS", "Spec_oper_key", "H_OPE_SPEC_VAL"},
                         row{"common", "H_OPE_SPEC_VAL", "Spec_comm_key", "H_COM_SPEC_VAL"}}) {
        SCOPED_TRACE(r.which);
        const std::string file = fixture("every_type");
        std::vector<int> cells{1, p1_cell};
        if (r.group != std::string("H_COMPONENTS")) {
            // The operational cells of the two, found by their keys.
            for (int& cell : cells) {
                const std::string key = cell_text(file, "H_COMPONENTS", "Spec_oper_key", cell);
                for (int o = 1; o <= cells_of(file, "H_OPE_SPEC_VAL"); ++o)
                    if (cell_text(file, "H_OPE_SPEC_VAL", "Spec_oper_key", o) == key)
                        cell = o;
            }
        }
        const std::string supplier_link = cell_text(file, r.group, r.element, cells[0]);
        const std::string pipe_link = cell_text(file, r.group, r.element, cells[1]);
        set_cell_texts(file, r.group, r.element, cells[0], {pipe_link});
        set_cell_texts(file, r.group, r.element, cells[1], {supplier_link});
        EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
                  "S Reservoir: its " + std::string(r.which) + " value cell " + pipe_link + " in " + r.found_in +
                      " of " + file + " holds the values of a PIPE, not of a SUPPLIER");
    }
}

TEST_F(PhysicalRecords, ARecordTheCaseCannotHaveIsRefusedWithTheComponent)
{
    struct row {
        const char* element;
        std::vector<std::string> texts;
        int number;
        const char* message;
    };
    const row rows[] = {
        {"N_elements", {}, 200000, "P P2 cannot have 200000 elements: a pipe has 0 to 100000"},
        {"H_node_keys", {"N0000099", "N0000004", "Unrefrnc", "Unrefrnc"}, 0,
         "P P2: connection point 1 names the node N0000099, which the case does not hold"},
        {"H_node_keys", {"N0000003", "N0000004", "N0000005", "Unrefrnc"}, 0,
         "P P2: the case connects point 3, but the component has 2 connection points"},
        {"Spec_oper_key", {"O9999999"}, 0, "P P2: its operational value cell O9999999 is not in H_OPE_SPEC_VAL"},
        {"H_comp_key", {""}, 0, "Cell 15 of H_COMPONENTS holds no key"},
    };
    for (const row& r : rows) {
        const std::string file = fixture("every_type");
        if (r.texts.empty())
            set_cell_ints(file, "H_COMPONENTS", r.element, p2_cell, {r.number});
        else
            set_cell_texts(file, "H_COMPONENTS", r.element, p2_cell, r.texts);
        EXPECT_EQ(message_of<std::exception>([&] { flumo_model model(file, installation()); },
                                             [&](const std::exception& error) {
                                                 // A cell without a key is missing as a record.
                                                 if (r.element == std::string("H_comp_key")) {
                                                     EXPECT_NE(dynamic_cast<const std::out_of_range*>(&error), nullptr);
                                                 }
                                             }),
                  r.message);
    }
}

} // namespace
