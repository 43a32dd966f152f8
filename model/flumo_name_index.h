// The model's index of items by complete name: each item once, under its name, and each name leading to the
// item that was filed under it first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A model adds an item to an index at every addition and looks names up at every name it gives, so the
// index keeps its entries side by side in blocks of a fixed size and finds them through a table of small
// slots (open addressing, linear probing): an entry costs no allocation of its own (a short name sits in
// its string), and a lookup touches a slot and the entry it names. Growing moves no entry: the table of
// slots is made again, but the entries stay in their blocks, and a new block is added when the last one
// is full. (A single array that doubled would copy every entry at each doubling and let go of the old
// array, a large block of fresh heap each time, while the model fills the heap with its items.) Removing
// an entry moves the last entry into its place; the order of iteration is that of the entries' positions,
// which only additions and removals change. The items are not owned.
//
// A name is held by one item in every case this system writes, but a case read from elsewhere (or damaged)
// may give two items one name. Such an item is filed all the same (file), among the name's other holders,
// which a list beside the entries keeps in the order of filing; lookups lead to the entry, the holder filed
// first, and when that one goes (release) the next holder takes the entry's place. So every item stays
// findable under its own name, and renaming or deleting one never loses another. The list is empty in
// every other case and costs nothing then.
template <typename Item>
class flumo_name_index {
public:
    using value_type = std::pair<std::string, Item*>;

    // The entries in the order of their positions, then the other holders of names in the order of filing.
    // Made invalid by any change of the index.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = flumo_name_index::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return index->filing(at); }
        pointer operator->() const { return &index->filing(at); }
        const_iterator& operator++()
        {
            ++at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at == b.at; }

    private:
        friend class flumo_name_index;
        const_iterator(const flumo_name_index* index, std::size_t at) : index(index), at(at) {}

