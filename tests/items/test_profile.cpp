// The profile table of a pipe: derived columns per geometry input and conversions between inputs.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_items.h"

using items_test::message_of;
using items_test::make_component;
using items_test::make_node;

namespace {

using column = std::vector<float>;

// Each test gets a fresh pipe "P1". The helpers reach its "Profile" table by reference, so edits
// made through table() change the pipe itself.
class ProfileTable : public ::testing::Test {
protected:
    flumo_component pipe = make_component("PIPE", 1, "P1");

    flumo_table& table() { return pipe.get_property("Profile").get_table(); }
    column get(const char* name) { return table().get_float_column(name); }
    void geometry(const char* mode) { pipe.get_property("Geometry input").set_scalar(std::string(mode)); }
    float length() { return pipe.get_property("Length").get_scalar_float(); }
};

} // namespace

TEST_F(ProfileTable, LengthModeBetweenTwoNodes)
{
    flumo_node n1 = make_node("HNODE", 1, "N1");
    flumo_node n2 = make_node("HNODE", 2, "N2");
    n1.get_property("Elevation").set_scalar(0.0f);
    n2.get_property("Elevation").set_scalar(3.0f);
    pipe.connect(n1, 1);
    pipe.connect(n2, 2);
    geometry("Length");
    pipe.get_property("Length").set_scalar(5.0f);
    // With both Length and the table marked unmodified, fill_profile_table computes nothing, so
    // the columns stay empty.
    pipe.get_property("Length").set_modified(false);
    table().set_modified(false);
    pipe.fill_profile_table();
    EXPECT_TRUE(get("X-distance").empty());

    // Setting Length again, even to the same 5, is enough to make the next fill recompute.
    pipe.get_property("Length").set_scalar(5.0f);
    pipe.fill_profile_table();
    // Elevations 0 and 3 with length 5 give a horizontal distance of sqrt(25 - 9) = 4, heights 0
    // and 3, and a path distance of 5. The table is then marked modified.
    EXPECT_EQ(get("X-distance"), (column{0, 4}));
    EXPECT_EQ(get("Height"), (column{0, 3}));
    EXPECT_EQ(get("S-distance"), (column{0, 5}));
    EXPECT_TRUE(table().is_modified());

    pipe.get_property("Length").set_scalar(2.0f);
    pipe.fill_profile_table();
    // A length of 2 is shorter than the rise of 3, so sqrt(4 - 9) is NaN.
    EXPECT_TRUE(std::isnan(get("X-distance")[1]));
}

TEST_F(ProfileTable, LengthModeReadsTheElevationsOnlyForAChangedLength)
{
    // Nodes of no type carry no "Elevation".
    flumo_node n1;
    flumo_node n2;
    pipe.connect(n1, 1);
    pipe.connect(n2, 2);
    geometry("Length");
    table().set_modified(false);
    pipe.fill_profile_table();
    // Node elevations are not read while Length is unchanged, so nodes without an "Elevation"
    // property pass.
    EXPECT_TRUE(get("X-distance").empty());

    pipe.get_property("Length").set_scalar(5.0f);
    // Once Length changes, reading the missing elevation throws invalid_argument.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { pipe.fill_profile_table(); }),
              "Property doesn't exist: Elevation");
}

TEST_F(ProfileTable, RecomputesTheDerivedColumnsOfEachMode)
{
    geometry("l-h");
    table().set_float_column("X-distance", {0, 3, 3});
    table().set_float_column("Height", {0, 4, 8});
    table().set_modified(false);
    pipe.fill_profile_table();
    // An unmodified table is left as it is.
    EXPECT_TRUE(get("S-distance").empty());
    table().set_modified(true);
    pipe.fill_profile_table();
    // In "l-h" mode, steps of (3,4) and (0,4) have lengths 5 and 4, so the cumulative S-distance
    // is 0, 5, 9 and Length takes the last value, 9.
    EXPECT_EQ(get("S-distance"), (column{0, 5, 9}));
    EXPECT_EQ(length(), 9.0f);

    geometry("xyz");
    table().set_float_column("X-abs", {0, 3});
    table().set_float_column("Y-abs", {0, 4});
    table().set_float_column("Z-abs", {1, 1});
    pipe.fill_profile_table();
    // In "xyz" mode, the horizontal step is sqrt(3² + 4²) = 5 and Height copies Z-abs. The first
    // row of each diff keeps the start value (Z-diff 1), and later rows hold differences.
    EXPECT_EQ(get("X-distance"), (column{0, 5}));
    EXPECT_EQ(get("Height"), (column{1, 1}));
    EXPECT_EQ(get("S-distance"), (column{0, 5}));
    EXPECT_EQ(get("X-diff"), (column{0, 3}));
    EXPECT_EQ(get("Y-diff"), (column{0, 4}));
    EXPECT_EQ(get("Z-diff"), (column{1, 0}));
    EXPECT_EQ(length(), 5.0f);

    geometry("xyz dif");
    table().set_float_column("X-diff", {1, 3});
    table().set_float_column("Y-diff", {2, 4});
    table().set_float_column("Z-diff", {5, 12});
    pipe.fill_profile_table();
    // In "xyz dif" mode, the absolute columns are running sums of the diffs, so Z is 5 then 5 + 12
    // = 17.
    EXPECT_EQ(get("X-abs"), (column{1, 4}));
    EXPECT_EQ(get("Y-abs"), (column{2, 6}));
    EXPECT_EQ(get("Z-abs"), (column{5, 17}));
    EXPECT_EQ(get("X-distance"), (column{0, 5}));
    EXPECT_EQ(get("Height"), (column{5, 17}));
    // The path step is sqrt(3² + 4² + 12²) = 13, and Length follows it.
    EXPECT_EQ(get("S-distance"), (column{0, 13}));
    EXPECT_EQ(length(), 13.0f);

    // Columns shorter than the first one are refused, not read past their end.
    table().set_float_column("Z-diff", {5});
    // A diff column shorter than the first column makes the fill throw runtime_error.
    EXPECT_THROW(pipe.fill_profile_table(), std::runtime_error);
}

