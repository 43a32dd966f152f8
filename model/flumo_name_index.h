// The model's index of items by complete name: each name once, leading to the item that has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A model adds an item to an index at every addition and looks names up at every name it gives, so the
// index keeps its entries side by side in one array and finds them through a table of small slots (open
// addressing, linear probing): an entry costs no allocation of its own (a short name sits in its string),
// and a lookup touches a slot and the entry it names. Growing moves no entry. Removing one moves the last
// entry into its place; the order of iteration is that of the array, which only additions and removals
// change. The items are not owned.
template <typename Item>
class flumo_name_index {
public:
    using value_type = std::pair<std::string, Item*>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = const_iterator; // the names stay as filed: entries are changed only through the index

    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    const_iterator find(std::string_view name) const
    {
        const std::size_t slot = slot_of(name, hash(name));
        return slots.empty() || slots[slot] == 0 ? end() : begin() + static_cast<std::ptrdiff_t>(entry_of(slot));
    }
    std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }
    // Asks the processor for the slot at which a lookup or a filing of the name starts.
    void fetch_slot(std::string_view name) const
    {
        if (!slots.empty())
            __builtin_prefetch(&slots[home(hash(name))]);
    }
    Item* at(std::string_view name) const
    {
        const auto found = find(name);
        if (found == end())
            throw std::out_of_range("flumo_name_index::at");
        return found->second;
    }

    // Files the item under the name unless the name is filed already; answers the entry of the name and
    // whether it was filed now.
    std::pair<const_iterator, bool> try_emplace(std::string name, Item* item)
    {
        const std::uint64_t code = hash(name);
        if ((entries.size() + 1) * 2 > slots.size())
            grow(slots.empty() ? min_slots : slots.size() * 2);
        const std::size_t slot = slot_of(name, code);
        if (slots[slot] != 0)
            return {begin() + static_cast<std::ptrdiff_t>(entry_of(slot)), false};
        entries.emplace_back(std::move(name), item);
        slots[slot] = (code & tag_mask) | entries.size(); // the entry's index plus one: never 0
        return {end() - 1, true};
    }
    // The item filed under the name, which is filed (with no item) first when it is not.
    Item*& operator[](const std::string& name)
    {
        const const_iterator entry = try_emplace(name, nullptr).first;
        return entries[static_cast<std::size_t>(entry - begin())].second;
    }

    std::size_t erase(std::string_view name)
    {
        const std::size_t slot = slot_of(name, hash(name));
        if (slots.empty() || slots[slot] == 0)
            return 0;
        remove(slot);
        return 1;
    }
    void erase(const_iterator entry) { erase(std::string_view(entry->first)); }
    // Removes every entry that the predicate takes.
    template <typename Predicate>
    friend std::size_t erase_if(flumo_name_index& index, Predicate predicate)
    {
        std::size_t removed = 0;
        for (std::size_t at = 0; at < index.entries.size();)
            if (predicate(std::as_const(index.entries[at]))) {
                index.erase(std::string_view(index.entries[at].first)); // the last entry takes its place
                ++removed;
            } else {
                ++at;
            }
        return removed;
    }

    // Room for that many entries without growing.
    void reserve(std::size_t count)
    {
        entries.reserve(count);
        std::size_t wanted = min_slots;
        while (wanted < count * 2)
            wanted *= 2;
        if (wanted > slots.size())
            grow(wanted);
    }
    void clear()
    {
        entries.clear();
        slots.clear();
    }

    friend bool operator==(const flumo_name_index& a, const flumo_name_index& b)
    {
        if (a.size() != b.size())
            return false;
        for (const value_type& entry : a.entries) {
            const auto other = b.find(entry.first);
            if (other == b.end() || other->second != entry.second)
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t min_slots = 16;
    // A slot holds the high half of its name's hash and its entry's index plus one, so 0 is a free slot.
    // The high half picks the home slot too, so growing hashes no name again.
    static constexpr std::uint64_t tag_mask = ~std::uint64_t{0} << 32;

    static std::uint64_t hash(std::string_view name)
    {
        return std::hash<std::string_view>{}(name);
    }
    std::size_t home(std::uint64_t tagged) const { return static_cast<std::size_t>(tagged >> 32) & (slots.size() - 1); }
    static std::size_t entry_of_slot(std::uint64_t tagged) { return static_cast<std::size_t>(tagged & ~tag_mask) - 1; }
    std::size_t entry_of(std::size_t slot) const { return entry_of_slot(slots[slot]); }

    // The slot that holds the name, or the free slot where it would go.
    std::size_t slot_of(std::string_view name, std::uint64_t code) const
    {
        if (slots.empty())
            return 0;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = home(code);; slot = (slot + 1) & mask) {
            const std::uint64_t tagged = slots[slot];
            if (tagged == 0)
                return slot;
            if ((tagged & tag_mask) == (code & tag_mask) && entries[entry_of_slot(tagged)].first == name)
                return slot;
        }
    }

    void grow(std::size_t count)
    {
        std::vector<std::uint64_t> old(count, 0);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const std::uint64_t tagged : old)
            if (tagged != 0) {
                std::size_t slot = home(tagged);
                while (slots[slot] != 0)
                    slot = (slot + 1) & mask;
                slots[slot] = tagged;
            }
    }

    // Frees the slot (the slots after it in its run move back so that every name stays reachable from its
    // home) and removes its entry, the last entry taking its place.
    void remove(std::size_t slot)
    {
        const std::size_t mask = slots.size() - 1;
        const std::size_t removed = entry_of(slot);
        std::size_t hole = slot;
        for (std::size_t next = (hole + 1) & mask; slots[next] != 0; next = (next + 1) & mask) {
            // The entry in `next` may move back to the hole unless its home lies after the hole, up to it.
            if (((next - home(slots[next])) & mask) >= ((next - hole) & mask)) {
                slots[hole] = slots[next];
                hole = next;
            }
        }
        slots[hole] = 0;
        const std::size_t last = entries.size() - 1;
        if (removed != last) {
            const std::size_t moved = slot_of(entries[last].first, hash(entries[last].first));
            slots[moved] = (slots[moved] & tag_mask) | (removed + 1);
            entries[removed] = std::move(entries[last]);
        }
        entries.pop_back();
    }

    std::vector<value_type> entries;  // in the order of iteration
    std::vector<std::uint64_t> slots; // a power of two of them, at most half taken; none while empty
};
