// The layout a type gives its items, the property maps laid out by it, and what items share with their type.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_property_map.h"
#include "items/flumo_type_layout.h"
#include "property_builders.h"
#include "sample_items.h"

using items_test::governed_sample_set;
using items_test::sample_def;
using kind = flumo_property_types;

namespace {

// The shared sample with its governing link already made inside the set.
flumo_property_set sample_set()
{
    flumo_property_set set = governed_sample_set();
    set.at("Size").set_related_property_pointer(&set.at("Mode"));
    return set;
}

std::vector<std::string> names_of(const flumo_property_map& map)
{
    std::vector<std::string> names;
    for (const auto& [description, property] : map)
        names.push_back(description);
    return names;
}

} // namespace

TEST(TypeLayout, SlotsFollowTheSetAndItsPurposes)
{
    const flumo_property_set set = sample_set();
    const auto layout = flumo_type_layout::make(set);
    ASSERT_EQ(layout->size(), set.size());
    std::vector<std::string> in_set_order;
    for (const auto& [description, property] : set)
        in_set_order.push_back(description);
    for (std::size_t slot = 0; slot < layout->size(); ++slot) {
        EXPECT_EQ(layout->name(slot), in_set_order[slot]);
        EXPECT_EQ(layout->find(in_set_order[slot]), slot);
    }
    EXPECT_EQ(layout->find("Nothing"), flumo_type_layout::npos);
    EXPECT_EQ(layout->inputs().size(), 3u);
    EXPECT_EQ(layout->tables(), std::vector<std::size_t>{layout->find("Curve")});
    EXPECT_EQ(layout->outputs(), std::vector<std::size_t>{layout->find("Head")});
    // A link inside the set joins the layout's own prototypes.
    EXPECT_EQ(layout->prototype(layout->find("Size")).get_related_property_name(), "Mode");

    // A map of the layout walks in the set's order, and its links join its own properties.
    flumo_property_map map(layout);
    EXPECT_EQ(names_of(map), in_set_order);
    map.at("Mode").set_scalar(1.0f); // the prototype's choice has no value: reading it would throw
    EXPECT_TRUE(map.at("Size").is_visible());
    EXPECT_EQ(flumo_property_map(map).at("Size").get_depended_items(), std::vector<std::string>{"One"});
}

TEST(PropertyMapSlots, ReferencesStayAndCopiesAreIndependent)
{
    flumo_property_map map(sample_set());
    flumo_property& size = map.at("Size");
    flumo_property& placeholder = map["Extra"]; // outside the layout: after the slots
    placeholder.set_scalar(1.0f);
    EXPECT_EQ(names_of(map).back(), "Extra");
    EXPECT_EQ(map.size(), 5u);

    flumo_property_map moved(std::move(map));
    EXPECT_EQ(&moved.at("Size"), &size); // a move keeps every property where it is
    EXPECT_EQ(&moved.at("Extra"), &placeholder);

    flumo_property_map copy(moved);
    copy.at("Size").set_scalar(7.0f);
    copy.at("Extra").set_scalar(2.0f);
    copy.at("Curve").get_table().set_float_column("X", {1.0f, 2.0f});
    EXPECT_FALSE(size.get_spec_status());
    EXPECT_EQ(placeholder.get_scalar_float(), 1.0f);
    EXPECT_FALSE(moved.at("Curve").get_table().has_data());
    // The copy's governing link joins the copy's own choice, not the source's (which has no value).
    copy.at("Mode").set_scalar(1.0f);
    EXPECT_TRUE(copy.at("Size").is_visible());
    EXPECT_THROW(moved.at("Size").is_visible(), std::runtime_error);

    // An erased slot is found by nothing until indexed again, as a placeholder.
    EXPECT_EQ(copy.erase("Size"), 1u);
    EXPECT_FALSE(copy.contains("Size"));
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_TRUE(copy.find("Size") == copy.end());
    EXPECT_EQ(copy["Size"].get_property_type(), kind::not_available);
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_THROW(copy.at("Nothing"), std::out_of_range);
}

TEST(TableSharing, ATypesTablesShareColumnsUntilOneIsWritten)
{
    const flumo_component& prototype = sample_def().get_component_prototype("PIPE");
    flumo_component first = prototype;
    flumo_component second = prototype;
    flumo_table& written = first.get_property("Profile").get_table();
    flumo_table_data* record = written.get_table_data("Height");
    record->floats = {1.0f, 2.0f};
    written.set_float_column("X-distance", {0.0f, 5.0f});

    const flumo_table& untouched = second.get_property("Profile").get_table();
    EXPECT_FALSE(untouched.has_data());
    EXPECT_FALSE(prototype.get_const_property("Profile").get_table().has_data());
    EXPECT_EQ(written.get_float_column("Height"), (std::vector<float>{1.0f, 2.0f}));
    // The record handed out before stays this table's while it lives, whatever its copies do.
    flumo_component third = first;
    third.get_property("Profile").get_table().set_float_column("Height", {9.0f});
    {
        flumo_component gone = first;
    }
    record->floats.push_back(3.0f);
    EXPECT_EQ(written.get_float_column("Height"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(third.get_property("Profile").get_table().get_float_column("Height"), std::vector<float>{9.0f});

    // Tables alike share their columns; a later write parts them again.
    flumo_table& alike = second.get_property("Profile").get_table();
    alike.set_keys("K0000001");
    flumo_component fourth = prototype;
    flumo_table& other = fourth.get_property("Profile").get_table();
    EXPECT_FALSE(other.share_equal_columns(alike));
    other.set_keys("K0000001");
    EXPECT_TRUE(other.share_equal_columns(alike));
    other.set_key("Height", "K0000002");
    EXPECT_EQ(alike.get_key("Height"), "K0000001");
    EXPECT_EQ(other.get_key("Height"), "K0000002");
}

TEST(TypeTexts, ACopyChangesOnlyItsOwnTexts)
{
    const flumo_component& prototype = sample_def().get_component_prototype("PIDCTRL");
    flumo_component copy = prototype;
    copy.set_input_channel_type({"Changed"});
    copy.set_default_mask("X");
    copy.set_comment("A note");
    EXPECT_EQ(copy.get_input_channel_type(1), "Changed");
    EXPECT_EQ(copy.get_default_mask(), "X");
    EXPECT_NE(prototype.get_default_mask(), "X");
    EXPECT_EQ(prototype.get_comment(), "");
    flumo_component again = copy;
    again.set_comment("");
    EXPECT_EQ(copy.get_comment(), "A note");
    EXPECT_EQ(again.get_comment(), "");
    EXPECT_EQ(again.get_input_channel_type(1), "Changed");
}