TEST_F(ProfileTable, ConversionsBetweenGeometryInputs)
{
    geometry("Length");
    table().set_float_column("X-distance", {0, 10});
    table().set_float_column("Height", {2, 3});
    pipe.change_profile_tab("xyz", {});
    // Converting from Length mode puts X-distance into X-abs, zeros into Y-abs and Height into
    // Z-abs, and switches the geometry input to "xyz".
    EXPECT_EQ(get("X-abs"), (column{0, 10}));
    EXPECT_EQ(get("Y-abs"), (column{0, 0}));
    EXPECT_EQ(get("Z-abs"), (column{2, 3}));
    EXPECT_EQ(get("X-diff"), (column{0, 10}));
    EXPECT_EQ(get("Y-diff"), (column{0, 10}));
    EXPECT_EQ(get("Z-diff"), (column{0, 10}));
    EXPECT_EQ(pipe.get_property("Geometry input").get_scalar_str(), "xyz");

    geometry("l-h");
    table().set_float_column("X-distance", {0, 10, 15});
    table().set_float_column("Height", {2, 3, 1});
    pipe.change_profile_tab("xyz dif", {});
    // X-diff takes the differences of X-distance (10 - 0, then 15 - 10). Z-diff keeps the start
    // height 2, then 3 - 2 = 1 and 1 - 3 = -2.
    EXPECT_EQ(get("X-diff"), (column{0, 10, 5}));
    EXPECT_EQ(get("Y-diff"), (column{0, 0, 0}));
    EXPECT_EQ(get("Z-diff"), (column{2, 1, -2}));
    EXPECT_EQ(get("X-abs"), (column{0, 10, 5}));
    EXPECT_EQ(get("Z-abs"), (column{0, 10, 5}));

    geometry("xyz");
    table().set_float_column("X-abs", {});
    pipe.change_profile_tab("xyz dif", {});
    // With an empty X-abs column, the call returns without converting and the geometry input stays
    // "xyz".
    EXPECT_EQ(pipe.get_property("Geometry input").get_scalar_str(), "xyz");
    table().set_float_column("X-abs", {1, 4});
    table().set_float_column("Y-abs", {2, 6});
    table().set_float_column("Z-abs", {5, 17});
    pipe.change_profile_tab("xyz dif", {});
    // Going from "xyz" to "xyz dif" keeps each first absolute value and turns the later rows into
    // differences, so X becomes 1 and 4 - 1 = 3.
    EXPECT_EQ(get("X-diff"), (column{1, 3}));
    EXPECT_EQ(get("Y-diff"), (column{2, 4}));
    EXPECT_EQ(get("Z-diff"), (column{5, 12}));

    // Other pairs change only the geometry input.
    pipe.change_profile_tab("l-h", {});
    EXPECT_EQ(get("X-diff"), (column{1, 3}));
    EXPECT_EQ(pipe.get_property("Geometry input").get_scalar_str(), "l-h");

    // A mode outside the dropdown list throws runtime_error. The message joins the value and the
    // rest of the text with no space.
    EXPECT_EQ(message_of<std::runtime_error>([&] { pipe.change_profile_tab("spiral", {}); }),
              "Value spiralnot in dropdown list");
    flumo_component pump = make_component("PUMP", 2, "PU2");
    // Only pipes have a profile to convert: a pump is refused by its name spec "PU PU2".
    EXPECT_EQ(message_of<std::runtime_error>([&] { pump.change_profile_tab("xyz", {}); }),
              "PU PU2 is not a pipe");
}
