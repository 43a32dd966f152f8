// The property map of an item: one property per slot of its type's layout, in one block, and the few
// properties outside the layout beside them; its copies keep the links between its own properties, and it
// knows whether any of its properties changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "items/flumo_edit_mark.h"
#include "items/flumo_property.h"
#include "items/flumo_type_layout.h"

// An item of a type holds a property for every slot of the type's layout (flumo_type_layout), in the
// layout's order, in one block that never moves while the map lives: a reference to a property stays
// valid until the property is erased or the map destroyed. A description the layout lacks (a placeholder
// that indexing inserts, a property inserted by hand) gets an entry of its own, after the slots.
//
// A property may point at its governing property, and its table at the same one; both live in the same
// map. Copying the map element by element would leave the copies pointing into the source map, which may
// be destroyed long before the copy (a prototype copied into a model, an item copied and then deleted).
// So every copy re-points such links at the same property of the new map. Links to properties outside the
// source map are kept as they are.
//
// Every property and table the map holds reports its changes to the map's edit mark; the map links each
// one as it takes it in, whichever way (copy, move, insertion), and again when the map itself moves. So
// an item asks the mark, not each property, whether anything may be modified.
class flumo_property_map {
public:
    using set_type = flumo_property_set;
    using key_type = std::string;
    using mapped_type = flumo_property;
    using value_type = flumo_property_entry;
    using size_type = std::size_t;

    // Walks the slots present, then the entries outside the layout.
    template <typename Map, typename Entry>
    class basic_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = flumo_property_entry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        basic_iterator() = default;
        basic_iterator(Map* map, std::size_t position) : map(map), position(position) { skip_absent(); }
        // An iterator converts to a const_iterator.
        template <typename OtherMap, typename OtherEntry>
        basic_iterator(const basic_iterator<OtherMap, OtherEntry>& other) : map(other.map), position(other.position)
        {
        }

        reference operator*() const { return map->entry_at(position); }
        pointer operator->() const { return &map->entry_at(position); }
        basic_iterator& operator++()
        {
            ++position;
            skip_absent();
            return *this;
        }
        basic_iterator operator++(int)
        {
            basic_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.position == b.position; }

    private:
        template <typename, typename>
        friend class basic_iterator;
        void skip_absent()
        {
            while (map != nullptr && position < map->slot_count && map->is_absent(position))
                ++position;
        }

        Map* map = nullptr;
        std::size_t position = 0; // slot, or slot count plus the index of an entry outside the layout
    };
    using iterator = basic_iterator<flumo_property_map, flumo_property_entry>;
    using const_iterator = basic_iterator<const flumo_property_map, const flumo_property_entry>;

    flumo_property_map() = default;
    // Every slot of the layout, as the layout's prototype.
    explicit flumo_property_map(std::shared_ptr<const flumo_type_layout> layout);
    flumo_property_map(const flumo_property_map& other);
    flumo_property_map(flumo_property_map&& other) noexcept;
    // The set's properties, under a layout of their own made in the set's order.
    flumo_property_map(const set_type& other);
    ~flumo_property_map();

    flumo_property_map& operator=(const flumo_property_map& other);
    flumo_property_map& operator=(flumo_property_map&& other) noexcept;
    flumo_property_map& operator=(const set_type& other);

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, slot_count + extras.size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, slot_count + extras.size()}; }
    iterator find(const std::string& description) { return {this, position_of(description)}; }
    const_iterator find(const std::string& description) const { return {this, position_of(description)}; }
    bool contains(const std::string& description) const { return position_of(description) != end_position(); }
    size_type count(const std::string& description) const { return contains(description) ? 1 : 0; }
    size_type size() const { return slot_count - absent_count + extras.size(); }
    bool empty() const { return size() == 0; }
    flumo_property& at(const std::string& description);
    const flumo_property& at(const std::string& description) const;

    // The property of that description, a placeholder inserted first when there is none.
    flumo_property& operator[](const std::string& description);
    std::pair<iterator, bool> insert(const std::pair<const std::string, flumo_property>& entry);
    size_type erase(const std::string& description);
    void clear();

    // The layout the slots follow; null for a map made empty.
    const flumo_type_layout* get_layout() const { return layout.get(); }

    // What the properties reported (see flumo_edit_mark): the stamp of their state, and the flag hints.
    std::uint64_t changes() const { return mark.changes; }
    bool may_hold_flags() const { return mark.flags; }
    bool may_hold_input_flags() const { return mark.input_flags; }
    // After a look at every property found no input or table flag set.
    void input_flags_checked() const { mark.input_flags = false; }
    // After every flag was cleared.
    void flags_cleared() { mark.flags = mark.input_flags = false; }

private:
    // A property whose description the layout lacks: the map owns its key.
    struct extra_entry {
        explicit extra_entry(std::string key, flumo_property property = {})
            : key(std::move(key)), entry{this->key, std::move(property)}
        {
        }
        extra_entry(const extra_entry&) = delete;
        extra_entry& operator=(const extra_entry&) = delete;

        std::string key;
        flumo_property_entry entry;
    };

    flumo_property_entry& entry_at(std::size_t position) const
    {
        return position < slot_count ? slots[position] : extras[position - slot_count]->entry;
    }
    bool is_absent(std::size_t slot) const { return !absent.empty() && absent[slot]; }
    std::size_t end_position() const { return slot_count + extras.size(); }
    // The position of that description (see basic_iterator), or end_position().
    std::size_t position_of(const std::string& description) const;
    // Builds a slot of the layout for every slot, a copy of source_at(slot).
    template <typename SourceAt>
    void build_slots(SourceAt&& source_at);
    // Builds the slots, erased slots and extras as copies of the other map's, links kept inside.
    void copy_from(const flumo_property_map& other);
    // Re-points links into a source at this map's property in the same place: slot_of(link) gives the slot
    // of a link into the source's slots (else -1); source_extras, when given, are the source's extras.
    template <typename SlotOf>
    void relink_slots(SlotOf&& slot_of, const std::vector<std::unique_ptr<extra_entry>>* source_extras);
    void release() noexcept;
    // Links every property and table to this map's mark.
    void adopt_all();
    void adopt(flumo_property& property);
    // The mark of properties that come from a plain set, which reports nothing: what their flags say.
    void take_flags_of_properties();

    std::shared_ptr<const flumo_type_layout> layout; // the slots' layout; shared by every item of the type
    flumo_property_entry* slots = nullptr;           // slot_count entries, in the layout's order; owned
    std::size_t slot_count = 0;
    std::vector<bool> absent;                        // per slot: erased; empty while no slot was erased
    std::size_t absent_count = 0;
    std::vector<std::unique_ptr<extra_entry>> extras; // properties outside the layout, in the order inserted
    mutable flumo_edit_mark mark;                     // reported changes; the hints clear when a look finds nothing
};
