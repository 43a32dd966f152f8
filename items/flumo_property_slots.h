// The slots of an item: per property of its type, the value and the flags the item holds for it while no
// property object was built for it, and what every such property of the item takes when it is built.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "items/flumo_property.h"
#include "items/flumo_unit_factors.h"

class flumo_property_map;
class flumo_table;
class flumo_type_layout;

// Calls visit(slot) for each of the count slots whose flag byte holds the flag (any of them, for several
// flags), in order, until visit returns false; false then. The flag bytes are read eight at a time and a
// group without the flag passed over: a map builds a few properties among many slots, and some walks want
// only those.
template <typename Visit>
bool flumo_for_each_flagged(const std::uint8_t* flags, std::size_t count, std::uint8_t flag, Visit&& visit)
{
    constexpr std::size_t group_size = sizeof(std::uint64_t);
    std::uint64_t flag_in_every_byte = 0;
    for (std::size_t byte = 0; byte < group_size; ++byte)
        flag_in_every_byte |= std::uint64_t{flag} << (8 * byte);
    for (std::size_t group = 0; group < count; group += group_size) {
        if (group + group_size <= count) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, flags + group, group_size);
            if ((bytes & flag_in_every_byte) == 0)
                continue;
        }
        for (std::size_t slot = group; slot < std::min(group + group_size, count); ++slot)
            if ((flags[slot] & flag) != 0 && !visit(slot))
                return false;
    }
    return true;
}

// An item holds a property object only for the properties a caller asked for by name or walked over; for
// every other property of its type it holds a value and a few flags in a slot, and the type's layout holds
// the rest (see flumo_type_layout). The slots of one item live in one block: the values, then one byte of
// flags per slot.
class flumo_slot_block {
public:
    enum flag : std::uint8_t {
        given = 1,     // a value has been given (the property's spec status)
        modified = 2,  // the value changed since the last reset
        built = 4,     // a property object stands for the slot: its value and flags are the property's
        absent = 8,    // erased from the map: no lookup finds it
        table_modified = 16, // a table property's table counts as modified while it is still the type's
    };

    flumo_slot_block() = default;
    // count slots, each with the value and flags its prototype has.
    flumo_slot_block(std::size_t count, const flumo_property* prototypes);
    flumo_slot_block(const flumo_slot_block& other, std::size_t count);
    flumo_slot_block(flumo_slot_block&& other) noexcept;
    flumo_slot_block& operator=(flumo_slot_block&& other) noexcept;

    float value(std::size_t slot) const { return values()[slot]; }
    void set_value(std::size_t slot, float v) { values()[slot] = v; }
    bool has(std::size_t slot, flag f) const { return (flags(slot) & f) != 0; }
    void set(std::size_t slot, flag f, bool on)
    {
        std::uint8_t& bits = flags(slot);
        bits = static_cast<std::uint8_t>(on ? bits | f : bits & ~f);
    }
    // Clears the modified flags (the value's and the table's) of every slot.
    void clear_modified(std::size_t count);
    bool empty() const { return block == nullptr; }
    // Where the values and the flags start in memory.
    const void* data() const { return block.get(); }
    const std::uint8_t* flag_data() const { return flag_bytes; }

private:
    // The count is the layout's, which the block does not keep: the map knows it.
    float* values() const { return reinterpret_cast<float*>(block.get()); }
    std::uint8_t& flags(std::size_t slot) const { return flag_bytes[slot]; }
    // Makes a block of that many slots, the one place that lays it out; answers its size in bytes. Its bytes
    // are not cleared: the caller writes every one of them.
    std::size_t allocate(std::size_t count);

    std::unique_ptr<std::byte[]> block; // count floats, then count flag bytes
    std::uint8_t* flag_bytes = nullptr; // into block
};

