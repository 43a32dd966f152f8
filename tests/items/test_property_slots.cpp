// The slots of an item: values held without property objects, properties built on first access and kept,
// and what a property built late takes from what the item was given before.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_property_map.h"
#include "items/flumo_type_layout.h"
#include "property_builders.h"
#include "sample_items.h"

using items_test::governed_sample_set;
using items_test::make_property;
using items_test::message_of;
using items_test::sample_def;
using kind = flumo_property_types;

namespace {

// The shared sample with a calculated value added and its output taken per pipe, not per point.
flumo_property_set sample_set()
{
    flumo_property_set set = governed_sample_set();
    set.emplace("Area", make_property({.description = "Area", .kind = kind::hcs, .group_code = "HCS"}));
    set.at("Head").set_con_point_quant(false);
    return set;
}

std::size_t built_count(flumo_property_map& map)
{
    std::size_t built = 0;
    map.for_each_slot([&built](flumo_slot_ref slot) { built += slot.is_built() ? 1 : 0; });
    return built;
}

flumo_slot_ref slot_of(flumo_property_map& map, const std::string& description)
{
    std::size_t position = 0;
    EXPECT_TRUE(map.find_slot(description, position)) << description;
    return map.slot_at(position);
}

} // namespace

TEST(PropertySlots, ValuesStoredInSlotsAreWhatTheBuiltPropertyHolds)
{
    flumo_property_map map(sample_set());
    // Stores through the slots follow the property's rules and build nothing.
    slot_of(map, "Size").set_scalar(4.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { slot_of(map, "Size").set_scalar(-1.0f); }),
              "Size value below minimum value");
    EXPECT_EQ(message_of<std::runtime_error>([&] { slot_of(map, "Mode").set_scalar(3.0f); }),
              "Value greater than number of items in dropdown list");
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)slot_of(map, "Area").get_scalar_float(); }),
              "Area has no input yet");
    slot_of(map, "Mode").set_scalar(2.0f);
    EXPECT_EQ(slot_of(map, "Mode").get_selected_item(), "Two");
    EXPECT_TRUE(slot_of(map, "Size").is_modified());
    EXPECT_TRUE(map.any_input_modified());
    EXPECT_EQ(built_count(map), 0u);

    // What the item set for every property of a kind reaches the properties built afterwards.
    map.set_group_index_of(kind::his, 7);
    map.set_elements(3);
    map.set_outputs_disused(true);
    const flumo_property& size = map.at("Size");
    EXPECT_EQ(size.get_scalar_float(), 4.0f);
    EXPECT_TRUE(size.is_modified());
    EXPECT_EQ(size.get_group_index(), 7);
    EXPECT_EQ(map.at("Area").get_group_index(), 0);
    EXPECT_EQ(map.at("Head").get_number_of_elements(), 3);
    EXPECT_TRUE(map.at("Head").is_disused());
    EXPECT_EQ(map.at("Mode").get_scalar_str(), "Two");
    // The slot answers through the built property from now on.
    slot_of(map, "Size").set_scalar(5.0f);
    EXPECT_EQ(size.get_scalar_float(), 5.0f);

    map.clear_modified();
    EXPECT_FALSE(size.is_modified());
    EXPECT_FALSE(slot_of(map, "Mode").is_modified());
    EXPECT_FALSE(map.any_input_modified());
}

