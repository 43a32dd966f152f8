// Building the definitions database: the program directory, the file, the version, the class lists and
// the table types, on the sample installation and on variants of its definitions file.
#include "definitions/flumo_def.h"

#include "support/exception_text.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::variant;

// installation() ends in '/': the directory gets no second separator when it already has one, and
// gets one added when it has none.
TEST(DefinitionsDatabase, DirectoryGetsOneSeparator) {
    std::string with_separator = installation();
    std::string without = with_separator.substr(0, with_separator.size() - 1);
    EXPECT_EQ(flumo_def(with_separator).get_def_dir(), with_separator);
    EXPECT_EQ(flumo_def(without).get_def_dir(), with_separator);
}

// The empty directory is refused as an invalid argument, with its own text.
TEST(DefinitionsDatabase, EmptyDirectoryIsRefused) {
    EXPECT_EQ(message_of<std::invalid_argument>([&] { flumo_def def(""); }),
              "The definitions directory is empty: it must name the program directory");
}

// The message joins the directory and FlumoDef.dat with no separator between them, so it relies on
// the directory ending in '/'.
TEST(DefinitionsDatabase, DirectoryWithoutDefinitionsFileFails) {
    const std::string dir = std::filesystem::temp_directory_path().string() + "/no_flumo_definitions_here/";
    EXPECT_EQ(message_of<zunto_exception>([&] { flumo_def def(dir); }),
              "Error: " + dir + "FlumoDef.dat does not exist");
}

// The version, species limit, element size and class tests all come from the sample's definitions
// file.
TEST(DefinitionsDatabase, SampleLoads) {
    flumo_def def(installation());
    EXPECT_EQ(def.get_version(), "4.7.2");
    EXPECT_EQ(def.get_max_species(), 20);
    EXPECT_EQ(def.get_element_size("Type_name"), 48);
    EXPECT_TRUE(def.is_hydraulic_sort("PIPE"));
    EXPECT_TRUE(def.is_control_class("SENSOR"));
    EXPECT_TRUE(def.is_node_class("HNODE"));
}

