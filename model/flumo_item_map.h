// The model's map of items by key: each item built once where it stays, in blocks, behind a small index.
#pragma once

#include "model/flumo_entry_pool.h"

#include <algorithm>
#include <functional>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

// A model builds an entry for every item it reads or adds, and looks keys up while it reads and saves. In a
// node-based map of whole items, every entry is an allocation of its own, and a lookup reads each entry it
// passes twice, at its key and at the hash cached a kilobyte further on. This map builds its items side by
// side in blocks that it never moves or frees while it lives, so an item costs no allocation of its own,
// and finds them through an index of small entries (an item's cell and its key's hash) that a lookup walks
// without reading any item but the one it finds.
//
// The index is a standard hash set of the cells, hashed and compared by their keys' texts, as a standard
// map of the items would hash and compare its keys (the hash is kept in each entry, so that growing the
// index reads no item). Its order is the order of iteration,
// and the same calls (insert, erase, reserve) leave it as they would leave a standard map of the items
// themselves: what the model does in the order of its items (the keys a copy of a model draws, say) does
// not change with the way the items are stored.
//
// The items may also be walked in the order of their cells in memory, block by block (in_memory_order),
// where the order does not matter: a walk of every item then reads its memory straight through instead of
// jumping to another place of the blocks at every step, as the order of the index does.
//
// An entry taken out (extract, make_node) is held by a node handle: its item stays where it is until the
// handle goes, and a handle given back (insert) puts the item back without moving it. Handles must go
// before their map. Only a handle's key may be changed. A map is neither copied nor moved, as the items it
// holds are pointed at.
template <typename Item>
class flumo_item_map {
    struct cell;
    struct key_hash;
    struct key_equal;
    using index_type = std::unordered_set<cell*, key_hash, key_equal, flumo_pool_allocator<cell*>>;

public:
    using key_type = std::string;
    using mapped_type = Item;
    // The key is const, as in a standard map: the index keeps each entry under its key's hash, so a key
    // changed in the map would leave the entry where no lookup of the new key finds it.
    using value_type = std::pair<const std::string, Item>;
    using size_type = std::size_t;

    template <bool Const>
    class basic_iterator {
        using base = std::conditional_t<Const, typename index_type::const_iterator, typename index_type::iterator>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = flumo_item_map::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;

        basic_iterator() = default;
        operator basic_iterator<true>() const
            requires(!Const)
        {
            return basic_iterator<true>(at);
        }

        reference operator*() const { return (*at)->value(); }
        pointer operator->() const { return &(*at)->value(); }
        basic_iterator& operator++()
        {
            ++at;
            return *this;
        }
        basic_iterator operator++(int)
        {
            basic_iterator before = *this;
            ++at;
            return before;
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.at == b.at; }

    private:
        friend class flumo_item_map;
        template <bool>
        friend class basic_iterator;
        explicit basic_iterator(base at) : at(at) {}

        base at{};
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    // Every entry of the map once, in the order of the cells in memory; cells that hold no entry of the map
    // (given back, not used yet, or held by a node handle) are passed over. Made invalid by any change of
    // the map's entries.
    template <bool Const>
    class basic_memory_iterator {
        using map_type = std::conditional_t<Const, const flumo_item_map, flumo_item_map>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = flumo_item_map::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;

        basic_memory_iterator() = default;
        reference operator*() const { return at->value(); }
        pointer operator->() const { return &at->value(); }
        basic_memory_iterator& operator++()
        {
            ++at;
            skip_unheld();
            return *this;
        }
        basic_memory_iterator operator++(int)
        {
            basic_memory_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const basic_memory_iterator& a, const basic_memory_iterator& b)
        {
            return a.at == b.at;
        }

    private:
        friend class flumo_item_map;
        explicit basic_memory_iterator(map_type* map) : map(map) { enter_block(0); }

        // Starts at the first cell of the block, or ends the walk past the last block.
        void enter_block(std::size_t number)
        {
            block = number;
            if (block == map->blocks.size()) {
                at = stop = nullptr;
                return;
            }
            at = map->blocks[block].get();
            stop = map->used_end(block);
            skip_unheld();
        }
        void skip_unheld()
        {
            while (at != stop && !at->in_map)
                ++at;
            if (at == stop)
                enter_block(block + 1);
        }

