// The lookups of one type: header values by kind, masks, keys, counts, input fields, the types that may
// be added and the units, on the sample installation and on variants of its definitions file.
#include "definitions/flumo_def.h"

#include "support/exception_text.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::variant;
using texts = std::vector<std::string>;
using ints = std::vector<int>;

// Each test gets a fresh definitions object built on the sample installation.
class TypeLookups : public ::testing::Test {
protected:
    flumo_def def{installation()};
};

TEST_F(TypeLookups, PhysicalSortHeader) {
    EXPECT_EQ(def.get_phys_type_name("PIPE"), "Pipe");
    EXPECT_EQ(def.get_phys_type_name("TNK1_MS2"), "Multi species supplier tank");
    EXPECT_EQ(def.get_phys_class_name("TEE"), "BRANCHES");
    EXPECT_EQ(def.get_phys_name_prefix("PUMP"), "PU");
    EXPECT_EQ(def.get_comp_type("SUPPLIER"), "SUPPLIER");
    EXPECT_TRUE(def.is_controllable("VALVE"));
    EXPECT_FALSE(def.is_controllable("PIPE"));
    // The node count matches the type: one for a supplier, three for a tee, four for a cross.
    EXPECT_EQ(def.get_h_node_count("SUPPLIER"), 1);
    EXPECT_EQ(def.get_h_node_count("TEE"), 3);
    EXPECT_EQ(def.get_h_node_count("CROSS"), 4);
    // Core quantities come in four slots; a tee with three nodes leaves the fourth empty.
    EXPECT_EQ(def.get_glob_core_quants("TEE"), (texts{"QH", "QH", "QH", ""}));
    EXPECT_EQ(def.get_glob_core_quants("HEATEXCH"), (texts{"WpT", "WpT", "", ""}));
    EXPECT_EQ(def.get_ctrl_input_type("PUMP"), "both");
    // The same lookup twice must give the same answer.
    EXPECT_EQ(def.get_ctrl_input_type("PUMP"), "both");
    EXPECT_EQ(def.get_ctrl_input_type("VALVE"), "analog");
}

TEST_F(TypeLookups, ControlClassHeader) {
    EXPECT_EQ(def.get_ctrl_type_name("PIDCTRL"), "PID controller");
    EXPECT_EQ(def.get_ctrl_class_name("PIDCTRL"), "CONTROLS");
    // The sensor's class is named like its key: storage tells sensors apart by that name.
    EXPECT_EQ(def.get_ctrl_class_name("SENSOR"), "SENSOR");
    EXPECT_EQ(def.get_ctrl_name_prefix("SENSOR"), "SEN");
    // Channel counts come back as a vector with one entry.
    EXPECT_EQ(def.get_num_input_channels("PIDCTRL"), ints{3});
    EXPECT_EQ(def.get_num_output_channels("SIGSPLIT"), ints{3});
    EXPECT_EQ(def.get_num_input_channels("SIGGEN"), ints{0});

    // Channel types and sign limits come in 16 slots each; slots past the ones a type uses hold ""
    // or 0.
    texts in(16, ""), out(16, "");
    in[0] = in[1] = "analog";
    in[2] = "binary";
    out[0] = "analog";
    EXPECT_EQ(def.get_chanl_in_types("PIDCTRL"), in);
    EXPECT_EQ(def.get_chanl_out_types("PIDCTRL"), out);
    ints minimum(16, 0), maximum(16, 0);
    minimum[0] = minimum[1] = 1;
    maximum[0] = maximum[1] = maximum[2] = 1;
    EXPECT_EQ(def.get_chanl_in_minsign("PIDCTRL"), minimum);
    EXPECT_EQ(def.get_chanl_in_maxsign("PIDCTRL"), maximum);
    texts sensor_in(16, "");
    sensor_in[0] = "sensor";
    EXPECT_EQ(def.get_chanl_in_types("SENSOR"), sensor_in);
}

TEST_F(TypeLookups, NodeClassHeader) {
    EXPECT_EQ(def.get_node_type_name("HNODE"), "Hydraulic node");
    EXPECT_EQ(def.get_node_class_name("HNODE"), "NODES");
    EXPECT_EQ(def.get_node_name_prefix("TNODE"), "TN");
    EXPECT_EQ(def.get_node_type("MNODE"), "QHc");
    EXPECT_EQ(def.get_node_core_quant("GNODE"), "PvrT");
}

