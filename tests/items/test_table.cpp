// Tests of tables: building and merging columns, validity, resizing, copies, column access and data types.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "items/flumo_object_tag.h"
#include "items/flumo_table.h"
#include "property_builders.h"

using namespace items_test;

namespace {

// A two-column table as the definitions build it for one 'T' specification.
flumo_table curve_table(const std::string& name = "Curve")
{
    flumo_table table(name);
    // Both columns share index 4 but take col_num 0 and 1, and each names the other as its related
    // property. TwoColumnSpecification reads these values back, and CheckTable relies on this
    // pairing to require a rising first column.
    table.add_column("Flow", "discharge", "Unrefrnc", 'T', 4, 0, "Head", 'C');
    table.add_column("Head", "height", "Unrefrnc", 'T', 4, 1, "Flow", 'C');
    return table;
}

} // namespace

// The add_column arguments come back one by one: description, unit, key, table type, index,
// col_num, related, spec code.
TEST(TableColumns, TwoColumnSpecification)
{
    const flumo_table table = curve_table();
    // The tag comes from the fixed text, not from the table's name "Curve".
    EXPECT_EQ(table.flm_get_hash(), flumo_object_tag("FlumoTable Object"));
    EXPECT_EQ(table.get_descriptions(), (std::vector<std::string>{"Flow", "Head"}));
    // The columns were added with type 'T', yet the list of table types reports 'F' (float
    // storage), while get_table_type below still returns the 'T' as given.
    EXPECT_EQ(table.get_table_types(), (std::vector<char>{'F', 'F'}));
    EXPECT_EQ(table.get_related_prop("Flow"), std::vector<std::string>{"Head"});
    EXPECT_EQ(table.get_related_prop("Head"), std::vector<std::string>{"Flow"});
    // col_num (1) and index (4) are stored apart; neither is derived from the other.
    EXPECT_EQ(table.get_col_num("Head"), 1);
    EXPECT_EQ(table.get_index("Head"), 4);
    EXPECT_EQ(table.get_unit("Head"), "height");
    EXPECT_EQ(table.get_key("Flow"), "Unrefrnc");
    EXPECT_EQ(table.get_spec_code("Flow"), 'C');
    EXPECT_EQ(table.get_table_type("Flow"), 'T');
    // Building columns through add_column does not count as a change.
    EXPECT_FALSE(table.is_modified());
}