        map_type* map = nullptr;
        std::size_t block = 0;
        cell* at = nullptr;   // null at the end
        cell* stop = nullptr; // past the last cell of the block ever handed out
    };
    using memory_iterator = basic_memory_iterator<false>;
    using const_memory_iterator = basic_memory_iterator<true>;
    std::ranges::subrange<memory_iterator> in_memory_order() { return {memory_iterator(this), memory_iterator()}; }
    std::ranges::subrange<const_memory_iterator> in_memory_order() const
    {
        return {const_memory_iterator(this), const_memory_iterator()};
    }

    // An entry outside its map: it owns the item, which it destroys when it goes (the memory stays the
    // map's, for another entry).
    class node_type {
    public:
        node_type() = default;
        node_type(node_type&& other) noexcept : owner(other.owner), held(std::exchange(other.held, nullptr)) {}
        node_type& operator=(node_type&& other) noexcept
        {
            if (this != &other) {
                reset();
                owner = other.owner;
                held = std::exchange(other.held, nullptr);
            }
            return *this;
        }
        ~node_type() { reset(); }

        bool empty() const { return held == nullptr; }
        explicit operator bool() const { return held != nullptr; }
        // The key may change only here, while the entry is outside its map and the index holds no hash of
        // it; a standard map's node handle gives its key the same way.
        std::string& key() const { return const_cast<std::string&>(held->value().first); }
        Item& mapped() const { return held->value().second; }

    private:
        friend class flumo_item_map;
        node_type(flumo_item_map* owner, cell* held) : owner(owner), held(held) {}
        void reset()
        {
            if (held != nullptr)
                owner->drop(std::exchange(held, nullptr));
        }

        flumo_item_map* owner = nullptr;
        cell* held = nullptr;
    };

    struct insert_return_type {
        iterator position;
        bool inserted = false;
        node_type node; // the handle given, when its key was taken
    };

    flumo_item_map() = default;
    flumo_item_map(const flumo_item_map&) = delete;
    flumo_item_map& operator=(const flumo_item_map&) = delete;
    ~flumo_item_map()
    {
        for (cell* entry : index)
            std::destroy_at(&entry->value());
    }

    iterator begin() { return iterator(index.begin()); }
    iterator end() { return iterator(index.end()); }
    const_iterator begin() const { return const_iterator(index.begin()); }
    const_iterator end() const { return const_iterator(index.end()); }
    std::size_t size() const { return index.size(); }
    bool empty() const { return index.empty(); }
    // The index's buckets and its greatest load: it grows when an entry would take it past them.
    std::size_t bucket_count() const { return index.bucket_count(); }
    float max_load_factor() const { return index.max_load_factor(); }

    iterator find(std::string_view key) { return iterator(index.find(key)); }
    const_iterator find(std::string_view key) const { return const_iterator(index.find(key)); }
    std::size_t count(std::string_view key) const { return index.count(key); }
    Item& at(std::string_view key) { return entry_at(key)->value().second; }
    const Item& at(std::string_view key) const { return entry_at(key)->value().second; }