TEST(PropertySlots, ReferencesStayValidAcrossLaterBuildsMovesAndCopies)
{
    flumo_property_map map(sample_set());
    flumo_property& size = map.at("Size");
    size.set_scalar(9.0f);
    map.link_governing([](const std::string& description, const std::string&) { return std::runtime_error(description); });
    // Built later, the governing choice is the one the earlier property points at.
    flumo_property& mode = map.at("Mode");
    EXPECT_EQ(size.get_related_property_name(), "Mode");
    mode.set_scalar(1.0f);
    EXPECT_TRUE(size.is_visible());
    for (const auto& [description, property] : map)
        EXPECT_EQ(property.get_description(), description);
    EXPECT_EQ(&map.at("Size"), &size);

    flumo_property_map moved(std::move(map));
    EXPECT_EQ(&moved.at("Size"), &size);
    EXPECT_EQ(&moved.at("Mode"), &mode);

    // A copy of a map with some properties built and some not holds its own of each.
    flumo_property_map partly(sample_set());
    partly.at("Mode").set_scalar(2.0f);
    slot_of(partly, "Size").set_scalar(3.0f);
    partly.link_governing([](const std::string& description, const std::string&) { return std::runtime_error(description); });
    flumo_property_map copy(partly);
    copy.at("Mode").set_scalar(1.0f);
    EXPECT_EQ(partly.at("Mode").get_scalar_float(), 2.0f);
    EXPECT_EQ(copy.at("Size").get_scalar_float(), 3.0f);
    EXPECT_TRUE(copy.at("Size").is_visible()); // its link joins the copy's own choice
    EXPECT_FALSE(partly.at("Size").is_visible());
    copy.at("Curve").get_table().set_float_column("X", {1.0f});
    EXPECT_FALSE(partly.at("Curve").get_table().has_data());
}

TEST(PropertySlots, AVariantLayoutKeepsTheTextsOfPropertiesBuiltBefore)
{
    flumo_property_map map(flumo_type_layout::make(sample_set()));
    flumo_property& size = map.at("Size");
    const std::string& name = map.find("Size")->first;
    const std::size_t curve = map.get_layout()->find("Curve");
    flumo_property keyed = map.get_layout()->prototype(curve);
    keyed.get_table().set_keys("");
    map.take_layout_variant(map.get_layout()->with_prototype(curve, keyed));
    EXPECT_EQ(&map.at("Size"), &size);
    EXPECT_EQ(name, "Size");
    EXPECT_EQ(map.at("Curve").get_table().get_key("X"), "");
    flumo_property_map fresh(flumo_type_layout::make(sample_set()));
    EXPECT_EQ(fresh.at("Curve").get_table().get_key("X"), "Unrefrnc");
}

TEST(PropertySlots, ItemsOfATypeBuildOnlyWhatIsAskedFor)
{
    // Definitions of its own: a look at the shared prototype through a const accessor builds the property
    // there, and every later copy carries it.
    flumo_def def(items_test::installation());
    const flumo_component& prototype = def.get_component_prototype("PIPE");
    flumo_component pipe = prototype;
    pipe.set_related_property_pointers();
    pipe.set_num_elements(4);
    EXPECT_EQ(built_count(pipe.property_slots()), 0u);
    // Asking for one property builds it and, through its governing link, the choice it depends on.
    flumo_property& diameter = pipe.get_property("Inner diameter");
    diameter.set_scalar(0.5f);
    EXPECT_LE(built_count(pipe.property_slots()), 2u);
    EXPECT_EQ(pipe.get_his_values().size(),
              static_cast<std::size_t>(pipe.get_num_common_specs() + pipe.get_num_oper_specs()));
    const flumo_component copy = pipe;
    EXPECT_EQ(copy.get_const_property("Inner diameter").get_scalar_float(), 0.5f);
    EXPECT_EQ(&pipe.get_property("Inner diameter"), &diameter);
    // A walk builds every property, in the order of the type's layout.
    std::vector<std::string> walked;
    for (const auto& [description, property] : pipe)
        walked.push_back(description);
    const flumo_type_layout& layout = *pipe.property_slots().get_layout();
    ASSERT_EQ(walked.size(), layout.size());
    for (std::size_t slot = 0; slot < layout.size(); ++slot)
        EXPECT_EQ(walked[slot], layout.name(slot));
    for (const auto& [description, property] : pipe) {
        if (property.is_glo_quant() && !property.is_con_point_quant()) {
            EXPECT_EQ(property.get_number_of_elements(), 4) << description;
        }
    }
}