TEST_F(TypeLookups, FixedGroupGetterFailsOnAKeyOfAnotherKind) {
    for (const char* call : {"phys of control", "ctrl of physical", "node of physical"}) {
        SCOPED_TRACE(call);
        // Each call asks a fixed group of one kind for a key of another kind; the library error
        // starts with the definitions file path.
        const std::string text = message_of<zunto_exception>([&] {
            if (std::string(call) == "phys of control") def.get_phys_type_name("SENSOR");
            else if (std::string(call) == "ctrl of physical") def.get_ctrl_type_name("PIPE");
            else def.get_node_type("PIPE");
        });
        EXPECT_EQ(text.rfind(installation() + "FlumoDef.dat, Error:", 0), 0u) << text;
    }
    // The failure leaves the object usable and nothing cached.
    EXPECT_THROW(def.get_ctrl_input_type("SENSOR"), zunto_exception);
    EXPECT_THROW(def.get_ctrl_input_type("SENSOR"), zunto_exception);
    EXPECT_EQ(def.get_phys_type_name("PIPE"), "Pipe");
}

TEST_F(TypeLookups, MaskAndConversionKeyFollowTheKeysKind) {
    const struct {
        const char* key;
        const char* mask;
        const char* successor;
    } cases[] = {
        {"PIPE", "O", ""},        {"PIPE_OLD", "XO", "PIPE"}, {"SLURPIPE", "M", ""},
        {"OLDPID", "CX", "PIDCTRL"}, {"SENSOR", "C", ""},    {"OLDNODE", "XO", "HNODE"},
        {"PNODE", "OP", ""},      {"TESTVALV", "PO", ""},      {"SYSHEAT", "SH", ""},
        {"VALV_OLD", "XO", "VALVE"}, {"SUPL_OLD", "XO", "SUPPLIER"},
    };
    // Obsolete keys have an X in their mask and a successor key; every other key has none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(def.get_default_mask(c.key), c.mask);
        EXPECT_EQ(def.get_convert2key(c.key), c.successor);
    }
    // An unknown key throws a library error from each of the three lookups.
    EXPECT_THROW(def.get_default_mask("NOSUCH"), zunto_exception);
    EXPECT_THROW(def.get_convert2key("NOSUCH"), zunto_exception);
    EXPECT_THROW(def.is_obsolete("NOSUCH"), zunto_exception);
}

TEST_F(TypeLookups, MaskTestsFindTheLetterAnywhere) {
    const struct {
        const char* key;
        bool obsolete, p, s;
    } cases[] = {
        {"PIPE", false, false, false}, {"PIPE_OLD", true, false, false}, {"OLDPID", true, false, false},
        {"TESTVALV", false, true, false}, {"SYSCLOCK", false, false, true}, {"SYSHEAT", false, false, true},
        {"PNODE", false, true, false},
    };
    // A letter counts wherever it stands in the mask: "PO" and "OP" both have P.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(def.is_obsolete(c.key), c.obsolete);
        EXPECT_EQ(def.has_mask_p(c.key), c.p);
        EXPECT_EQ(def.has_mask_s(c.key), c.s);
    }
    EXPECT_TRUE(def.has_mask_letter("SLURPIPE", 'M'));
    // Letters are matched case by case: SLURPIPE's mask has 'M' but not 'm'.
    EXPECT_FALSE(def.has_mask_letter("SLURPIPE", 'm'));
}

// The class tests answer false for a lowercase key and for an empty key.
TEST_F(TypeLookups, ClassTestsReadNothing) {
    EXPECT_TRUE(def.is_hydraulic_sort("PIPE_OLD"));
    EXPECT_FALSE(def.is_hydraulic_sort("SENSOR"));
    EXPECT_TRUE(def.is_control_class("OLDPID"));
    EXPECT_FALSE(def.is_control_class("HNODE"));
    EXPECT_TRUE(def.is_node_class("PNODE"));
    EXPECT_FALSE(def.is_node_class("pipe"));
    EXPECT_FALSE(def.is_node_class(""));
}

