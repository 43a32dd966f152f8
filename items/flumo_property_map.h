// The property map of an item: its type's layout, a slot per property of the type, the property objects
// built on first access, and the few properties outside the layout; its copies keep the links between its
// own properties, and it knows whether any of its properties changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "items/flumo_edit_mark.h"
#include "items/flumo_property.h"
#include "items/flumo_property_slots.h"
#include "items/flumo_type_layout.h"

// An item of a type holds a slot for every property of the type's layout (flumo_type_layout), in the
// layout's order: the value and flags (flumo_slot_block) until a caller asks for the property by name or
// walks the map, and from then on a property object, built in place and kept until the map goes. A
// reference to a property stays valid while the map lives, whatever is built after it and wherever the map
// is moved. A description the layout lacks (a placeholder that indexing inserts, a property inserted by
// hand) gets an entry of its own, after the slots.
//
// A property may point at its governing property, and its table at the same one; both live in the same
// map. So every copy re-points such links at the same property of the new map; links to properties outside
// the source map are kept as they are.
//
// Every property and table the map holds reports its changes to the map's edit mark, as the slots do; so an
// item asks the mark, not each property, whether anything may be modified.
class flumo_property_map {
public:
    using set_type = flumo_property_set;
    using key_type = std::string;
    using mapped_type = flumo_property;
    using value_type = flumo_property_entry;
    using size_type = std::size_t;

    // Walks the slots present, then the entries outside the layout; what it reaches is built.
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
    iterator end() { return {this, end_position()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, end_position()}; }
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
    const std::shared_ptr<const flumo_type_layout>& layout_of_slots() const { return layout; }

    // What the properties reported (see flumo_edit_mark): the stamp of their state.
    std::uint64_t changes() const { return mark.changes; }
    // Asks the processor for the stamp, which a walk over many components reads of the nodes they stand on.
    void fetch_changes() const { __builtin_prefetch(&mark.changes); }
    // After a look at every property found no input or table flag set.
    void input_flags_checked() const { mark.input_flags = false; }

    // ---- walks that build nothing ----

    // Whether some property object stands for a slot or beside the slots: while none does, what every
    // property of a kind takes at once is only noted.
    bool holds_properties() const { return built != nullptr || !extras.empty(); }
    // Calls visit(flumo_slot_ref) for every property the map holds, in the order of iteration.
    template <typename Visit>
    void for_each_slot(Visit&& visit)
    {
        for (std::size_t position = 0; position < end_position(); ++position)
            if (position >= slot_count || !is_absent(position))
                visit(flumo_slot_ref(*this, position));
    }
    // Calls visit(flumo_slot_ref) for every input property the map holds (see flumo_property::is_input), in
    // the order of iteration: through the layout's list of input slots while the map holds only its slots.
    // A built property may have been given another kind since, an input kind among them: once any is
    // built, the built ones answer for themselves.
    template <typename Visit>
    void for_each_input(Visit&& visit)
    {
        if (layout == nullptr || absent_count > 0 || !extras.empty()) {
            for_each_slot([&](flumo_slot_ref ref) {
                if (ref.is_input())
                    visit(ref);
            });
            return;
        }
        const std::vector<std::size_t>& inputs = layout->inputs();
        if (built == nullptr) {
            for (const std::size_t slot : inputs)
                visit(flumo_slot_ref(*this, slot));
            return;
        }
        auto input = inputs.begin();
        for (std::size_t slot = 0; slot < slot_count; ++slot) {
            const bool listed = input != inputs.end() && *input == slot;
            input += listed ? 1 : 0;
            if (built[slot] != nullptr ? built[slot]->second.is_input() : listed)
                visit(flumo_slot_ref(*this, slot));
        }
    }
    // set_modified(true) of every input property of that kind, as each would do it, with one report to the
    // mark for the slots: what a new item does to all of its inputs at once.
    void set_inputs_modified(flumo_property_types kind);
    // The slot of a description the layout has and the map holds, as a reference, or null.
    bool find_slot(const std::string& description, std::size_t& position) const;
    // The same for a description whose slot in the map's layout is known already (npos: the layout lacks it),
    // so that the description is not looked up again.
    // Inline: a calculation asks several of each component's slots by their known place.
    bool find_slot(std::size_t layout_slot, std::string_view description, std::size_t& position) const
    {
        position = position_of(layout_slot, description);
        return position != end_position();
    }
    // Asks the processor for the slots' values and flags and for the list of built properties, which a walk
    // over the map reads first: a walk over many items then waits less on memory for each of them in turn.
    void fetch_ahead() const
    {
        if (!slots.empty()) {
            __builtin_prefetch(slots.data());
            __builtin_prefetch(slots.flag_data());
        }
        if (built != nullptr)
            for (std::size_t at = 0; at < slot_count * sizeof(void*); at += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(built.get()) + at);
    }
    // Calls visit(std::size_t slot) for every slot of the layout whose flag byte holds one of the flags, in
    // slot order, erased slots among them.
    template <typename Visit>
    void for_each_slot_flagged(std::uint8_t flags, Visit&& visit) const
    {
        if (!slots.empty())
            flumo_for_each_flagged(slots.flag_data(), slot_count, flags, [&](std::size_t slot) {
                visit(slot);
                return true;
            });
    }
    // Whether the layout's lists by purpose name exactly the map's properties of each purpose: no slot is
    // erased, no property stands outside the layout, and every property built for a slot keeps the kind and
    // the field letter of the slot's prototype.
    bool follows_layout() const
    {
        if (layout == nullptr || absent_count > 0 || !extras.empty())
            return false;
        return built == nullptr || built_follow_layout();
    }
    flumo_slot_ref slot_at(std::size_t position) { return {*this, position}; }

