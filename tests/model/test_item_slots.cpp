// The slots of items in a model: references to properties built late stay valid and follow what is stored
// through the slots, through saves, reloads, retyping, deleting and closing; copies of an item never share
// a value or a table with the original or the type; a property built after an opening shows what was read.
#include "definitions/flumo_def.h"
#include "items/flumo_property_map.h"
#include "items/flumo_type_layout.h"
#include "model/editing_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using flumo_test::at;
using flumo_test::installation;
using access = flumo_model_testing;

using ItemSlots = flumo_test::EditingTest;

flumo_slot_ref slot_of(flumo_item& item, const std::string& description)
{
    std::size_t position = 0;
    EXPECT_TRUE(item.property_slots().find_slot(description, position)) << description;
    return item.property_slots().slot_at(position);
}

bool is_built(flumo_item& item, const std::string& description) { return slot_of(item, description).is_built(); }

std::size_t built_count(flumo_item& item)
{
    std::size_t built = 0;
    item.property_slots().for_each_slot([&built](flumo_slot_ref slot) { built += slot.is_built() ? 1 : 0; });
    return built;
}

TEST_F(ItemSlots, AReferenceTakenByNameStaysTheItemsPropertyWhateverHappensAfter)
{
    // Each case acts on a pipe whose "Length" (10) and "Profile" were taken by name and answers the length
    // the reference must show afterwards.
    struct action {
        const char* what;
        std::function<float(flumo_model&, flumo_component&)> act;
    };
    const std::vector<action> actions = {
        {"a store through the slot", [](flumo_model&, flumo_component& pipe) {
             slot_of(pipe, "Length").set_scalar(20.0f);
             return 20.0f;
         }},
        {"a store through the entry a walk hands out", [](flumo_model&, flumo_component& pipe) {
             for (auto& [description, property] : pipe)
                 if (description == "Length")
                     property.set_scalar(25.0f);
             return 25.0f;
         }},
        {"every other property built by name, then a store through the slot",
         [](flumo_model&, flumo_component& pipe) {
             const flumo_type_layout& layout = *pipe.property_slots().get_layout();
             for (std::size_t slot = 0; slot < layout.size(); ++slot)
                 (void)pipe.get_property(layout.name(slot));
             slot_of(pipe, "Length").set_scalar(30.0f);
             return 30.0f;
         }},
        {"a copy changed", [](flumo_model&, flumo_component& pipe) {
             flumo_component copy = pipe;
             copy.get_property("Length").set_scalar(99.0f);
             slot_of(copy, "Length").set_scalar(98.0f);
             return 10.0f;
         }},
        {"a save, a store through the slot and a reload", [](flumo_model& m, flumo_component& pipe) {
             m.save_model_input();
             slot_of(pipe, "Length").set_scalar(40.0f);
             m.reload_input();
             return 10.0f;
         }},
        {"a change of its type", [](flumo_model& m, flumo_component& pipe) {
             m.change_comp_type(pipe.get_complete_name_spec(), "Valve");
             return 10.0f;
         }},
        {"its deletion and a save", [](flumo_model& m, flumo_component& pipe) {
             m.delete_component(pipe);
             m.save_model_input();
             return 10.0f;
         }},
        {"the case closed", [](flumo_model& m, flumo_component&) {
             m.close();
             return 10.0f;
         }},
        {"another case opened into the model", [this](flumo_model& m, flumo_component&) {
             m.initialize(path("other.hxi"));
             return 10.0f;
         }},
    };
    int made = 0;
    for (const action& a : actions) {
        SCOPED_TRACE(a.what);
        flumo_model m(path("refs" + std::to_string(++made) + ".hxi"), installation());
        flumo_component& pipe = m.add_component("Pipe", at(0, 0), "Line");
        flumo_property& length = pipe.get_property("Length");
        length.set_scalar(10.0f);
        flumo_table& profile = pipe.get_property("Profile").get_table();
        ASSERT_FALSE(is_built(pipe, "Inner diameter"));

        const float expected = a.act(m, pipe);
        EXPECT_EQ(length.get_scalar_float(), expected);
        EXPECT_EQ(&pipe.get_property("Length"), &length);
        EXPECT_EQ(&pipe.get_property("Profile").get_table(), &profile);
        // Both ways still meet in the one property.
        length.set_scalar(77.0f);
        EXPECT_EQ(slot_of(pipe, "Length").get_scalar_float(), 77.0f);
        profile.set_float_column("X-abs", {0.0f, 5.0f});
        EXPECT_EQ(pipe.get_property("Profile").get_table().get_float_column("X-abs"), (std::vector<float>{0.0f, 5.0f}));
    }
}

TEST_F(ItemSlots, AWalkBuildsEveryPropertyAndKeepsTheOnesBuiltBefore)
{
    flumo_component& pipe = model->add_component("Pipe", at(0, 0), "Line");
    flumo_property& length = pipe.get_property("Length");
    ASSERT_FALSE(is_built(pipe, "Inner diameter"));
    slot_of(pipe, "Inner diameter").set_scalar(0.4f);
    ASSERT_FALSE(is_built(pipe, "Inner diameter"));

    std::map<std::string, const flumo_property*> walked;
    for (const auto& [description, property] : pipe)
        walked[description] = &property;
    EXPECT_EQ(walked.size(), pipe.property_slots().size());
    EXPECT_EQ(built_count(pipe), pipe.property_slots().size());
    EXPECT_EQ(walked.at("Length"), &length);
    // What was stored before the walk built it is what the property holds, with its flag.
    EXPECT_EQ(walked.at("Inner diameter")->get_scalar_float(), 0.4f);
    EXPECT_TRUE(walked.at("Inner diameter")->is_modified());
    for (const auto& [description, property] : pipe) {
        EXPECT_EQ(&property, walked.at(description)) << description;
        EXPECT_EQ(property.get_description(), description);
    }
}

