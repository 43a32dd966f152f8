// Cached component and node prototypes.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_items.h"
#include "container/zunto_file.h"

using items_test::installation;
using items_test::sample_def;
using items_test::variant;

// The addresses are compared rather than the values, so this passes only if each key gives back
// the same stored object on every call to one definitions instance. A prototype rebuilt on each
// call would still pass a value comparison.
TEST(Prototypes, RepeatedRequestsReturnTheCachedObject)
{
    flumo_def& def = sample_def();
    EXPECT_EQ(&def.get_component_prototype("PIPE"), &def.get_component_prototype("PIPE"));
    EXPECT_EQ(&def.get_component_prototype("PIDCTRL"), &def.get_component_prototype("PIDCTRL"));
    EXPECT_EQ(&def.get_node_prototype("HNODE"), &def.get_node_prototype("HNODE"));
}

// On the prototype, the key and the component number both read -999. place_component in the model
// fixture changes these by calling set_comp_key on a copy.
TEST(Prototypes, PhysicalPrototypeCarriesItsTypeData)
{
    const flumo_component& pipe = sample_def().get_component_prototype("PIPE");
    EXPECT_EQ(pipe.get_key(), -999);
    EXPECT_EQ(pipe.get_item_type(), flumo_type::physical);
    EXPECT_EQ(pipe.get_physcomp_type(), "PIPE");
    EXPECT_TRUE(pipe.is_pipe());
    EXPECT_EQ(pipe.get_num_common_specs(), 20);
    EXPECT_EQ(pipe.get_num_oper_specs(), 2);
    EXPECT_EQ(pipe.get_num_hcs(), 3);
    EXPECT_EQ(pipe.get_number_of_connnect_points(), 2);
    EXPECT_FALSE(pipe.is_controlable());
    EXPECT_EQ(pipe.get_name_prefix(), "P");
    EXPECT_EQ(pipe.get_type_name(), "Pipe");
    EXPECT_EQ(pipe.get_default_mask(), "O");
    EXPECT_EQ(pipe.get_core_quants(1), "QH");
    EXPECT_EQ(pipe.get_comp_num(), -999);
    EXPECT_TRUE(pipe.contains_property("Friction loss"));
    // Pipe-wide series have one entry per element plus one; with no elements yet that is one.
    EXPECT_EQ(pipe.get_const_property("Head").get_number_of_elements(), 0);

    // A pump prototype differs from a pipe prototype: it is controllable, it accepts "both" as its
    // control input type, and it has an action table.
    const flumo_component& pump = sample_def().get_component_prototype("PUMP");
    EXPECT_TRUE(pump.is_controlable());
    EXPECT_EQ(pump.get_ctrl_input_type(), "both");
    EXPECT_TRUE(pump.has_action_table());
}

// On a control prototype, the fields that belong to physical types stay empty: the physical type,
// the control input type and the core quants are empty strings, and there are no common specs.
TEST(Prototypes, ControlPrototypesHaveChannelsAndOnlyTheSensorAPoint)
{
    flumo_def& def = sample_def();
    const flumo_component& sensor = def.get_component_prototype("SENSOR");
    EXPECT_EQ(sensor.get_item_type(), flumo_type::control);
    EXPECT_EQ(sensor.get_number_of_connnect_points(), 1);
    EXPECT_EQ(sensor.get_num_input_channels(), 1);
    EXPECT_EQ(sensor.get_num_output_channels(), 1);
    EXPECT_EQ(sensor.get_physcomp_type(), "");
    EXPECT_EQ(sensor.get_ctrl_input_type(), "");
    EXPECT_EQ(sensor.get_num_common_specs(), 0);
    EXPECT_EQ(sensor.get_core_quants(3), "");

    // Channel limits are looked up by channel number. Channel 1 of the PID controller needs at
    // least one input, while channel 3 takes none or one.
    const flumo_component& pid = def.get_component_prototype("PIDCTRL");
    EXPECT_EQ(pid.get_number_of_connnect_points(), 0);
    EXPECT_EQ(pid.get_num_input_channels(), 3);
    EXPECT_EQ(pid.get_min_input_channels(1), 1);
    EXPECT_EQ(pid.get_min_input_channels(3), 0);
    EXPECT_EQ(pid.get_max_input_channels(3), 1);
    EXPECT_EQ(pid.get_name_prefix(), "PID");
    EXPECT_TRUE(pid.contains_property("Gain"));
    EXPECT_TRUE(pid.contains_property("Output channel"));
}