    // ---- what every property of a kind or purpose takes at once ----

    // set_group_index of every property of that kind.
    void set_group_index_of(flumo_property_types kind, int index);
    // set_number_of_elements of every pipe-wide output (a global quantity not of one connection point).
    void set_elements(int count);
    // set_disused of every property with a series.
    void set_outputs_disused(bool value);
    // Points every property with a list dependency at the property it depends on; one whose governing
    // property the map lacks is refused as the component's own walk refused it (see set_related_property_
    // pointers of flumo_component), with the message made by refusal(description, dependency).
    template <typename Refusal>
    void link_governing(Refusal&& refusal);
    // The factor of each property's unit in use; `shared` holds the factors of the map's layout (see
    // flumo_unit_factor_cache).
    void set_unit_factors(const std::shared_ptr<const std::vector<float>>& shared, flumo_unit_table& unit_table,
                          flumo_unit_selection& current_units);
    // Clears the modified flag of every property and table.
    void clear_modified();
    // For a reader that stores the values of a case file through flumo_slot_ref::read_scalar, which reports
    // nothing: the properties hold a new state (a stamp of their own, the journal told, the process's value
    // count moved on), though no flag is set. Called before the values are stored, so that a value refused
    // part-way leaves none stored unreported.
    void note_read();
    // Whether an input property or a table holds its modified flag.
    bool any_input_modified() const;
    // Takes a layout that differs from the present one only in the prototype of unbuilt slots (see
    // flumo_type_layout::with_prototype): an item that reads like the others of a variant shares it.
    void take_layout_variant(std::shared_ptr<const flumo_type_layout> variant);
    // The holding item's place in its model's change journal, which every change reported here reaches.
    flumo_journal_link& journal_link() const { return mark.journal; }

private:
    friend class flumo_slot_ref;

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
        return position < slot_count ? build(position) : extras[position - slot_count]->entry;
    }
    bool is_absent(std::size_t slot) const { return slots.has(slot, flumo_slot_block::absent); }
    bool is_built(std::size_t slot) const { return slots.has(slot, flumo_slot_block::built); }
    std::size_t end_position() const { return slot_count + extras.size(); }
    // The position of that description (see basic_iterator), or end_position(); layout_slot is its slot in
    // the layout, or npos.
    std::size_t position_of(const std::string& description) const;
    std::size_t position_of(std::size_t layout_slot, std::string_view description) const
    {
        if (layout != nullptr && layout_slot != flumo_type_layout::npos)
            return is_absent(layout_slot) ? end_position() : layout_slot;
        return extra_position(description);
    }
    // The position of a description among the entries outside the layout, or end_position().
    std::size_t extra_position(std::string_view description) const;
    // The property of the slot, built first from the prototype, the slot and the defaults when there is none.
    flumo_property_entry& build(std::size_t slot) const;
    // The entry of a built slot.
    flumo_property_entry& built_entry(std::size_t slot) const { return *built[slot]; }
    // Calls visit(flumo_property&) for every property object the map holds, in the map's order: the slots
    // whose flag bytes say a property stands for them (eight flag bytes read at a time), then the
    // properties outside the layout.
    template <typename Visit>
    void for_each_built(Visit&& visit)
    {
        flumo_for_each_flagged(slots.flag_data(), slot_count, flumo_slot_block::built, [&](std::size_t slot) {
            if (!is_absent(slot))
                visit(built_entry(slot).second);
            return true;
        });
        for (const auto& extra : extras)
            visit(extra->entry.second);
    }
    // follows_layout of a map that holds a property object for some slot.
    bool built_follow_layout() const;
    // Re-points the links of a built property that lead into the layout's prototypes at this map's own
    // properties of the same slots, building them.
    void relink_to_own(flumo_property& property) const;
    void copy_from(const flumo_property_map& other);
    void release() noexcept;
    // Links every built property and table to this map's mark.
    void adopt_all();
    void adopt(flumo_property& property) const;
    // The prototype of a slot.
    const flumo_property& prototype(std::size_t slot) const { return layout->prototype(slot); }

    std::shared_ptr<const flumo_type_layout> layout;           // the slots' layout; shared by the items of the type
    mutable flumo_slot_block slots;                            // value and flags per slot
    mutable std::unique_ptr<flumo_property_entry*[]> built;   // per slot the property built, or null; none yet: null
    std::uint32_t slot_count = 0;
    std::uint32_t absent_count = 0;                            // slots erased
    std::vector<std::unique_ptr<extra_entry>> extras;          // properties outside the layout, in the order inserted
    flumo_slot_defaults defaults;                              // what a property built from a slot takes
    mutable flumo_edit_mark mark;                              // reported changes; the hints clear when a look finds nothing
};

