// The unit system, the view mask and the global variables in the case file.
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::stored_floats;
using flumo_test::stored_ints;
using access = flumo_model_testing;

using GeneralItems = flumo_test::CaseTest;

// A value for every row of the global-variable table that no new case holds.
float test_value(const globvar_definition& row, std::size_t position)
{
    // CHOICE rows all get 2, which lies inside both choice ranges shown further down (1 to 2 and 1
    // to 3).
    if (row.value_type == "CHOICE")
        return 2.0f;
    // INTEGER rows get a whole number that differs by row, e.g. row 0 gets 3 and row 5 gets 8, so
    // it passes the 32-bit integer check and exposes rows that swap places.
    if (row.value_type == "INTEGER")
        return static_cast<float>(position + 3);
    // Every other row gets a fractional value that also differs by row, e.g. row 2 gets 2.5, so a
    // value truncated to an integer would not compare equal.
    return 0.5f + static_cast<float>(position);
}

TEST_F(GeneralItems, EveryValueSurvivesASaveAndAReopening)
{
    // The table is read once so that the row positions passed to test_value are the same when
    // writing and when checking.
    const globvar_definitions table = get_globvar_definitions();
    {
        // The inner scope ends this model before the file is opened again for checking.
        flumo_model model(path("a.hxi"), installation());
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const globvar_definition& row = table.rows[i];
            // TABLE rows hold tables, not scalars; the checking loop skips them too.
            if (row.value_type == "TABLE")
                continue;
            // "Brine" fits in the 16 characters a text element holds, which the refused-save test
            // below checks.
            if (row.value_type == "CHAR")
                model.get_property(row.display_name).set_scalar(std::string("Brine"));
            else
                model.get_property(row.display_name).set_scalar(test_value(row, i));
        }
        // These mode settings come after the loop, so they are what the file gets for the options;
        // the checks after reopening expect them to differ from the option defaults.
        model.switch_to_transient_mode();
        model.get_property("Upper limits in pipe").set_scalar(1.0f);
        model.get_property("Model name").set_scalar(0.0f);
        // Setting any single unit switches the unit group to the user group, while units not set,
        // such as length, keep their default "m".
        model.set_unit("time", "h");
        model.set_unit("pressure_abs", "kPa");
        model.save_model_input();
    }
    flumo_model model(path("a.hxi"), installation());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const globvar_definition& row = table.rows[i];
        SCOPED_TRACE(row.display_name);
        if (row.value_type == "CHAR") {
            EXPECT_EQ(model.get_property(row.display_name).get_scalar_str(), "Brine");
        } else if (row.value_type != "TABLE") {
            // Exact float equality holds because every test value is a whole or half number that a
            // float represents exactly.
            EXPECT_EQ(model.get_property(row.display_name).get_scalar_float(), test_value(row, i));
        }
    }
    // A choice variable can also be read as text, giving its label rather than its number.
    EXPECT_EQ(model.get_property("Rheology type").get_scalar_str(), "Non-newtonian (Herschel-Bulkley)");
    for (const mode_option_definition& option : get_mode_option_definitions()) {
        SCOPED_TRACE(option.name);
        // Each option is expected at its definition's default, except those set to a different
        // value before the save.
        float expected = static_cast<float>(option.default_value);
        if (option.name == "Engineering mode" || option.name == "Model name")
            expected = 0.0f;
        if (option.name == "Transient mode" || option.name == "Cavitation" || option.name == "Upper limits in pipe")
            expected = 1.0f;
        EXPECT_EQ(model.get_property(option.name).get_scalar_float(), expected);
    }
    EXPECT_EQ(access::unit_group(model), "UNIT_GROUP_USER");
    EXPECT_EQ(model.get_current_dim("time"), "h");
    EXPECT_EQ(model.get_current_dim("pressure_abs"), "kPa");
    EXPECT_EQ(model.get_current_dim("length"), "m");
    // Reading a case from the file leaves the general items marked as unchanged.
    EXPECT_FALSE(access::general_items_changed(model));
}