// A description that arrives again (a type listing it twice) merges or is named apart.
TEST(TableColumns, RepeatedDescriptions)
{
    struct add {
        char type;
        int index;
        int col_num;
        std::string related;
    };
    struct row {
        const char* name;
        std::vector<add> adds;
        std::vector<std::string> descriptions;
    };
    // The base column Q has index 3. With the same related Q, index 5 gives 5-3=2, so the name is
    // "Q2", and index 1 gives 1-3=-2, so "Q-2". An unknown related R counts from 0, so 5-0 gives
    // "Q5". A 'T' repeat with col_num 1 comes out as "Q1". The last row shows that two identical
    // repeats both get "Q2", and the list then holds it twice.
    const std::vector<row> rows{
        {"same index changes nothing", {{'N', 3, 0, "Q"}}, {"Q"}},
        {"other index: distance from related", {{'N', 5, 0, "Q"}}, {"Q", "Q2"}},
        {"negative distance keeps its sign", {{'N', 1, 0, "Q"}}, {"Q", "Q-2"}},
        {"unknown related counts from 0", {{'N', 5, 0, "R"}}, {"Q", "Q5"}},
        {"second column of a pair", {{'T', 9, 1, "Q"}}, {"Q", "Q1"}},
        {"first column of a pair merges", {{'T', 9, 0, ""}}, {"Q"}},
        {"name already taken is listed again", {{'N', 5, 0, "Q"}, {'N', 5, 0, "Q"}}, {"Q", "Q2", "Q2"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        flumo_table table("Spec");
        // The first Q column is its own related property with index 3; every repeat in a row is
        // measured against it.
        table.add_column("Q", "discharge", "Unrefrnc", 'N', 3, 0, "Q", 'C');
        for (const auto& a : r.adds)
            table.add_column("Q", "other", "K2", a.type, a.index, a.col_num, a.related, '0');
        EXPECT_EQ(table.get_descriptions(), r.descriptions);
        // Neither merging nor renaming marks the table modified.
        EXPECT_FALSE(table.is_modified());
        EXPECT_EQ(table.get_unit("Q"), "discharge"); // the first column keeps its record
    }

    flumo_table merged("Spec");
    merged.add_column("Q", "discharge", "Unrefrnc", 'N', 3, 0, "Q", 'C');
    merged.add_column("Q", "other", "K2", 'T', 9, 0, "", '0');
    // Merging a first-of-pair 'T' repeat adds its empty related name to Q's list and replaces the
    // key with K2, but index 3 and the unit stay those of the first record.
    EXPECT_EQ(merged.get_related_prop("Q"), (std::vector<std::string>{"Q", ""}));
    EXPECT_EQ(merged.get_key("Q"), "K2");
    EXPECT_EQ(merged.get_index("Q"), 3);

    flumo_table unknown_related("Spec");
    unknown_related.add_column("Q", "discharge", "Unrefrnc", 'N', 3, 0, "Q", 'C');
    unknown_related.add_column("Q", "discharge", "Unrefrnc", 'N', 5, 0, "R", 'C');
    EXPECT_TRUE(unknown_related.has_description("R")); // an unlisted record is made for the lookup
    // Q5 gets no related names, since R was not a column before, and it takes the repeat's own
    // index 5.
    EXPECT_TRUE(unknown_related.get_related_prop("Q5").empty());
    EXPECT_EQ(unknown_related.get_index("Q5"), 5);
}

TEST(TableValidity, CheckTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        std::vector<float> first;
        std::vector<float> second;
        bool valid;
    };
    // Each row fills the two columns of curve_table. By these rows, a valid table has a non-empty
    // first column, columns of equal length, a first column that never decreases (equal neighbours
    // pass), and no NaN or value at or below the marker value the rows name.
    const std::vector<row> rows{
        {"empty first column", {}, {}, false},
        {"lengths differ", {0, 1, 2}, {1, 2, 3, 4}, false},
        {"equal neighbours pass", {0, 1, 1, 2}, {5, 6, 7, 8}, true},
        {"decreasing first column", {0, 2, 1}, {5, 6, 7}, false},
        {"unset marker value", {0, 1}, {-3.0625410e38f, 1}, false},
        {"below unset marker", {0, 1}, {-3.1e38f, 1}, false},
        {"just above the marker", {0, 1}, {-3.0e38f, 1}, true},
        {"NaN", {0, 1}, {nan, 1}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        flumo_table table = curve_table();
        // set_float_data hands out the vectors in column order: the first to Flow, the second to
        // Head.
        table.set_float_data({r.first, r.second});
        EXPECT_EQ(table.check_table(), r.valid);
    }

    // Only a two-column first column must rise; an unlisted record must match the length too.
    flumo_table numeric("Numbers");
    numeric.add_column("Level", "height", "Unrefrnc", 'N', 3, 0, "Level", 'C');
    numeric.set_float_column("Level", {3, 2, 1});
    EXPECT_TRUE(numeric.check_table());
    // Index 5 against the unknown related "Missing" names the new column Level5 (5-0) and also
    // makes an empty record for Missing.
    numeric.add_column("Level", "height", "Unrefrnc", 'N', 5, 0, "Missing", 'C');
    numeric.set_float_column("Level5", {1, 1, 1});
    EXPECT_FALSE(numeric.check_table());

    // A table without columns fails just as the row with an empty first column does.
    EXPECT_FALSE(flumo_table("No columns").check_table());
}

TEST(TableData, WholeTableReadsAndWrites)
{
    flumo_table table("Mixed");
    table.add_column("Name", "", "Unrefrnc", 'S', 0, 0, "Name", 'C');
    table.add_column("A", "", "Unrefrnc", 'N', 1, 0, "A", 'C');
    table.add_column("B", "", "Unrefrnc", 'N', 2, 0, "B", 'C');
    // An 'S' column keeps 'S'; the 'N' columns report 'F'.
    EXPECT_EQ(table.get_table_types(), (std::vector<char>{'S', 'F', 'F'}));
    EXPECT_FALSE(table.has_data());

    table.set_float_data({{1, 2}, {3}, {99}}); // the vector beyond the float columns is ignored
    EXPECT_TRUE(table.is_modified());
    // get_float_data skips the string column: A got {1,2}, B got {3}.
    EXPECT_EQ(table.get_float_data(), (std::vector<std::vector<float>>{{1, 2}, {3}}));
    table.set_float_data({{7}}); // fewer vectors: the other columns keep their data
    // B keeps {3} from before; only A became {7}.
    EXPECT_EQ(table.get_float_column("B"), std::vector<float>{3});
    table.set_string_data({{"x", "y"}});
    EXPECT_EQ(table.get_string_data(), (std::vector<std::vector<std::string>>{{"x", "y"}}));
    EXPECT_TRUE(table.has_data());

    table.set_modified(false);
    // set_keys writes one key into every column.
    table.set_keys("N0000012");
    EXPECT_EQ(table.get_key("B"), "N0000012");
    // Grows each column to 3 rows, padding strings with "" and floats with 0: A goes from {7} to
    // {7,0,0}. Neither set_keys nor resize_columns marks the table.
    table.resize_columns(3);
    EXPECT_FALSE(table.is_modified());
    EXPECT_EQ(table.get_string_column("Name"), (std::vector<std::string>{"x", "y", ""}));
    EXPECT_EQ(table.get_float_column("A"), (std::vector<float>{7, 0, 0}));

    // Drops all column data and marks the table modified.
    table.clear_table();
    EXPECT_FALSE(table.has_data());
    EXPECT_TRUE(table.is_modified());
    EXPECT_EQ(table.get_key("A"), "N0000012"); // keys survive a clear
    table.set_modified(false);
    table.clear_table(); // already empty, still a change
    EXPECT_TRUE(table.is_modified());

    flumo_table strings_only("Texts");
    strings_only.add_column("Name", "", "Unrefrnc", 'S', 0, 0, "Name", 'C');
    // A table holding only string columns gives no float vectors at all, not one empty vector.
    EXPECT_TRUE(strings_only.get_float_data().empty());
}

TEST(TableData, ResizeColumns)
{
    flumo_table table("Mixed");
    table.add_column("Name", "", "Unrefrnc", 'S', 0, 0, "Name", 'C');
    table.add_column("A", "", "Unrefrnc", 'N', 1, 0, "A", 'C');
    table.set_string_column("Name", {"p", "q"});
    table.set_float_column("A", {1, 2, 3, 4, 5, 6, 7});

    // A size of 0 changes nothing; both columns keep their lengths of 2 and 7.
    table.resize_columns(0);
    EXPECT_EQ(table.get_string_column("Name").size(), 2u);
    EXPECT_EQ(table.get_float_column("A").size(), 7u);

    // Pads every column to the longest one, 7 rows, so Name gets five empty strings.
    table.resize_table_to_max_column_size();
    EXPECT_EQ(table.get_string_column("Name"), (std::vector<std::string>{"p", "q", "", "", "", "", ""}));

    // Shrinking to 5 cuts the float column: values 6 and 7 are dropped.
    table.resize_columns(5);
    EXPECT_EQ(table.get_string_column("Name"), (std::vector<std::string>{"p", "q", "", "", ""}));
    EXPECT_EQ(table.get_float_column("A"), (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(table.get_max_column_size(), 5u);
}

TEST(TableColumnAccess, MissingDescriptionsAndWrongColumnKinds)
{
    flumo_table table("Mixed");
    table.add_column("Name", "", "Unrefrnc", 'S', 0, 0, "Name", 'C');
    table.add_column("A", "", "Unrefrnc", 'N', 1, 0, "A", 'C');

    // Every lookup by description, reading or writing, throws invalid_argument with the same text
    // when the description is absent.
    const std::vector<std::pair<const char*, std::function<void()>>> missing{
        {"get_index", [&] { (void)table.get_index("Nope"); }},
        {"get_col_num", [&] { (void)table.get_col_num("Nope"); }},
        {"get_key", [&] { (void)table.get_key("Nope"); }},
        {"set_key", [&] { table.set_key("Nope", "K"); }},
        {"get_unit", [&] { (void)table.get_unit("Nope"); }},
        {"get_spec_code", [&] { (void)table.get_spec_code("Nope"); }},
        {"get_table_type", [&] { (void)table.get_table_type("Nope"); }},
        {"get_related_prop", [&] { (void)table.get_related_prop("Nope"); }},
        {"get_table_data", [&] { (void)table.get_table_data("Nope"); }},
        {"is_string_column", [&] { (void)table.is_string_column("Nope"); }},
        {"has_data", [&] { (void)table.has_data("Nope"); }},
        {"get_float_column", [&] { (void)table.get_float_column("Nope"); }},
        {"get_float_column_pnt", [&] { (void)table.get_float_column_pnt("Nope"); }},
        {"set_float_column", [&] { table.set_float_column("Nope", {}); }},
        {"get_string_column", [&] { (void)table.get_string_column("Nope"); }},
        {"set_string_column", [&] { table.set_string_column("Nope", {}); }},
        {"get_table_data_type", [&] { (void)table.get_table_data_type("Nope"); }},
    };
    for (const auto& [name, call] : missing) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message_of<std::invalid_argument>(call), "Nope not in table");
    }
    // The failed calls, setters included, added no record and did not mark the table.
    EXPECT_FALSE(table.has_description("Nope"));
    EXPECT_FALSE(table.is_modified());

    // The wrong-kind checks throw runtime_error; get_float_column_pnt also throws on a float
    // column that has no data yet.
    const std::vector<std::tuple<const char*, std::function<void()>, std::string>> wrong_kind{
        {"get_float_column", [&] { (void)table.get_float_column("Name"); }, "Name is not a float collumn"},
        {"get_float_column_pnt", [&] { (void)table.get_float_column_pnt("Name"); }, "Name is not a float column"},
        {"set_float_column", [&] { table.set_float_column("Name", {1}); }, "Name is not a float column"},
        {"get_string_column", [&] { (void)table.get_string_column("A"); }, "A is not a string collumn"},
        {"set_string_column", [&] { table.set_string_column("A", {"x"}); }, "A is not a string collumn"},
        {"get_float_column_pnt empty", [&] { (void)table.get_float_column_pnt("A"); }, "A has no data"},
    };
    for (const auto& [name, call, message] : wrong_kind) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message_of<std::runtime_error>(call), message);
    }
    // The failed set calls left A empty and the table unmarked.
    EXPECT_TRUE(table.get_float_column("A").empty());
    EXPECT_FALSE(table.is_modified());

    // Writes through the handed-out pointers reach the column but do not mark the table.
    table.get_table_data("A")->floats = {4, 5};
    *table.get_float_column_pnt("A") = 6;
    EXPECT_EQ(table.get_float_column("A"), (std::vector<float>{6, 5}));
    EXPECT_FALSE(table.is_modified());
}