// What a property built for a slot takes besides its slot's value and flags: what the item set for all its
// properties of a kind at once. Each starts as "the prototype's".
struct flumo_slot_defaults {
    std::shared_ptr<const std::vector<float>> unit_factors; // per slot; null: the prototype's factor
    int group_index = 0;                                    // for the slots of group_kind
    int elements = 0;                                       // pipe elements of the pipe-wide quantities
    flumo_property_types group_kind = flumo_property_types::not_available; // none: the prototype's index
    bool elements_set = false;                              // elements applies
    bool outputs_disused = false;                           // the disused flag of the outputs with a series
    bool governing_links = false;                           // each property points at its governing one
};

// One property of a map as the library's own walks see it: a slot of the layout, built or not, or a
// property outside the layout. Reading and storing a value through it builds nothing; property() builds.
// Valid while the map lives and is not moved.
class flumo_slot_ref {
public:
    flumo_slot_ref(flumo_property_map& map, std::size_t position) : map(&map), position(position) {}

    const std::string& description() const;
    // Where the property stands in its map: slot_at(position_in_map()) of the map gives this reference again.
    std::size_t position_in_map() const { return position; }
    // What the definitions give the property (kind, index, letters, limits, list, table layout): the built
    // property, or else the type's prototype, whose value and flags are not this item's.
    const flumo_property& type_property() const;
    bool is_built() const;
    // The property object, built first when there is none yet.
    flumo_property& property() const;

    flumo_property_types get_property_type() const { return type_property().get_property_type(); }
    bool is_input() const { return type_property().is_input(); }
    bool is_calculated() const { return type_property().is_calculated(); }
    bool has_table() const { return type_property().has_table(); }
    bool has_series() const { return type_property().has_series(); }
    int get_index() const { return type_property().get_index(); }
    char get_property_spec_code() const { return type_property().get_property_spec_code(); }
    char get_property_spec_inp_fld() const { return type_property().get_property_spec_inp_fld(); }

    // The value and flags, as the property's own operations of these names treat them.
    bool get_spec_status() const;
    float get_scalar_float() const;
    // The value when one was given (get_scalar_float), else otherwise: what a calculation is handed.
    float value_or(float otherwise) const;
    std::string get_selected_item() const;
    bool is_modified() const;
    void set_scalar(float value) const;
    // set_scalar of several slots of one map in turn, the first store (`reported` false) reporting for all
    // of them: a slot without a property object reports its change to the map only then, and sets
    // `reported`. A built property reports its own, as set_scalar does.
    void set_scalar_reporting_once(float value, bool& reported) const;
    void set_spec_status(bool value) const;
    void set_modified(bool value) const;
    // Takes a value as a case file holds it, given with its number or not given (with its type's value then,
    // as an item made of the type holds it, so that a choice shows the position an opening of the case gives
    // it): what was just read is the item's unchanged state, so the slot ends unmodified and no change is
    // reported on the way; the reader reports each item's new state once (flumo_property_map::note_read). A
    // number is refused as set_scalar refuses it.
    void read_scalar(bool given, float value) const;
    // read_scalar of a slot no property object stands for, whose prototype holds no table, the number
    // (when given) checked already against the prototype's rules.
    void read_checked_scalar(bool given, float value) const;
    // The table to read; the prototype's while the property is not built.
    const flumo_table& get_table() const;
    // Whether the property's table is modified: a new item's table counts as modified while it still
    // shares the type's, so that marking it builds nothing.
    bool table_modified() const;
    // Gives the table's modified flag back, as table_modified() read it.
    void restore_table_modified(bool value) const;
    // Whether its table holds data (see flumo_table::has_data): while the property is not built, its type's
    // answer, which the layout keeps.
    bool table_has_data() const;
    // The length of its table's longest column (see flumo_table::get_max_column_size), kept alike.
    std::size_t longest_table_column() const;
    // Whether its choice list holds any text.
    bool has_choices() const;

private:
    friend class flumo_property_map;

    flumo_property_map* map;
    std::size_t position; // a slot, or the slot count plus the index of an entry outside the layout
};