TEST_F(GeneralItems, TheTemperatureTableSurvivesSavesAfterClosing)
{
    { flumo_model made(path("a.hxi"), installation()); }
    // Every column of the table, each with its own key element, saved by one model again and again after
    // closing dropped the table index; columns longer than one chain cell, and at last one emptied.
    flumo_model model(path("a.hxi"), installation());
    // Each round writes 130, 230 and 330 rows in turn, and round 3 writes an empty density column.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::size_t rows = static_cast<std::size_t>(100 * round + 30);
        const std::vector<float> temperatures(rows, static_cast<float>(round));
        const std::vector<float> densities = round < 3 ? std::vector<float>(rows, 1000.0f + static_cast<float>(round))
                                                       : std::vector<float>();
        // The table is fetched again in every round from the same model, which the previous round
        // has closed.
        flumo_table& table = model.get_property("Temp.dep. properties").get_table();
        table.set_float_column("Temperature", temperatures);
        table.set_float_column("Density", densities);
        model.save_model_input();
        model.close();

        // The reopened model lives only until the end of the round, before the next save through
        // the first model.
        flumo_model reopened(path("a.hxi"), installation());
        const flumo_table& stored = reopened.get_property("Temp.dep. properties").get_table();
        EXPECT_EQ(stored.get_float_column("Temperature"), temperatures);
        EXPECT_EQ(stored.get_float_column("Density"), densities);
        // A column that is never set reads back empty.
        EXPECT_TRUE(stored.get_float_column("Kin.viscosity").empty());
    }
}

TEST_F(GeneralItems, EachVariableKeepsToItsPositionInTheElement)
{
    {
        flumo_model model(path("a.hxi"), installation());
        model.close();
        // The elements are written with four distinct values each only after the model has created
        // and closed the file, so opening the file again reads them.
        flumo_test::store_floats(path("a.hxi"), "CALC_CONTR_DATA", "Start_time", {1.0f, 2.0f, 3.0f, 4.0f});
        flumo_test::store_floats(path("a.hxi"), "CALC_CONTR_DATA", "End_time", {5.0f, 6.0f, 7.0f, 8.0f});
    }
    flumo_model model(path("a.hxi"), installation());
    // Start time takes position 0 of Start_time (1.0), while Simulation time takes position 3 of
    // End_time (8.0).
    EXPECT_EQ(model.get_property("Start time").get_scalar_float(), 1.0f);
    EXPECT_EQ(model.get_property("Simulation time").get_scalar_float(), 8.0f);
    model.get_property("Start time").set_scalar(10.0f);
    model.get_property("Simulation time").set_scalar(20.0f);
    model.get_property("N itermax").set_scalar(2.0f);
    model.get_property("Test level").set_scalar(-2.0f);
    model.save_model_input();
    // Saving rewrites only each variable's own position; the other three values of each element
    // keep what the file held.
    EXPECT_EQ(stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "Start_time", 4),
              (std::vector<float>{10.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "End_time", 4),
              (std::vector<float>{5.0f, 6.0f, 7.0f, 20.0f}));
    // N_itermax is a single value, while Test_level is the fourth of four.
    EXPECT_EQ(stored_ints(path("a.hxi"), "CALC_CONTR_DATA", "N_itermax", 1)[0], 2);
    EXPECT_EQ(stored_ints(path("a.hxi"), "CALC_CONTR_DATA", "Test_level", 4)[3], -2);
}