TEST_F(TypeLookups, TypeNameToKey) {
    EXPECT_EQ(def.find_class_sort_key("Pipe"), "PIPE");
    EXPECT_EQ(def.find_class_sort_key("Hydraulic node"), "HNODE");
    EXPECT_EQ(def.find_class_sort_key("Sensor"), "SENSOR");
    EXPECT_EQ(def.find_class_sort_key("PID controller (old)"), "OLDPID");
    // The type name must match exactly: a lowercase name is refused with the text shown.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { def.find_class_sort_key("pipe"); }),
              "pipe not know in Flumodef");
}

TEST(TypeLookupsVariants, PhysicalNameWinsOverAControlClassOfTheSameName) {
    flumo_def def(variant("type_name_in_two_kinds"));
    // "Valve" is both a physical type name and a control class name; the physical key is returned.
    EXPECT_EQ(def.find_class_sort_key("Valve"), "VALVE");
}

// A physical key gives three counts, a control or node key one, and an unknown key an empty vector
// with no error.
TEST_F(TypeLookups, SpecificationCountsByKind) {
    EXPECT_EQ(def.get_spec_counts("PIPE"), (ints{20, 2, 3}));
    EXPECT_EQ(def.get_spec_counts("SUPPLIER"), (ints{3, 0, 0}));
    EXPECT_EQ(def.get_spec_counts("SENSOR"), ints{3});
    EXPECT_EQ(def.get_spec_counts("SIGSPLIT"), ints{0});
    EXPECT_EQ(def.get_spec_counts("HNODE"), ints{2});
    EXPECT_EQ(def.get_spec_counts("NOSUCH"), ints{});
}

TEST(TypeLookupsVariants, MissingSpecificationGroupFailsOnlyItsLookup) {
    flumo_def def(variant("missing_spec_group"));
    // Only the lookup whose group is missing fails; other keys still get their counts.
    EXPECT_THROW(def.get_spec_counts("VALVE"), zunto_exception);
    EXPECT_EQ(def.get_spec_counts("PIPE"), (ints{20, 2, 3}));
}

// Input fields are padded with " " to 36 entries; a physical component is refused with the text
// shown.
TEST_F(TypeLookups, InputFieldsArePaddedToAValueCell) {
    texts pid{"C", "R", "R", "R", "T", "C", "R", "R"};
    pid.resize(36, " ");
    EXPECT_EQ(def.get_input_fields("PIDCTRL"), pid);
    texts node{"R", "R"};
    node.resize(36, " ");
    EXPECT_EQ(def.get_input_fields("HNODE"), node);
    EXPECT_EQ(def.get_input_fields("SIGSPLIT"), texts(36, " "));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { def.get_input_fields("PIPE"); }),
              "PIPE is not a control component or node");
}