TEST_F(ItemSlots, ACopyAndItsOriginalShareNothingTheyWrite)
{
    // Either side of a copy is written, with its table built before or after the copy was made; the other
    // side, another item of the type and the type's own table keep what they held.
    struct copy_case {
        const char* what;
        bool built_before_copy;
        bool write_copy;
    };
    const flumo_component& prototype = access::definitions(*model).get_component_prototype("PIPE");
    const std::string type_key = prototype.get_const_property("Profile").get_table().get_key("X-abs");
    for (const copy_case& c : {copy_case{"the copy, built after", false, true},
                               copy_case{"the copy, built before", true, true},
                               copy_case{"the original, built after", false, false},
                               copy_case{"the original, built before", true, false}}) {
        SCOPED_TRACE(c.what);
        flumo_component& original = model->add_component("Pipe", at(0, 0));
        slot_of(original, "Inner diameter").set_scalar(0.5f);
        original.get_property("Length").set_scalar(8.0f);
        if (c.built_before_copy)
            (void)original.get_property("Profile");
        flumo_component copy = original;
        flumo_component& written = c.write_copy ? copy : original;
        const flumo_component& kept = c.write_copy ? original : copy;

        flumo_table& table = written.get_property("Profile").get_table();
        table.set_float_column("X-abs", {1.0f, 2.0f});
        table.set_key("X-abs", "K1");
        slot_of(written, "Inner diameter").set_scalar(0.7f);
        written.get_property("Length").set_scalar(12.0f);

        const flumo_component& fresh = model->add_component("Pipe", at(0, 0));
        for (const flumo_component* other : {&kept, &prototype, &fresh}) {
            const flumo_table& untouched = other->get_const_property("Profile").get_table();
            EXPECT_FALSE(untouched.has_data());
            EXPECT_EQ(untouched.get_key("X-abs"), type_key);
        }
        EXPECT_EQ(kept.get_const_property("Inner diameter").get_scalar_float(), 0.5f);
        EXPECT_EQ(kept.get_const_property("Length").get_scalar_float(), 8.0f);
        EXPECT_EQ(written.get_property("Profile").get_table().get_key("X-abs"), "K1");
    }
}

TEST_F(ItemSlots, APropertyBuiltAfterAnOpeningShowsWhatWasRead)
{
    {
        flumo_component& pipe = model->add_component("Pipe", at(0, 0), "Line");
        pipe.get_property("Length").set_scalar(120.0f);
        pipe.get_property("Geometry input").set_scalar(std::string("l-h"));
        pipe.get_property("Inner diameter").set_scalar(0.3f);
        pipe.get_property("Profile").get_table().set_float_column("X-distance", {0.0f, 60.0f, 120.0f});
        model->save_model_input();
    }
    flumo_model opened(path("a.hxi"), installation());
    flumo_component& pipe = opened.get_component("P Line");
    for (const char* description : {"Length", "Inner diameter"})
        EXPECT_FALSE(is_built(pipe, description)) << description;
    // Read through the slot first, then through the property built from it.
    EXPECT_EQ(slot_of(pipe, "Inner diameter").get_scalar_float(), 0.3f);
    EXPECT_EQ(pipe.get_property("Length").get_scalar_float(), 120.0f);
    EXPECT_EQ(pipe.get_property("Geometry input").get_scalar_str(), "l-h");
    EXPECT_EQ(pipe.get_property("Inner diameter").get_scalar_float(), 0.3f);
    EXPECT_FALSE(pipe.get_property("Length").is_modified());
    EXPECT_EQ(pipe.get_property("Profile").get_table().get_float_column("X-distance"),
              (std::vector<float>{0.0f, 60.0f, 120.0f}));
}

// A new pipe's table counts as modified without a table of its own: the flag passes to the table once the
// property is built, and the save that writes the table clears it, built or not.
TEST_F(ItemSlots, ANewItemsTableIsModifiedWithoutBeingBuilt)
{
    flumo_component& kept = model->add_component("Pipe", at(0, 0), "Kept");
    flumo_component& built = model->add_component("Pipe", at(1, 0), "Built");
    for (flumo_component* pipe : {&kept, &built}) {
        EXPECT_FALSE(is_built(*pipe, "Profile"));
        EXPECT_TRUE(slot_of(*pipe, "Profile").table_modified());
        EXPECT_TRUE(slot_of(*pipe, "Profile").is_modified());
        EXPECT_FALSE(slot_of(*pipe, "Profile").get_table().is_modified()); // the type's table stays as it was
    }
    EXPECT_TRUE(built.get_property("Profile").get_table().is_modified());
    EXPECT_TRUE(slot_of(built, "Profile").table_modified());
    model->save_model_input();
    EXPECT_FALSE(slot_of(kept, "Profile").table_modified());
    EXPECT_FALSE(built.get_property("Profile").get_table().is_modified());
    EXPECT_FALSE(kept.get_property("Profile").get_table().is_modified());
}

} // namespace