TEST_F(GeneralItems, EachOptionReadsItsOwnBit)
{
    // A stored view mask paired with the names of the options it should turn on.
    struct row {
        unsigned int mask;
        std::vector<std::string> on;
    };
    const row rows[] = {
        {0u, {}},
        // Bits above 27 belong to no option and turn none on.
        {(1u << 31) | (1u << 28) | (1u << 2), {"Transient mode"}},
        {0xFFFFFFFFu, {}}, // every option; checked by count below
        {(1u << 27) | (1u << 9), {"Show flow direction in pipe symbol", "Distance axis"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mask);
        {
            flumo_model model(path("a.hxi"), installation());
            model.close();
            // The mask is stored as a signed int, so the all-ones mask goes into the file as -1.
            flumo_test::store_ints(path("a.hxi"), "CASE_INFORMATION", "View_mask", {static_cast<int>(r.mask)});
        }
        flumo_model model(path("a.hxi"), installation());
        int on = 0;
        for (const mode_option_definition& option : get_mode_option_definitions()) {
            // The all-ones row expects every option on, whatever its bit.
            const bool expected = r.mask == 0xFFFFFFFFu ||
                                  std::find(r.on.begin(), r.on.end(), option.name) != r.on.end();
            EXPECT_EQ(model.get_property(option.name).get_scalar_float(), expected ? 1.0f : 0.0f) << option.name;
            on += expected;
        }
        // This requires the definitions to hold exactly 18 options, all turned on by the all-ones
        // mask.
        EXPECT_EQ(on, r.mask == 0xFFFFFFFFu ? 18 : static_cast<int>(r.on.size()));
    }
}

TEST_F(GeneralItems, AnOpenedCasesModesAndOptionsAreMadeAsANewCasesAre)
{
    // The model that made the file stays open while a second model reads the same file.
    flumo_model made(path("a.hxi"), installation());
    made.save_model_input();
    flumo_model opened(path("a.hxi"), installation());
    for (const mode_option_definition& row : get_mode_option_definitions()) {
        SCOPED_TRACE(row.name);
        const flumo_property& fresh = made.get_property(row.name);
        const flumo_property& read = opened.get_property(row.name);
        // Each option's description is its definition's name.
        EXPECT_EQ(read.get_description(), row.name);
        EXPECT_EQ(read.get_description(), fresh.get_description());
        EXPECT_EQ(read.get_index(), fresh.get_index());
        EXPECT_EQ(read.get_group_index(), fresh.get_group_index());
        EXPECT_EQ(read.get_property_type(), fresh.get_property_type());
        EXPECT_EQ(read.get_hxo_postfix(), fresh.get_hxo_postfix());
        EXPECT_EQ(read.get_unit_dim(), fresh.get_unit_dim());
        EXPECT_EQ(read.get_property_spec_code(), fresh.get_property_spec_code());
        EXPECT_EQ(read.get_property_spec_inp_fld(), fresh.get_property_spec_inp_fld());
        EXPECT_EQ(read.get_scalar_float(), fresh.get_scalar_float());
    }
}

TEST_F(GeneralItems, ReloadTakesTheFilesValuesBackInPlace)
{
    flumo_model model(path("a.hxi"), installation());
    // The references are taken before the reload, to check that they still point at the live
    // properties afterwards.
    flumo_property& density = model.get_property("Density");
    flumo_property& transient = model.get_property("Transient mode");
    density.set_scalar(870.0f);
    model.switch_to_transient_mode();
    // Nothing was saved, so the reload brings back the new case's values: density 1000 and
    // transient mode off.
    model.reload_input();
    // The references a script holds stay valid and show what the file holds.
    EXPECT_EQ(&model.get_property("Density"), &density);
    EXPECT_EQ(density.get_scalar_float(), 1000.0f);
    EXPECT_EQ(transient.get_scalar_float(), 0.0f);
    EXPECT_FALSE(access::general_items_changed(model));
    // Read again, the table keeps its six columns.
    EXPECT_EQ(model.get_property("Temp.dep. properties").get_table().get_descriptions(),
              (std::vector<std::string>{"Temperature", "Density", "Kin.viscosity", "Vapour pressure", "Specific heat",
                                        "Ther Cond coef."}));
}

TEST_F(GeneralItems, UserUnitsAreWrittenByPosition)
{
    {
        flumo_model model(path("a.hxi"), installation());
        // The current units are replaced directly, bypassing set_unit; only the time unit is then
        // set through set_unit.
        access::current_units(model) = {{"time", "min"}, {"length", "km"}, {"power", "kW"}};
        model.set_unit("time", "h");
        model.save_model_input();
    }
    zunto_file file(path("a.hxi"), false);
    file.open('r');
    // Each holds one row of 100 slots, the full range read below.
    std::vector<std::vector<std::string>> names{std::vector<std::string>(100)};
    std::vector<std::vector<std::string>> dims{std::vector<std::string>(100)};
    // Names are read 16 characters wide and dimensions 12 wide, over positions 1 to 100.
    file.get_string_element("CASE_INFORMATION", "User_unit_descr", zunto_file::single_elem_uindex, {1, 100, 1}, 16,
                            names);
    file.get_string_element("CASE_INFORMATION", "User_unit_dims", zunto_file::single_elem_uindex, {1, 100, 1}, 12,
                            dims);
    file.close();
    // Pairing by dimension tests that each name sits at its dimension's position, whatever order
    // the three pairs take.
    std::map<std::string, std::string> pairs;
    for (std::size_t i = 0; i < 3; ++i)
        pairs[dims[0][i]] = names[0][i];
    EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"time", "h"}, {"length", "km"}, {"power", "kW"}}));
    // The 97 unused slots must stay empty.
    for (std::size_t i = 3; i < 100; ++i)
        EXPECT_TRUE(names[0][i].empty() && dims[0][i].empty()) << i;
    EXPECT_EQ(flumo_test::stored_text(path("a.hxi"), "CASE_INFORMATION", "Unit_group"), "UNIT_GROUP_USER");
}