template <typename Refusal>
void flumo_property_map::link_governing(Refusal&& refusal)
{
    // Slots erased or entries outside the layout change what the layout's links say: each property is
    // linked on its own then, as the walk always did.
    if (layout == nullptr || layout->missing_dependency() || absent_count > 0 || !extras.empty()) {
        for (auto& [description, property] : *this) {
            const std::string dependency = property.get_list_dependency();
            if (dependency.empty() || dependency == flumo_no_dependency)
                continue;
            const auto governing = find(dependency);
            if (governing == end())
                throw refusal(description, dependency);
            property.set_related_property_pointer(&governing->second);
        }
        return;
    }
    defaults.governing_links = true;
    if (built == nullptr)
        return;
    for (std::size_t slot = 0; slot < slot_count; ++slot)
        if (built[slot] != nullptr && layout->governing(slot) != flumo_type_layout::npos)
            built[slot]->second.set_related_property_pointer(&build(layout->governing(slot)).second);
}

inline const std::string& flumo_slot_ref::description() const
{
    return position < map->slot_count ? map->layout->name(position) : map->extras[position - map->slot_count]->key;
}

inline bool flumo_slot_ref::is_built() const { return position >= map->slot_count || map->is_built(position); }

inline void flumo_slot_ref::read_checked_scalar(bool given, float value) const
{
    // A value not given takes its type's, as the item had it when it was made: a choice answers with the
    // text at its position even then, so a position kept from an edit since would show what no save writes.
    map->slots.set_value(position, given ? value : map->prototype(position).value);
    map->slots.set(position, flumo_slot_block::given, given);
    map->slots.set(position, flumo_slot_block::modified, false);
}

inline const flumo_property& flumo_slot_ref::type_property() const
{
    if (position >= map->slot_count)
        return map->extras[position - map->slot_count]->entry.second;
    return map->is_built(position) ? map->built_entry(position).second : map->prototype(position);
}

inline float flumo_slot_ref::value_or(float otherwise) const
{
    if (position < map->slot_count && !map->is_built(position))
        return map->slots.has(position, flumo_slot_block::given) ? map->slots.value(position) : otherwise;
    // A built property or one outside the layout: type_property() is the property itself.
    const flumo_property& held = type_property();
    return held.get_spec_status() ? held.get_scalar_float() : otherwise;
}
