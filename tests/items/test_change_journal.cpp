// The change journal: every way of changing an item enters it once per period, copies and moves start
// unlinked, the journal counts the items linked to it, and an item that handed out a pointer into a table is
// entered in every period.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_change_journal.h"
#include "sample_items.h"

using items_test::make_component;

namespace {

// Checks that a flumo_change_journal enters a linked item at most once per period and that
// start_afresh begins a new period. Copies, moved-to objects and unlinked items must enter
// nothing. Items are linked with mark_held_by under their key text and unlinked by mark_unheld or
// by being destroyed. is_complete(n) is expected to match the number of linked items, and after
// lose_track it must report false until the next start_afresh. entries_of counts instead of
// searching, so a count of exactly 1 shows both that the item was entered and that it was not
// entered twice.
int entries_of(const flumo_change_journal& journal, flumo_type kind, int key)
{
    int n = 0;
    for (const flumo_change_journal::entry& entry : journal.entries())
        n += entry.kind == kind && entry.key == key ? 1 : 0;
    return n;
}

// A property of the item as its slot, without building its property object (as storage and the
// calculation write it).
flumo_slot_ref unbuilt_slot(flumo_component& c, const std::string& description)
{
    std::size_t position = 0;
    // find_slot returns false when the item has no such property and writes the slot's index into
    // position. Throwing here makes a wrong description fail the case at once instead of using
    // index 0.
    if (!c.property_slots().find_slot(description, position))
        throw std::invalid_argument(description);
    const flumo_slot_ref slot = c.property_slots().slot_at(position);
    // The slot must still be unbuilt; otherwise the edit would go through the property object
    // instead of the slot path under test.
    EXPECT_FALSE(slot.is_built()) << description;
    return slot;
}

TEST(ChangeJournal, EveryWayOfChangingAnItemEntersItOncePerPeriod)
{
    using edit = std::function<void(flumo_component&)>;
    // Each edit runs on a fresh pipe with its own journal, so one edit's entry cannot satisfy
    // another edit's check.
    const std::vector<std::pair<const char*, edit>> edits{
        {"a value", [](flumo_component& c) { c.get_property("Inner diameter").set_scalar(0.3f); }},
        {"a value taken back", [](flumo_component& c) { c.get_property("Inner diameter").set_spec_status(false); }},
        {"a calculated value", [](flumo_component& c) { c.get_property("Wave speed").set_scalar(1.0f); }},
        {"a value through its slot", [](flumo_component& c) { unbuilt_slot(c, "Inner diameter").set_scalar(0.3f); }},
        {"a value taken back through its slot",
         [](flumo_component& c) { unbuilt_slot(c, "Inner diameter").set_spec_status(false); }},
        {"a flag through its slot", [](flumo_component& c) { unbuilt_slot(c, "Wall roughness").set_modified(true); }},
        {"a table", [](flumo_component& c) { c.get_property("Profile").get_table().set_float_column("Height", {1.0f}); }},
        {"a table's flag", [](flumo_component& c) { c.get_property("Profile").get_table().set_modified(true); }},
        {"a property assigned", [](flumo_component& c) {
             flumo_property copy = c.get_property("Wall roughness");
             // Assigning an unchanged copy of a property back to itself alters no value, yet the
             // item is still expected to be entered.
             c.get_property("Wall roughness") = copy;
         }},
        {"the name", [](flumo_component& c) { c.set_name("P9"); }},
        {"a keyword", [](flumo_component& c) { c.add_keyword("main"); }},
        {"the keywords cleared", [](flumo_component& c) { c.clear_keywords(); }},
        {"the flip", [](flumo_component& c) { c.set_flipped(true); }},
        {"the type text", [](flumo_component& c) { c.set_physcomp_type("VALVE"); }},
        {"the element count", [](flumo_component& c) { c.set_num_elements(4); }},
        {"the new flag", [](flumo_component& c) { c.set_new(true); }},
        {"the modified flag", [](flumo_component& c) { c.set_modified(true); }},
        {"the cell", [](flumo_component& c) { c.set_comp_num(7); }},
        {"the whole item assigned", [](flumo_component& c) { c = make_component("PIPE", 5, "P5"); }},
    };
    for (const auto& [name, apply] : edits) {
        SCOPED_TRACE(name);
        flumo_change_journal journal;
        flumo_component pipe = make_component("PIPE", 5, "P5");
        pipe.mark_held_by(journal, pipe.get_key_as_string());
        // Linking happens before start_afresh, so the journal is empty when the edit runs and any
        // entry counted afterwards comes from the edit.
        journal.start_afresh();
        ASSERT_TRUE(journal.entries().empty());
        apply(pipe);
        EXPECT_EQ(entries_of(journal, flumo_type::physical, 5), 1);
        // Repeating the same edit within one period must not add a second entry.
        apply(pipe);
        EXPECT_EQ(entries_of(journal, flumo_type::physical, 5), 1) << "entered twice in one period";
        journal.start_afresh();
        // After a new period has started, a different change must enter the item again, which
        // shows the once-per-period rule resets.
        pipe.set_name("P7");
        EXPECT_EQ(entries_of(journal, flumo_type::physical, 5), 1) << "not entered in the next period";
    }
}

TEST(ChangeJournal, CountsTheItemsLinkedToItAndNoCopies)
{
    flumo_change_journal journal;
    journal.start_afresh();
    {
        flumo_component pipe = make_component("PIPE", 5, "P5");
        pipe.mark_held_by(journal, pipe.get_key_as_string());
        // One linked item, so the count that makes the journal complete is 1.
        EXPECT_TRUE(journal.is_complete(1));
        // Copies and moved-to objects are other objects: unlinked, and their changes enter nothing.
        flumo_component copy = pipe;
        flumo_component moved = std::move(copy);
        EXPECT_TRUE(journal.is_complete(1));
        journal.start_afresh();
        // The moved-to object was never linked, so its edit must leave the journal empty even
        // though the original is still linked.
        moved.get_property("Inner diameter").set_scalar(0.3f);
        EXPECT_TRUE(journal.entries().empty());
        // Linked again under another key: still one item, entered under the new key.
        pipe.set_comp_key(8);
        pipe.mark_held_by(journal, pipe.get_key_as_string());
        EXPECT_TRUE(journal.is_complete(1));
        // After the key change and the relinking, the item must appear once, under key 8, and the
        // link count stays at one.
        EXPECT_EQ(entries_of(journal, flumo_type::physical, 8), 1);
        pipe.mark_unheld();
        EXPECT_TRUE(journal.is_complete(0));
        pipe.get_property("Inner diameter").set_scalar(0.4f);
        // Once the item is unlinked its edits must not reach the journal, so the count under key 8
        // stays at the one entry from before.
        EXPECT_EQ(entries_of(journal, flumo_type::physical, 8), 1) << "an unlinked item entered itself";
        // The item is linked again before the scope closes, so the check after the block shows
        // that destruction alone unlinks it.
        pipe.mark_held_by(journal, pipe.get_key_as_string());
    }
    // A linked item destroyed unlinks itself.
    EXPECT_TRUE(journal.is_complete(0));
    journal.lose_track();
    // lose_track makes the journal incomplete even when the count is right; only start_afresh
    // makes it complete again.
    EXPECT_FALSE(journal.is_complete(0));
    journal.start_afresh();
    EXPECT_TRUE(journal.is_complete(0));
}

TEST(ChangeJournal, AnItemThatHandedOutAPointerIntoATableIsEnteredInEveryPeriod)
{
    // Each call gives out access into the Profile table's storage. After it, the item is expected
    // in every later period, even with no further change.
    const std::vector<std::pair<const char*, std::function<void(flumo_component&)>>> handouts{
        {"a float column", [](flumo_component& c) { c.get_property("Profile").get_table().get_float_column_pnt("Height"); }},
        {"a column record", [](flumo_component& c) { c.get_property("Profile").get_table().get_table_data("Height"); }},
        {"the calculation's columns", [](flumo_component& c) { c.get_table_data(); }},
    };
    for (const auto& [name, hand_out] : handouts) {
        SCOPED_TRACE(name);
        flumo_change_journal journal;
        flumo_component pipe = make_component("PIPE", 5, "P5");
        // The column is filled before linking, so filling it enters nothing.
        pipe.get_property("Profile").get_table().set_float_column("Height", {1.0f, 2.0f});
        pipe.mark_held_by(journal, pipe.get_key_as_string());
        journal.start_afresh();
        hand_out(pipe);
        // Three periods show that the entry comes back each time, not just once after the handout.
        for (int period = 0; period < 3; ++period) {
            journal.start_afresh();
            EXPECT_EQ(entries_of(journal, flumo_type::physical, 5), 1);
        }
    }
    // Reading a table without a pointer to keep watches nothing.
    flumo_change_journal journal;
    flumo_component pipe = make_component("PIPE", 5, "P5");
    pipe.get_property("Profile").get_table().set_float_column("Height", {1.0f, 2.0f});
    pipe.mark_held_by(journal, pipe.get_key_as_string());
    pipe.get_property("Profile").get_table().get_float_column("Height");
    // std::as_const picks the const get_table_data; the non-const call is one of the handouts
    // above. Together with get_float_column, this is expected to keep no watch on the item.
    std::as_const(pipe.get_property("Profile").get_table()).get_table_data("Height");
    journal.start_afresh();
    EXPECT_TRUE(journal.entries().empty());
}

} // namespace