        const flumo_name_index* index = nullptr;
        std::size_t at = 0; // the entry's position, or past the entries the other holder's; size() at the end
    };
    using iterator = const_iterator; // the names stay as filed: entries are changed only through the index

    flumo_name_index() = default;
    // Moving hands the blocks over: the index moved from is left empty, as its count must say.
    flumo_name_index(flumo_name_index&& other) noexcept { *this = std::move(other); }
    flumo_name_index& operator=(flumo_name_index&& other) noexcept
    {
        if (this != &other) {
            blocks = std::exchange(other.blocks, {});
            filed = std::exchange(other.filed, 0);
            slots = std::exchange(other.slots, {});
            others = std::exchange(other.others, {});
        }
        return *this;
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    // The items filed, each once, other holders of a name included.
    std::size_t size() const { return filed + others.size(); }
    bool empty() const { return size() == 0; }

    const_iterator find(std::string_view name) const
    {
        const std::size_t slot = slot_of(name, hash(name));
        return slots.empty() || slots[slot] == 0 ? end() : const_iterator(this, entry_of(slot));
    }
    // The items that hold the name.
    std::size_t count(std::string_view name) const
    {
        if (find(name) == end())
            return 0;
        const auto holder_of_name = [&](const value_type& other) { return other.first == name; };
        return 1 + static_cast<std::size_t>(std::count_if(others.begin(), others.end(), holder_of_name));
    }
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
    std::pair<const_iterator, bool> try_emplace(std::string name, Item* item) { return emplace_name(name, item); }
    // The item filed under the name, which is filed (with no item) first when it is not.
    Item*& operator[](const std::string& name) { return entry(try_emplace(name, nullptr).first.at).second; }

    // Files the item under the name, among the name's other holders when another item holds it already.
    void file(std::string name, Item* item)
    {
        const auto [named, now] = emplace_name(name, item);
        if (now || named->second == item || std::any_of(others.begin(), others.end(), [&](const value_type& other) {
                return other.second == item && other.first == name;
            }))
            return;
        others.emplace_back(std::move(name), item);
    }
    // Takes the item's filing under the name away; the name's next holder, if any, takes the entry. False
    // when the item is not filed under the name.
    bool release(std::string_view name, const Item* item)
    {
        const std::size_t slot = slot_of(name, hash(name));
        if (slots.empty() || slots[slot] == 0)
            return false;
        const auto holder_of_name = [&](const value_type& other) { return other.first == name; };
        if (value_type& named = entry(entry_of(slot)); named.second == item) {
            const auto next = std::find_if(others.begin(), others.end(), holder_of_name);
            if (next == others.end()) {
                remove(slot);
            } else {
                named.second = next->second;
                others.erase(next);
            }
            return true;
        }
        const auto other = std::find_if(others.begin(), others.end(), [&](const value_type& filing) {
            return holder_of_name(filing) && filing.second == item;
        });
        if (other == others.end())
            return false;
        others.erase(other);
        return true;
    }

    // Removes every holder of the name.
    std::size_t erase(std::string_view name)
    {
        const std::size_t slot = slot_of(name, hash(name));
        if (slots.empty() || slots[slot] == 0)
            return 0;
        const std::size_t holders = 1 + static_cast<std::size_t>(std::erase_if(
                                            others, [&](const value_type& other) { return other.first == name; }));
        remove(slot);
        return holders;
    }
    // Removes the filing that the iterator shows.
    void erase(const_iterator filing) { release(filing->first, filing->second); }
    // Removes every filing that the predicate takes.
    template <typename Predicate>
    friend std::size_t erase_if(flumo_name_index& index, Predicate predicate)
    {
        std::size_t removed = std::erase_if(index.others, [&](const value_type& other) { return predicate(other); });
        for (std::size_t at = 0; at < index.filed;)
            if (predicate(std::as_const(index.entry(at)))) {
                // The name's next holder or the last entry takes its place, which is looked at again.
                const value_type taken = index.entry(at);
                index.release(taken.first, taken.second);
                ++removed;
            } else {
                ++at;
            }
        return removed;
    }

    // Room for that many entries without growing.
    void reserve(std::size_t wanted_entries)
    {
        blocks.reserve((wanted_entries + block_size - 1) / block_size);
        std::size_t wanted = min_slots;
        while (wanted < wanted_entries * 2)
            wanted *= 2;
        if (wanted > slots.size())
            grow(wanted);
    }
    void clear()
    {
        blocks.clear();
        filed = 0;
        slots.clear();
        others.clear();
    }

    // The same entries, and the same other holders in the same order.
    friend bool operator==(const flumo_name_index& a, const flumo_name_index& b)
    {
        if (a.filed != b.filed || a.others != b.others)
            return false;
        for (std::size_t at = 0; at < a.filed; ++at) {
            const auto other = b.find(a.entry(at).first);
            if (other == b.end() || other->second != a.entry(at).second)
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t min_slots = 16;
    // Entries per block: a block is small enough to come from the heap's ordinary free lists.
    static constexpr std::size_t block_shift = 8;
    static constexpr std::size_t block_size = std::size_t{1} << block_shift;

    // try_emplace, which takes the name from `name` only when it files it.
    std::pair<const_iterator, bool> emplace_name(std::string& name, Item* item)
    {
        const std::uint64_t code = hash(name);
        if ((filed + 1) * 2 > slots.size())
            grow(slots.empty() ? min_slots : slots.size() * 2);
        const std::size_t slot = slot_of(name, code);
        if (slots[slot] != 0)
            return {const_iterator(this, entry_of(slot)), false};
        if (filed == blocks.size() * block_size)
            blocks.push_back(std::make_unique<value_type[]>(block_size));
        entry(filed) = value_type(std::move(name), item);
        ++filed;
        slots[slot] = (code & tag_mask) | filed; // the entry's position plus one: never 0
        return {const_iterator(this, filed - 1), true};
    }

    // The entry at a position, in its block.
    value_type& entry(std::size_t at) const { return blocks[at >> block_shift][at & (block_size - 1)]; }
    // What the iterator shows at a position: an entry, or past the entries another holder.
    const value_type& filing(std::size_t at) const { return at < filed ? entry(at) : others[at - filed]; }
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
            if ((tagged & tag_mask) == (code & tag_mask) && entry(entry_of_slot(tagged)).first == name)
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
        const std::size_t last = filed - 1;
        if (removed != last) {
            const std::size_t moved = slot_of(entry(last).first, hash(entry(last).first));
            slots[moved] = (slots[moved] & tag_mask) | (removed + 1);
            entry(removed) = std::move(entry(last));
        }
        entry(last) = value_type();
        --filed;
    }

    // The entries, block_size to a block, at positions 0 to filed - 1 in the order of iteration; the rest of
    // the last block holds empty entries.
    std::vector<std::unique_ptr<value_type[]>> blocks;
    std::size_t filed = 0; // entries
    std::vector<std::uint64_t> slots; // a power of two of them, at most half taken; none while empty
    // The holders of names that an entry holds already, in the order of filing; empty unless a case read
    // from elsewhere gave one name to several items.
    std::vector<value_type> others;
};