    // Builds the item of the arguments under the key unless the key is taken; answers the entry of the key
    // and whether it was built now.
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(std::string key, Args&&... args)
    {
        if (const auto found = index.find(key); found != index.end())
            return {iterator(found), false};
        node_type made = make_node(std::move(key), std::forward<Args>(args)...);
        const auto entered = index.insert(made.held).first;
        made.held->in_map = true;
        made.held = nullptr;
        return {iterator(entered), true};
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(std::string key, Args&&... args)
    {
        return try_emplace(std::move(key), std::forward<Args>(args)...);
    }

    // Builds the item of the arguments under the key outside the map, where insert() will take it in.
    template <typename... Args>
    node_type make_node(std::string key, Args&&... args)
    {
        cell* made = take_cell();
        made->in_map = false;
        try {
            ::new (static_cast<void*>(made->bytes)) value_type(std::piecewise_construct,
                                                               std::forward_as_tuple(std::move(key)),
                                                               std::forward_as_tuple(std::forward<Args>(args)...));
        } catch (...) {
            spare.push_back(made); // take_cell left room for it
            throw;
        }
        return node_type(this, made);
    }

    // Takes in the item of a handle of this map under the handle's key unless that is taken (the handle is
    // then handed back as it was). The item does not move.
    insert_return_type insert(node_type&& node)
    {
        if (node.empty())
            return {end(), false, {}};
        if (node.owner != this)
            throw std::logic_error("an item goes back into another map than its own");
        const auto [entered, inserted] = index.insert(node.held);
        if (!inserted)
            return {iterator(entered), false, std::move(node)};
        node.held->in_map = true;
        node.held = nullptr;
        return {iterator(entered), true, {}};
    }

    // Takes the entry out of the map: its item stays where it is, held by the handle answered (empty when
    // no entry has the key).
    node_type extract(std::string_view key)
    {
        const auto found = index.find(key);
        if (found == index.end())
            return {};
        cell* entry = *found;
        index.erase(found);
        entry->in_map = false;
        return node_type(this, entry);
    }
    node_type extract(const_iterator entry) { return extract(entry->first); }

    // Room for that many entries without growing the index or making cells again.
    void reserve(std::size_t wanted)
    {
        index.reserve(wanted);
        const std::size_t ready = index.size() + spare.size() + fresh_left;
        if (wanted > ready)
            add_block(wanted - ready);
    }

private:
    // The memory of one entry.
    struct cell {
        alignas(value_type) unsigned char bytes[sizeof(value_type)];
        // Whether the index holds the cell: set when its item enters the map, cleared when the item leaves
        // it, and written before a cell is first used (or, unused, kept for later) so that a walk in memory
        // order reads no cell it has not been written in.
        bool in_map;
        value_type& value() { return *std::launder(reinterpret_cast<value_type*>(bytes)); }
    };
    static_assert(std::is_trivially_default_constructible_v<cell>);
    static std::string_view key_of(std::string_view key) { return key; }
    static std::string_view key_of(cell* entry) { return entry->value().first; }
    // Hashes a cell by its key, as std::hash hashes the key's text, or a key looked up. Not noexcept: the
    // standard set then keeps each entry's hash beside it, as it did in a map keyed by the texts, and
    // growing the index reads no item.
    struct key_hash {
        using is_transparent = void;
        template <typename Key>
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::string_view>{}(key_of(key));
        }
    };
    static_assert(!std::is_nothrow_invocable_v<const key_hash&, cell* const&>);
    struct key_equal {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return key_of(a) == key_of(b);
        }
    };
    cell* entry_at(std::string_view key) const
    {
        const auto found = index.find(key);
        if (found == index.end())
            throw std::out_of_range("unordered_map::at");
        return *found;
    }
    static constexpr std::size_t min_block = 16;
    static constexpr std::size_t max_block = 4096; // cells made at once without a reserve

    // An unused cell: one given back, else the next one of the newest block, else one of a new block.
    // Leaves room among the spares for the cell to be given back.
    cell* take_cell()
    {
        if (!spare.empty()) {
            cell* taken = spare.back();
            spare.pop_back();
            return taken;
        }
        if (fresh_left == 0)
            add_block(std::clamp(cells_made / 2, min_block, max_block));
        spare.reserve(spare.size() + 1);
        --fresh_left;
        return fresh++;
    }
    void add_block(std::size_t count)
    {
        // Room first, so that a failure leaves no block that the walk in memory order would take for the
        // newest one.
        spare.reserve(spare.size() + fresh_left + 1);
        block_sizes.reserve(blocks.size() + 1);
        // Left uninitialised: memory is touched only as entries are built in it.
        blocks.push_back(std::unique_ptr<cell[]>(new cell[count]));
        block_sizes.push_back(count);
        // The cells of the block before that were never used become spares.
        for (; fresh_left != 0; --fresh_left) {
            fresh->in_map = false;
            spare.push_back(fresh++);
        }
        fresh = blocks.back().get();
        fresh_left = count;
        cells_made += count;
    }
    // Past the last cell of a block ever handed out (or kept as a spare): the newest block's cells from
    // `fresh` on were never written in.
    cell* used_end(std::size_t block) const
    {
        return block + 1 == blocks.size() ? fresh : blocks[block].get() + block_sizes[block];
    }
    // Destroys the item of a cell out of the map and keeps the cell for another entry.
    void drop(cell* entry) noexcept
    {
        std::destroy_at(&entry->value());
        try {
            spare.push_back(entry);
        } catch (...) {
            // The cell stays unused until the map goes.
        }
    }

    flumo_entry_pool index_entries; // the index's entries, side by side; declared first, as it outlives the index
    // Every entry of the map, by key; its order is the order of iteration.
    index_type index{typename index_type::allocator_type(index_entries)};
    std::vector<std::unique_ptr<cell[]>> blocks; // every cell ever made
    std::vector<std::size_t> block_sizes;        // the cells of each block
    std::vector<cell*> spare;                    // cells with no item, to be used again
    cell* fresh = nullptr;                       // the next cell of the newest block not used yet
    std::size_t fresh_left = 0;                  // cells of the newest block not used yet
    std::size_t cells_made = 0;
};