// Each spec holds one entry per column in every field; ACT_TOP has two columns, and the sample
// holds six table types.
TEST(DefinitionsDatabase, TableTypesHoldTwoColumns) {
    flumo_def def(installation());
    const table_type_spec& t = def.get_table_types().at("ACT_TOP");
    EXPECT_EQ(t.descriptions, (std::vector<std::string>{"Time", "Rel. opening"}));
    EXPECT_EQ(t.unit_dims, (std::vector<std::string>{"time", "dimless"}));
    EXPECT_EQ(t.min_values, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(t.max_values, (std::vector<float>{1.0e6f, 1.0f}));
    EXPECT_EQ(t.min_points, (std::vector<int>{2, 2}));
    EXPECT_EQ(t.max_points, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(def.get_table_types().size(), 6u);
}

// Numeric column types and text column types are kept in two separate maps. For the text column
// EV_LABEL, the unit dimension is empty and both value limits are 0.
TEST(DefinitionsDatabase, ColumnTypesHoldOneColumn) {
    flumo_def def(installation());
    const table_type_spec& n = def.get_numcolumn_types().at("PR_HGHT");
    EXPECT_EQ(n.descriptions, std::vector<std::string>{"Height"});
    EXPECT_EQ(n.unit_dims, std::vector<std::string>{"height"});
    EXPECT_EQ(n.min_values, std::vector<float>{-1.0e4f});
    EXPECT_EQ(n.max_values, std::vector<float>{1.0e4f});
    EXPECT_EQ(n.min_points, std::vector<int>{2});
    EXPECT_EQ(n.max_points, std::vector<int>{1000});
    const table_type_spec& s = def.get_charcolumn_types().at("EV_LABEL");
    EXPECT_EQ(s.descriptions, std::vector<std::string>{"Event label"});
    EXPECT_EQ(s.unit_dims, std::vector<std::string>{""});
    EXPECT_EQ(s.min_values, std::vector<float>{0.0f});
    EXPECT_EQ(s.max_values, std::vector<float>{0.0f});
    EXPECT_EQ(s.min_points, std::vector<int>{1});
    EXPECT_EQ(s.max_points, std::vector<int>{500});
    EXPECT_EQ(def.get_numcolumn_types().size(), 14u);
    EXPECT_EQ(def.get_charcolumn_types().size(), 2u);
}

// The variant repeats the key ACT_TOP: every field comes from the later row, none from the
// earlier, and the repeat adds no seventh entry.
TEST(DefinitionsDatabase, RepeatedTableTypeKeyKeepsTheLaterRowWhole) {
    flumo_def def(variant("table_type_repeated"));
    const table_type_spec& t = def.get_table_types().at("ACT_TOP");
    EXPECT_EQ(t.descriptions, (std::vector<std::string>{"Seconds", "Opening"}));
    EXPECT_EQ(t.min_values, (std::vector<float>{1.0f, 0.25f}));
    EXPECT_EQ(t.max_values, (std::vector<float>{60.0f, 0.5f}));
    EXPECT_EQ(t.min_points, (std::vector<int>{3, 3}));
    EXPECT_EQ(t.max_points, (std::vector<int>{20, 20}));
    EXPECT_EQ(def.get_table_types().size(), 6u);
}

// An extra fourth part is kept, a trailing dot is dropped, and parts of more than one digit are
// read whole.
TEST(DefinitionsDatabase, VersionTextsOfVariants) {
    const struct {
        const char* variant;
        const char* version;
    } cases[] = {
        {"version_extra", "4.7.2.1234"},
        {"version_trailing_dot", "4.7.2"},
        {"version_multi_digit", "4.10.0.1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        EXPECT_EQ(flumo_def(variant(c.variant)).get_version(), c.version);
    }
}

// The two variants fail with different exception types; for version_dots the out_of_range text is
// passed on unchanged.
TEST(DefinitionsDatabase, UnreadableVersionStopsConstruction) {
    EXPECT_THROW(flumo_def(variant("version_short")), std::invalid_argument);
    EXPECT_EQ(message_of<std::out_of_range>([&] { flumo_def def(variant("version_dots")); }),
              "invalid string_view position");
}

// Two sorts share the type name "Pipe": lookup by name returns the later key, SLURPIPE, yet PIPE
// is still a hydraulic sort.
TEST(DefinitionsDatabase, LaterSortWithTheSameTypeNameWins) {
    flumo_def def(variant("duplicate_type_name"));
    EXPECT_EQ(def.find_class_sort_key("Pipe"), "SLURPIPE");
    EXPECT_TRUE(def.is_hydraulic_sort("PIPE"));
}

// A sort slot beyond the class's count holds CROSS: it counts as no sort, and its name finds no
// key.
TEST(DefinitionsDatabase, UnusedSortSlotsAreIgnored) {
    flumo_def def(variant("stale_sort_slot"));
    EXPECT_TRUE(def.is_hydraulic_sort("TEE"));
    EXPECT_FALSE(def.is_hydraulic_sort("CROSS"));
    EXPECT_THROW(def.find_class_sort_key("Cross"), std::invalid_argument);
}

// Each count is checked against the file layout before rows are read: more sorts than slots, a
// negative count, and a count beyond the rows the file holds each get their own text.
TEST(DefinitionsDatabase, CountsOutsideTheFileLayoutAreRefused) {
    const std::string too_many = variant("too_many_sorts");
    EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_def def(too_many); }),
              too_many + "FlumoDef.dat: class BRANCHES of H_COMP_AVAILABLE claims 251 "
                                                    "sorts, more than its 250 sort slots");
    const std::string negative = variant("negative_class_count");
    EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_def def(negative); }),
              negative + "FlumoDef.dat: attribute N_avail_C_class of group "
                                                    "C_COMP_AVAILABLE is -1; a number of rows cannot be negative");
    // A count far beyond the rows the file holds is refused before room is made for them.
    const std::string huge = variant("huge_class_count");
    EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_def def(huge); }),
              huge + "FlumoDef.dat: attribute N_avail_C_class of group C_COMP_AVAILABLE is 1073741824, more rows "
                     "than the file holds");
}

// The library error starts with the file path and names the missing group CROSS_GEN. Building on
// the sample right after it must still work.
TEST(DefinitionsDatabase, MissingHeaderGroupStopsConstructionWithTheLibraryText) {
    const std::string dir = variant("missing_header_group");
    const std::string text = message_of<zunto_exception>([&] { flumo_def def(dir); });
    EXPECT_EQ(text.rfind(dir + "FlumoDef.dat, Error:", 0), 0u) << text;
    EXPECT_NE(text.find("CROSS_GEN"), std::string::npos) << text;
    // A failed construction leaves nothing behind that stops the next one.
    EXPECT_EQ(flumo_def(installation()).get_version(), "4.7.2");
}

// Two objects are open at once on the same file; after one is destroyed, and again after the other
// is reset, a fresh object still reads the file.
TEST(DefinitionsDatabase, ManyDatabasesOnOneFileOpenAndCloseIndependently) {
    // Each object owns its own opening of the file: destroying one leaves the others readable.
    auto first = std::make_unique<flumo_def>(installation());
    {
        flumo_def second(installation());
        EXPECT_EQ(second.get_phys_type_name("PIPE"), "Pipe");
    }
    EXPECT_EQ(first->get_phys_type_name("PIPE"), "Pipe");
    first.reset();
    EXPECT_EQ(flumo_def(installation()).get_phys_type_name("TEE"), "Tee");
}

} // namespace