TEST(TableCopy, CopiesSharedColumns)
{
    flumo_table target("Target");
    target.add_column("A", "", "Unrefrnc", 'N', 0, 0, "A", 'C');
    target.add_column("Name", "", "Unrefrnc", 'S', 1, 0, "Name", 'C');
    target.add_column("Kept", "", "Unrefrnc", 'N', 2, 0, "Kept", 'C');
    target.set_float_column("Kept", {8});
    target.set_modified(false);

    flumo_table empty_source("Source");
    empty_source.add_column("A", "", "Unrefrnc", 'N', 0, 0, "A", 'C');
    // A source without data copies nothing and leaves the target unmarked.
    target.copy_table(empty_source);
    EXPECT_FALSE(target.is_modified());
    EXPECT_EQ(target.get_float_column("Kept"), std::vector<float>{8});

    flumo_table source("Source");
    source.add_column("A", "", "Unrefrnc", 'N', 0, 0, "A", 'C');
    source.add_column("Name", "", "Unrefrnc", 'S', 1, 0, "Name", 'C');
    source.add_column("Other", "", "Unrefrnc", 'N', 2, 0, "Other", 'C');
    source.set_float_column("A", {1, 2, 3});
    source.set_string_column("Name", {"a"});
    // Columns are matched by description: A and Name are copied, "Other" has no match in the
    // target and is skipped, and "Kept" is absent from the source.
    target.copy_table(source);
    EXPECT_TRUE(target.is_modified());
    EXPECT_EQ(target.get_float_column("A"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(target.get_string_column("Name"), std::vector<std::string>{"a"});
    EXPECT_EQ(target.get_float_column("Kept"), (std::vector<float>{8, 0, 0})); // resized, not copied

    // A column of the other kind stops the copy; the columns before it stay copied.
    flumo_table mismatched("Source");
    mismatched.add_column("A", "", "Unrefrnc", 'N', 0, 0, "A", 'C');
    mismatched.add_column("Name", "", "Unrefrnc", 'N', 1, 0, "Name", 'C');
    mismatched.set_float_data({{4}, {5}});
    // Name is 'N' in this source but 'S' in the target.
    EXPECT_EQ(message_of<std::runtime_error>([&] { target.copy_table(mismatched); }), "Name is not a string collumn");
    // A was copied ({4}) before the mismatch stopped the copy.
    EXPECT_EQ(target.get_float_column("A"), std::vector<float>{4});
}

TEST(TableDataType, ProfileModesAndOutputColumns)
{
    flumo_table qhe("QHE_table");
    qhe.add_column("Power", "", "Unrefrnc", 'T', 0, 0, "Flow", 'C');
    qhe.add_column("Flow", "", "Unrefrnc", 'T', 0, 1, "Power", 'C');
    // In this QHE_table, the column "Power" at col_num 0 reads as Output, and "Flow" at col_num 1
    // reads as Input.
    EXPECT_EQ(qhe.get_table_data_type("Power"), "Output");
    EXPECT_EQ(qhe.get_table_data_type("Flow"), "Input");

    // Other tables never read their governing property.
    flumo_table other("Curve");
    other.add_column("Power", "", "Unrefrnc", 'N', 0, 0, "Power", 'C');
    EXPECT_EQ(other.get_table_data_type("Power"), "Input");

    flumo_table profile("Profile");
    for (const char* column : {"X-distance", "Height", "X-abs", "Y-abs", "Z-abs", "X-diff", "Y-diff", "Z-diff", "Slope"})
        profile.add_column(column, "", "Unrefrnc", 'N', 0, 0, column, 'C');
    // A profile table reads its mode from a related property; without one it throws.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)profile.get_table_data_type("Height"); }),
              "Profile has no related property");

    flumo_property mode = make_choice("Geometry input", {"a", "b", "c", "d", "e"});
    profile.set_related_property(&mode);
    // A related choice that has no value yet throws too.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)profile.get_table_data_type("Height"); }),
              "Geometry input has no input yet");

    struct row {
        float mode;
        std::vector<std::string> inputs;
    };
    const std::vector<std::string> all{"X-distance", "Height", "X-abs", "Y-abs", "Z-abs",
                                       "X-diff",     "Y-diff", "Z-diff", "Slope"};
    // Mode 1 gives no input columns, 2 gives the distance and height pair, 3 the absolute
    // coordinates, 4 the differences, and 5 every column. Mode 2.7 gives the same as 2, so only
    // the whole part counts. Any column not listed is "Calculated".
    const std::vector<row> rows{
        {1.0f, {}},
        {2.0f, {"X-distance", "Height"}},
        {2.7f, {"X-distance", "Height"}},
        {3.0f, {"X-abs", "Y-abs", "Z-abs"}},
        {4.0f, {"X-diff", "Y-diff", "Z-diff"}},
        {5.0f, all},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        mode.set_scalar(r.mode);
        for (const auto& column : all) {
            const bool input = std::find(r.inputs.begin(), r.inputs.end(), column) != r.inputs.end();
            EXPECT_EQ(profile.get_table_data_type(column), input ? "Input" : "Calculated") << column;
        }
    }
}
