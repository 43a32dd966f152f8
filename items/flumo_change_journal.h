// The change journal of a model: the items that may have changed since the last save, so that a save looks
// at those items and not at every item of the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "items/flumo_type.h"

class flumo_journal_link;

// The journal names items by kind and key, never by address: an item that is deleted, or replaced by
// another object under its key, leaves a name that finds nothing or finds the item now there, both of which
// a save handles as it handles any item. A save writes each item it names whole, from what the model holds,
// whatever the item's modified flags say: an item it names that did not change costs the writing of its
// cells, and one that changed without a flag (a column written through a pointer) is written all the same.
//
// An item is linked to the journal while it stands in one of the model's item maps (flumo_journal_link,
// which its property map's edit mark holds): its first change in a period between two saves enters its name
// once, whatever reported the change (a property, a table, a setter of the item). An item that handed a
// caller a pointer into one of its tables may change at any time without a word: it is watched, and entered
// again at the start of every period. The journal counts the items linked to it, so the model can see that
// it links each item of its maps and no other; where it does not, or before the first fresh start, the
// journal is incomplete and a save looks at every item.
class flumo_change_journal {
public:
    struct entry {
        flumo_type kind; // which of the model's item maps
        int key;         // the item's key number in that map
    };

    flumo_change_journal() = default;
    flumo_change_journal(const flumo_change_journal&) = delete;
    flumo_change_journal& operator=(const flumo_change_journal&) = delete;

    // The names entered since the last fresh start, in the order of the first change; a name may repeat.
    const std::vector<entry>& entries() const { return names; }
    // Whether the entries name every item that may have changed, for a model whose maps hold held_items
    // items in all.
    bool is_complete(std::size_t held_items) const { return complete && linked == held_items; }
    // Every flag of every item is clear: from now on the entries name the items that change.
    void start_afresh();
    // Something changed that the entries cannot name: saves look at every item until the next fresh start.
    void lose_track() { complete = false; }
    // The items went (a case closed): nothing entered so far names an item any more.
    void forget_items()
    {
        names.clear();
        watched.clear();
        complete = false;
    }

private:
    friend class flumo_journal_link;
    // The period numbers fit the link's field; when they run out the journal starts again from 1 (see
    // start_afresh).
    static constexpr std::uint32_t last_period = (1u << 29) - 1;

    std::vector<entry> names;  // the items that may have changed, in the order of their first change
    std::vector<entry> watched; // the items entered in every period (see flumo_journal_link::watch)
    std::uint32_t period = 1;  // numbers the time since the last fresh start
    std::size_t linked = 0;    // items linked to this journal
    bool complete = false;     // the entries can be trusted (see is_complete)
};

// An item's place in its model's journal. It belongs to the object the model entered in its map, not to the
// item's value: a copy or a moved-to object starts unlinked, and an assignment keeps the target's link and
// counts as a change, since any value may have come with it. Unlinking happens when the item leaves the map
// and when it is destroyed; the journal must outlive every item linked to it.
class flumo_journal_link {
public:
    flumo_journal_link() = default;
    flumo_journal_link(const flumo_journal_link&) noexcept {}
    flumo_journal_link& operator=(const flumo_journal_link&) noexcept
    {
        note();
        return *this;
    }
    ~flumo_journal_link() { unlink(); }

    // Links the item of that kind and key to the journal and enters it: it arrives with whatever it holds.
    void link(flumo_change_journal& target, flumo_type item_kind, int item_key)
    {
        unlink();
        journal = &target;
        ++journal->linked;
        kind = static_cast<std::uint32_t>(item_kind);
        key = item_key;
        noted_in = 0;
        if (watched)
            journal->watched.push_back({item_kind, item_key});
        note();
    }
    void unlink()
    {
        if (journal != nullptr)
            --journal->linked;
        journal = nullptr;
    }
    // The item may have changed: enters its name unless it is entered already in this period.
    void note()
    {
        if (journal == nullptr || noted_in == journal->period)
            return;
        journal->names.push_back({static_cast<flumo_type>(kind), key});
        noted_in = journal->period;
    }
    // A pointer into the item went to a caller, who may write through it at any time: from now on the item
    // is entered in every period.
    void watch()
    {
        note();
        if (watched)
            return;
        watched = true;
        if (journal != nullptr)
            journal->watched.push_back({static_cast<flumo_type>(kind), key});
    }
    // Whether the link is to that journal under that kind and key.
    bool links(const flumo_change_journal& target, flumo_type item_kind, int item_key) const
    {
        return journal == &target && kind == static_cast<std::uint32_t>(item_kind) && key == item_key;
    }
    // For the whole look at a fresh start: the item counts as not entered.
    void forget_noted() { noted_in = 0; }

private:
    flumo_change_journal* journal = nullptr; // non-owning; null while unlinked
    int key = 0;                             // the item's key number when linked
    std::uint32_t kind : 2 = 0;              // the item's flumo_type when linked
    std::uint32_t watched : 1 = 0;           // entered in every period (see watch)
    std::uint32_t noted_in : 29 = 0;         // the period in which the name was entered; 0: never
};

inline void flumo_change_journal::start_afresh()
{
    names = watched;
    // A period that named every item (an opening) leaves no such list behind.
    if (names.capacity() > 4096 && names.capacity() > 4 * names.size())
        names.shrink_to_fit();
    // A period number used before may stand in a link that has not changed since: the look at every item
    // that an incomplete journal brings clears them all (forget_noted) before the count starts again.
    complete = period != last_period;
    period = complete ? period + 1 : 1;
}