TEST_F(TypeLookups, ControlInputFieldsHoldAtLeastOneCode) {
    // The "stale" entry is there to show that the vector is replaced, not added to; a type with no
    // codes gives one empty string.
    texts fields{"stale"};
    def.get_ctrl_input_fields("PIDCTRL", fields);
    EXPECT_EQ(fields, (texts{"C", "R", "R", "R", "T", "C", "R", "R"}));
    def.get_ctrl_input_fields("SIGSPLIT", fields);
    EXPECT_EQ(fields, texts{""});
    // A node, a physical key and an unknown key each get the same text.
    for (const char* key : {"HNODE", "PIPE", "NOSUCH"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(message_of<std::invalid_argument>([&] { def.get_ctrl_input_fields(key, fields); }),
                  std::string(key) + " is not a physical component");
    }
}

// The variant has 40 specification rows: both lookups return all of them, and get_input_fields
// does not cut them to 36.
TEST(TypeLookupsVariants, MoreSpecificationRowsThanSlotsAreAllReturned) {
    flumo_def def(variant("many_ctrl_specs"));
    EXPECT_EQ(def.get_input_fields("SIGSPLIT"), texts(40, "R"));
    texts fields;
    def.get_ctrl_input_fields("SIGSPLIT", fields);
    EXPECT_EQ(fields, texts(40, "R"));
}

// Each list follows the order of the definitions file.
TEST_F(TypeLookups, TypesThatMayBeAddedInFileOrder) {
    EXPECT_EQ(def.list_phys_comp_types(),
              (texts{"Pipe", "Slurry pipe", "Gas pipe", "Zazuzor pipe", "Valve", "Pump", "Supplier", "Time table",
                     "Multi species supplier tank", "Tee", "Cross", "Heat exchanger"}));
    EXPECT_EQ(def.list_ctrl_comp_types(), (texts{"Sensor", "PID controller", "Signal splitter", "Signal generator"}));
    EXPECT_EQ(def.list_node_types(),
              (texts{"Hydraulic node", "Heat node", "Zazuzor node", "Gas node", "Multi-slurry node"}));
}

// Both sorts named "Pipe" are listed; the sort in the stale slot is not listed, while Tee still
// is.
TEST(TypeLookupsVariants, TypeListsFollowTheFile) {
    flumo_def duplicate(variant("duplicate_type_name"));
    texts names = duplicate.list_phys_comp_types();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Pipe");
    EXPECT_EQ(names[1], "Pipe");
    flumo_def stale(variant("stale_sort_slot"));
    names = stale.list_phys_comp_types();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Tee"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Cross"), 0);
}

// Each group maps a dimension to its unit name; the SI group holds 18 dimensions, and an unknown
// group throws a library error.
TEST_F(TypeLookups, UnitGroups) {
    const struct {
        const char* group;
        const char* dimension;
        const char* unit;
    } cases[] = {
        {"UNIT_GROUP_SI", "length", "m"},       {"UNIT_GROUP_SI", "time", "s"},
        {"UNIT_GROUP_UK", "discharge", "ft3/s"}, {"UNIT_GROUP_US", "discharge", "USgpm"},
        {"UNIT_GROUP_HX", "pressure_abs", "kPa"}, {"UNIT_GROUP_USER", "time", "min"},
        {"UNIT_GROUP_USER", "pipe th.cond", "W/mK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.dimension);
        EXPECT_EQ(def.get_unit_group(c.group).at(c.dimension), c.unit);
    }
    EXPECT_EQ(def.get_unit_group("UNIT_GROUP_SI").size(), 18u);
    EXPECT_THROW(def.get_unit_group("UNIT_GROUP_XX"), zunto_exception);
}

// Changing the returned table does not change what the object returns next time.
TEST_F(TypeLookups, UnitTableIsAFreshCopy) {
    auto table = def.get_unit_table();
    EXPECT_EQ(table.size(), 18u);
    EXPECT_FLOAT_EQ(table.at("length").at("ft"), 3.2808399f);
    EXPECT_FLOAT_EQ(table.at("height").at("m"), 1.0f);
    EXPECT_EQ(table.at("discharge").size(), 5u);
    table["length"]["ft"] = 0.0f;
    EXPECT_FLOAT_EQ(def.get_unit_table().at("length").at("ft"), 3.2808399f);
}

// The variants meet a unit group row twice and a unit table row twice; the expected results are
// "m" and 2.0.
TEST(TypeLookupsVariants, UnitRowsMetTwice) {
    EXPECT_EQ(flumo_def(variant("unit_group_two_rows")).get_unit_group("UNIT_GROUP_SI").at("length"), "m");
    EXPECT_FLOAT_EQ(flumo_def(variant("unit_table_repeated")).get_unit_table().at("length").at("m"), 2.0f);
}

// A unit key missing from UNIT_TABLE fails only the group that uses it; other groups are still
// served.
TEST(TypeLookupsVariants, UnitKeyMissingFromTheUnitTableIsRefused) {
    const std::string dir = variant("unit_key_missing");
    flumo_def def(dir);
    EXPECT_EQ(message_of<std::runtime_error>([&] { def.get_unit_group("UNIT_GROUP_UK"); }),
              dir + "FlumoDef.dat: unit key FORTNITE of dimension time in UNIT_GROUP_UK is not in UNIT_TABLE");
    EXPECT_EQ(def.get_unit_group("UNIT_GROUP_US").at("time"), "s");
}

} // namespace
