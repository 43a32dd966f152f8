// Where the properties and tables of an item report their changes, so that the item knows whether any of
// them changed without looking at each of them.
#pragma once

#include <atomic>
#include <cstdint>

#include "items/flumo_change_journal.h"

// One per property map (see flumo_property_map), and so one per item: the item reports the changes of its
// own fields here too, and every change reaches the journal of the model that holds the item. The flags are hints that may be set when nothing is
// modified any more (a property whose flag was cleared on its own), never clear while something is: an
// item that finds them clear skips its properties, one that finds them set looks at them.
//
// The stamp names the state of the map's properties: every change gives the map a stamp no map has had
// before, and only a copy takes its source's stamp, with properties equal to the source's. So two maps
// that show the same stamp hold equal properties, even when one took the other's place in memory.
struct flumo_edit_mark {
    std::uint64_t changes = new_stamp(); // the stamp; only compared
    bool flags = false;        // some property or table may have its modified flag set
    bool input_flags = false;  // some input property or some table may have its modified flag set
    // What the map's last look found of whether its built properties keep their slots' kinds (see
    // flumo_property_map::follows_layout), until a change of a kind: a property's kind or field letter
    // changes only through its setters of fixed parts and its assignment, which report it here
    // (note_kind_change), as the map does when its slots or layout change. A save and every calculation
    // ask it several times of each item, and a calculation changes values in between.
    enum class layout_answer : std::uint8_t { unknown, follows, departs };
    layout_answer layout_look = layout_answer::unknown;
    flumo_journal_link journal; // the item's place in its model's change journal; not copied

    static std::uint64_t new_stamp()
    {
        static std::atomic<std::uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    void note_change()
    {
        changes = new_stamp();
        journal.note();
    }
    // The records behind the properties were replaced by equal ones (columns a table shared, copied to be
    // its own): a new stamp, so that nothing kept of the old records is taken for current, but nothing a save
    // writes changed, and the journal hears nothing.
    void note_copy() { changes = new_stamp(); }
    // A change that may give a property another kind or field letter, or the map other slots.
    void note_kind_change()
    {
        note_change();
        layout_look = layout_answer::unknown;
    }
    // A pointer into a table went to a caller, who may write through it at any time.
    void note_handout()
    {
        note_change();
        journal.watch();
    }
    // A modified flag was set: of an input property (or a table) when counts_for_item.
    void note_flag(bool counts_for_item)
    {
        note_change();
        flags = true;
        input_flags = input_flags || counts_for_item;
    }
};

// The link from a property or a table to the mark of the map that holds it. It belongs to the place the
// object sits in, not to its value: a copy or a moved-to object starts without a mark (the map that takes
// it in links it), and an assignment keeps the target's mark and reports itself as a change of every kind,
// since any value and flag may have come with it.
class flumo_edit_link {
public:
    // A move is a copy: there is nothing to take over.
    flumo_edit_link() = default;
    flumo_edit_link(const flumo_edit_link&) noexcept {}
    flumo_edit_link& operator=(const flumo_edit_link&) noexcept
    {
        note_flag(true);
        note_kind_change();
        return *this;
    }
    ~flumo_edit_link() = default;

    void attach(flumo_edit_mark* target) { mark = target; }
    // Reports where the other link does.
    void follow(const flumo_edit_link& other) { mark = other.mark; }
    void note_change() const
    {
        if (mark != nullptr)
            mark->note_change();
    }
    void note_flag(bool counts_for_item) const
    {
        if (mark != nullptr)
            mark->note_flag(counts_for_item);
    }
    void note_copy() const
    {
        if (mark != nullptr)
            mark->note_copy();
    }
    void note_handout() const
    {
        if (mark != nullptr)
            mark->note_handout();
    }
    void note_kind_change() const
    {
        if (mark != nullptr)
            mark->note_kind_change();
    }

private:
    flumo_edit_mark* mark = nullptr; // the holding map's mark; non-owning, null outside a map
};