// A fresh flumo_def is built here instead of the shared sample_def, so the lookups start from an
// empty cache. The repeated HNODE call still throws, which shows that a failed lookup leaves
// nothing cached. A known key of the wrong kind throws zunto_exception, and an unknown key throws
// std::invalid_argument.
TEST(Prototypes, WrongKindsFailWithoutCaching)
{
    flumo_def def(installation());
    EXPECT_THROW(def.get_component_prototype("HNODE"), zunto_exception);
    EXPECT_THROW(def.get_component_prototype("HNODE"), zunto_exception);
    EXPECT_THROW(def.get_component_prototype("NOSUCH"), std::invalid_argument);
    EXPECT_THROW(def.get_node_prototype("PIPE"), zunto_exception);
    // After those failures, the same definitions still build a valid prototype.
    EXPECT_EQ(def.get_component_prototype("PIPE").get_type_name(), "Pipe");
}

TEST(Prototypes, CopiesAreIndependentOfThePrototype)
{
    flumo_def& def = sample_def();
    // The reference returned by the lookup is copied into a value here, so changes to the copy
    // must not reach the cached prototype.
    flumo_component copy = def.get_component_prototype("PIPE");
    copy.get_property("Length").set_scalar(50.0f);
    copy.set_name("P1");
    const flumo_component& prototype = def.get_component_prototype("PIPE");
    EXPECT_FALSE(prototype.get_const_property("Length").get_spec_status());
    EXPECT_EQ(prototype.get_name(), "");
    // A copy taken after another copy was changed still starts from the untouched prototype.
    flumo_component later = def.get_component_prototype("PIPE");
    EXPECT_FALSE(later.get_property("Length").get_spec_status());

    flumo_node node = def.get_node_prototype("HNODE");
    node.get_property("Elevation").set_scalar(3.0f);
    EXPECT_FALSE(def.get_node_prototype("HNODE").get_const_property("Elevation").get_spec_status());
    // For this node type, the core quants and the node type are the same string.
    EXPECT_EQ(node.get_core_quants(), "QH");
    EXPECT_EQ(node.get_node_type(), "QH");
}

TEST(Prototypes, EverySampleTypeBuilds)
{
    flumo_def& def = sample_def();
    const std::vector<std::string> physical = {"CROSS",    "GASPIPE",  "HEATEXCH", "PIPE",     "PIPE_OLD", "PUMP",
                                               "SLURPIPE", "SUPL_OLD", "SUPPLIER", "SYSHEAT",  "TEE",      "TESTVALV",
                                               "TIMETAB",  "TNK1_MS2", "VALVE",    "VALV_OLD", "ZPIPE"};
    const std::vector<std::string> control = {"OLDPID", "PIDCTRL", "SENSOR", "SIGGEN", "SIGSPLIT", "SYSCLOCK"};
    const std::vector<std::string> nodes = {"GNODE", "HNODE", "MNODE", "OLDNODE", "PNODE", "TNODE", "ZNODE"};
    for (const std::string& key : physical) {
        // The trace adds the key to any failure message, so one loop can report which type failed.
        SCOPED_TRACE(key);
        const flumo_component& c = def.get_component_prototype(key);
        EXPECT_EQ(c.get_item_type(), flumo_type::physical);
        // The class sort key of each physical prototype equals the key it was looked up by.
        EXPECT_EQ(c.get_class_sort_key(), key);
        // There is one history value for each common spec and each operating spec.
        EXPECT_EQ(static_cast<int>(c.get_his_values().size()), c.get_num_common_specs() + c.get_num_oper_specs());
        EXPECT_EQ(c.get_number_hsc(), c.get_num_hcs());
    }
    for (const std::string& key : control) {
        SCOPED_TRACE(key);
        const flumo_component& c = def.get_component_prototype(key);
        EXPECT_EQ(c.get_item_type(), flumo_type::control);
        // Among the control types, only SENSOR has a connect point.
        EXPECT_EQ(c.get_number_of_connnect_points(), key == "SENSOR" ? 1 : 0);
    }
    for (const std::string& key : nodes) {
        SCOPED_TRACE(key);
        const flumo_node& n = def.get_node_prototype(key);
        EXPECT_EQ(n.get_item_type(), flumo_type::node);
        EXPECT_FALSE(n.get_core_quants().empty());
    }
}
