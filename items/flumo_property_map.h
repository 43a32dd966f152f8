// The property map of an item: a property set whose copies keep the links between its own properties, and
// which knows whether any of its properties changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "items/flumo_edit_mark.h"
#include "items/flumo_property.h"

// A property may point at its governing property, and its table at the same one; both live in the same
// map. Copying the map element by element would leave the copies pointing into the source map, which may
// be destroyed long before the copy (a prototype copied into a model, an item copied and then deleted).
// So every copy re-points such links at the same-named property of the new map. Links to properties
// outside the source map are kept as they are.
//
// Every property and table the map holds reports its changes to the map's edit mark; the map links each
// one as it takes it in, whichever way (copy, move, insertion), and again when the map itself moves. So
// an item asks the mark, not each property, whether anything may be modified.
class flumo_property_map {
public:
    using set_type = flumo_property_set;
    using key_type = set_type::key_type;
    using mapped_type = set_type::mapped_type;
    using value_type = set_type::value_type;
    using size_type = set_type::size_type;
    using iterator = set_type::iterator;
    using const_iterator = set_type::const_iterator;

    flumo_property_map() = default;
    flumo_property_map(const flumo_property_map& other);
    flumo_property_map(flumo_property_map&& other) noexcept;
    flumo_property_map(const set_type& other);
    flumo_property_map(set_type&& other) noexcept;
    ~flumo_property_map() = default;

    flumo_property_map& operator=(const flumo_property_map& other);
    flumo_property_map& operator=(flumo_property_map&& other) noexcept;
    flumo_property_map& operator=(const set_type& other);
    flumo_property_map& operator=(set_type&& other) noexcept;

    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    iterator find(const std::string& description) { return entries.find(description); }
    const_iterator find(const std::string& description) const { return entries.find(description); }
    bool contains(const std::string& description) const { return entries.contains(description); }
    size_type count(const std::string& description) const { return entries.count(description); }
    size_type size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    flumo_property& at(const std::string& description) { return entries.at(description); }
    const flumo_property& at(const std::string& description) const { return entries.at(description); }

    // The property of that description, a placeholder inserted first when there is none.
    flumo_property& operator[](const std::string& description);
    flumo_property& operator[](std::string&& description);
    std::pair<iterator, bool> insert(value_type&& entry);
    std::pair<iterator, bool> insert(const value_type& entry);
    size_type erase(const std::string& description)
    {
        mark.note_change();
        return entries.erase(description);
    }
    void clear();

    // What the properties reported (see flumo_edit_mark): the stamp of their state, and the flag hints.
    std::uint64_t changes() const { return mark.changes; }
    bool may_hold_flags() const { return mark.flags; }
    bool may_hold_input_flags() const { return mark.input_flags; }
    // After a look at every property found no input or table flag set.
    void input_flags_checked() const { mark.input_flags = false; }
    // After every flag was cleared.
    void flags_cleared() { mark.flags = mark.input_flags = false; }

private:
    // Links every property and table to this map's mark; with a source, also re-points the links between
    // properties that pointed into the source at this map's properties of the same names.
    void adopt_all(const set_type* source);
    void adopt(flumo_property& property);
    // The mark of properties that come from a plain set, which reports nothing: what their flags say.
    void take_flags_of_properties();

    mutable flumo_edit_mark mark; // reported changes; the hints clear when a look finds nothing
    set_type entries;
};