TEST_F(GeneralItems, WhatTheFileCannotHoldIsRefusedBeforeTheSave)
{
    flumo_model model(path("a.hxi"), installation());
    model.get_property("Density").set_scalar(870.0f);
    // This name has 21 characters, more than the 16 the element holds.
    model.get_property("Fluid name").set_scalar(std::string("Seawater of the North"));
    EXPECT_EQ(message_of<std::length_error>([&] { model.save_model_input(); }),
              "Fluid name \"Seawater of the North\" is longer than the 16 characters the case file holds");
    // The refused save wrote nothing: position 3 of Fluid_density still holds the new case's 1000,
    // not 870.
    EXPECT_EQ(stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "Fluid_density", 4)[3], 1000.0f);
}

TEST_F(GeneralItems, ANumberAnIntegerCannotHoldIsRefusedWhereItIsSet)
{
    // Integers and choices are stored as 32-bit integers: a value that would reach the file changed is
    // refused, and the variable keeps what it held.
    struct row {
        const char* variable;
        float value;
        const char* message;
    };
    // Each value is refused for a different reason: a fraction, a negative fraction, a number
    // above 2147483647, NaN, a fractional choice, and a choice below 1.
    const row rows[] = {
        {"N itermax", 45.75f, "N itermax is stored as a whole number from -2147483648 to 2147483647: 45.75 given"},
        {"Test level", -0.5f, "Test level is stored as a whole number from -2147483648 to 2147483647: -0.5 given"},
        {"Output increment", 3.0e9f,
         "Output increment is stored as a whole number from -2147483648 to 2147483647: 3000000000 given"},
        {"Iteration max", std::numeric_limits<float>::quiet_NaN(),
         "Iteration max is stored as a whole number from -2147483648 to 2147483647: nan given"},
        {"Rheology type", 1.5f, "Rheology type is stored as a choice from 1 to 2: 1.5 given"},
        {"Pressure reference time series", 0.0f, "Pressure reference time series is stored as a choice from 1 to 3: 0 given"},
    };
    const std::string file = path("a.hxi");
    {
        flumo_model model(file, installation());
        for (const row& r : rows) {
            SCOPED_TRACE(r.variable);
            flumo_property& variable = model.get_property(r.variable);
            const float held = variable.get_scalar_float();
            // message_of returns the text of the exception the call throws.
            EXPECT_EQ(message_of<std::invalid_argument>([&] { variable.set_scalar(r.value); }), r.message);
            EXPECT_EQ(variable.get_scalar_float(), held);
            // held + 1 must itself be accepted, so the row is also saved and compared, which needs
            // each default to lie at least one below its range's top.
            variable.set_scalar(held + 1.0f);
        }
        model.save_model_input();
    }
    flumo_model reopened(file, installation());
    // A new case in a second file supplies the defaults to compare against.
    flumo_model fresh(path("b.hxi"), installation());
    for (const row& r : rows)
        EXPECT_EQ(reopened.get_property(r.variable).get_scalar_float(),
                  fresh.get_property(r.variable).get_scalar_float() + 1.0f)
            << r.variable;
}

TEST_F(GeneralItems, DamagedValuesAreRefusedWithTheCaseAndTheirElement)
{
    // Each would otherwise be reported as a fault of the installation's definitions, or without the case
    // and the field, or only later, when the value is first used.
    const std::string file = path("a.hxi");
    struct row {
        const char* element;
        std::function<void()> damage;
        std::string message;
    };
    // Each message names the element, the stored value and the file's path.
    const row rows[] = {
        {"Unit_group", [&] { flumo_test::store_text(file, "CASE_INFORMATION", "Unit_group", "UNIT_TABLE"); },
         "Unit_group \"UNIT_TABLE\" of " + file +
             " is none of the unit groups UNIT_GROUP_SI, UNIT_GROUP_UK, UNIT_GROUP_US, UNIT_GROUP_HX and UNIT_GROUP_USER"},
        {"Fluid_choice", [&] { flumo_test::store_ints(file, "CALC_CONTR_DATA", "Fluid_choice", {3}); },
         "Fluid_choice 3 of " + file + " is no choice of Rheology type, which has the choices 1 to 2"},
        {"Press_ref_max", [&] { flumo_test::store_ints(file, "CASE_INFORMATION", "Press_ref_max", {0}); },
         "Press_ref_max 0 of " + file + " is no choice of Pressure reference maximum, which has the choices 1 to 2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.element);
        // Removing the file makes each row start from a new case rather than from the previous
        // row's damage.
        std::filesystem::remove(file);
        { flumo_model made(file, installation()); }
        r.damage();
        // The damage is reported while the model is being constructed, not when the value is first
        // used.
        EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }), r.message);
    }
}

} // namespace
