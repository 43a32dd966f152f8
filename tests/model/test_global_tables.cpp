// The global-variable and mode/option tables, and the mode/option properties built from them.
#include "model/flumo_global_tables.h"
#include "model/flumo_model.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(GlobalTables, GlobalVariableRowsAndTheirPlaces)
{
    const globvar_definitions table = get_globvar_definitions();
    // The table has 46 rows, 6 column captions and 5 choice lists.
    ASSERT_EQ(table.rows.size(), 46u);
    EXPECT_EQ(table.column_captions.size(), 6u);
    EXPECT_EQ(table.choice_lists.size(), 5u);

    // A few rows whose place in the file is easy to get wrong, each as the case file stores it.
    struct expected_row {
        std::size_t row;
        const char* display, *element, *group, *type, *unit;
        int count, index;
    };
    const expected_row rows[] = {
        {0, "Gravitational acceleration", "Gravitat_accel", "CALC_CONTR_DATA", "REAL", "acceleration", 4, 4},
        {4, "Simulation time", "End_time", "CALC_CONTR_DATA", "REAL", "time", 4, 4},
        {5, "Start time", "Start_time", "CALC_CONTR_DATA", "REAL", "time", 4, 1},
        {7, "Refresh interval", "Refresh_interval", "CALC_CONTR_DATA", "INTEGER", "time", 1, 1},
        {28, "Convergence criterion", "Convergence_crit", "CALC_CONTR_DATA2", "REAL", "dimless", 4, 4},
        {36, "Pressure reference time series", "Press_ref_time", "CASE_INFORMATION", "CHOICE", "", 1, 1},
        {44, "Temp.dep. properties", "HtCol_Lab", "CALC_CONTR_DATA", "TABLE", "pipe th.cond", 1, 1},
        {45, "Fluid name", "Fluid_name", "CALC_CONTR_DATA", "CHAR", "", 16, 1},
    };
    // Each expected row is checked field by field against the table row at its index.
    for (const expected_row& e : rows) {
        const globvar_definition& row = table.rows[e.row];
        SCOPED_TRACE(row.display_name);
        EXPECT_EQ(row.display_name, e.display);
        EXPECT_EQ(row.element_name, e.element);
        EXPECT_EQ(row.group_name, e.group);
        EXPECT_EQ(row.value_type, e.type);
        EXPECT_EQ(row.unit_dimension, e.unit);
        EXPECT_EQ(row.value_count, e.count);
        EXPECT_EQ(row.value_index, e.index);
    }

    // Every element is stored once; the table property is the only name used by several rows, and each of
    // its elements has a column caption.
    std::set<std::string> elements;
    int table_rows = 0;
    for (const globvar_definition& row : table.rows) {
        // insert returns false on a repeated element name, which would fail this check.
        EXPECT_TRUE(elements.insert(row.element_name).second) << row.element_name;
        if (row.value_type == "TABLE") {
            ++table_rows;
            EXPECT_EQ(row.display_name, "Temp.dep. properties");
            // Each TABLE row's element must have a caption in the column_captions map.
            EXPECT_TRUE(table.column_captions.count(row.element_name)) << row.element_name;
        }
        if (row.value_type == "CHOICE") {
            // Each CHOICE row's display name must have a choice list.
            EXPECT_TRUE(table.choice_lists.count(row.display_name)) << row.display_name;
        }
    }
    // Six rows share the table property's display name.
    EXPECT_EQ(table_rows, 6);
    EXPECT_EQ(table.column_captions.at("HtCol_Lab"), "Ther Cond coef.");
    EXPECT_EQ(table.choice_lists.at("Rheology type"),
              (std::vector<std::string>{"Newtonian", "Non-newtonian (Herschel-Bulkley)"}));
}

TEST(GlobalTables, ModeOptionBitsLeaveTheUnusedBitsFree)
{
    const auto rows = get_mode_option_definitions();
    // These bit positions must stay unused by every option.
    const std::set<int> unused{5, 6, 7, 10, 11, 12, 13, 14, 19, 20};
    std::set<int> bits;
    for (const mode_option_definition& row : rows) {
        // Each option takes a distinct bit, not in the unused set and not above 27.
        EXPECT_TRUE(bits.insert(row.bit).second) << row.name;
        EXPECT_FALSE(unused.count(row.bit)) << row.name;
        EXPECT_LE(row.bit, 27) << row.name;
    }
    EXPECT_EQ(rows.front().name, "Engineering mode");
    EXPECT_EQ(rows.back().name, "Show flow direction in pipe symbol");
    // The last option holds the highest bit, 27.
    EXPECT_EQ(rows.back().bit, 27);
}

TEST(GlobalTables, ModeOptionPropertiesHoldTheNewCaseValues)
{
    std::unordered_map<std::string, flumo_property> options;
    // A stray entry is placed first; the size check below shows the map holds only the built
    // options afterward.
    options.emplace("left over", flumo_property());
    make_mode_option_properties(get_mode_option_definitions(), options);

    ASSERT_EQ(options.size(), mode_option_count);
    const flumo_property& distance = options.at("Distance axis");
    EXPECT_EQ(distance.get_description(), "Distance axis");
    EXPECT_EQ(distance.get_property_type(), flumo_property_types::mao);
    // Distance axis reports 9 as both its index and its group index.
    EXPECT_EQ(distance.get_index(), 9);
    EXPECT_EQ(distance.get_group_index(), 9);
    // A new case starts with Distance axis at 1 and Transient mode at 0.
    EXPECT_EQ(distance.get_scalar_float(), 1.0f);
    EXPECT_EQ(options.at("Transient mode").get_scalar_float(), 0.0f);
}

} // namespace
