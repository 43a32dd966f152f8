// Memory for the entries of a node-based index, side by side in blocks, and the allocator that hands it out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// A standard hash map allocates each entry on its own, among whatever else the program allocates between
// two insertions (an item's texts and values, say). Its entries then lie a cache line or more apart across
// the whole heap, and each insertion, lookup and growth of the index reads a few of them at random: once
// the index outgrows the cache, every one of those reads waits for memory, so that a map twice as large
// costs more than twice as much to fill. Entries taken from a pool lie side by side, a few to a cache line.
//
// The pool serves single objects of one size (the first size asked for) aligned as a pointer; everything
// else (the bucket arrays, any object of another size) comes from the heap as usual. Entries given back are
// used again; the blocks go with the pool, which must outlive every container that allocates from it.
class flumo_entry_pool {
public:
    flumo_entry_pool() = default;
    flumo_entry_pool(const flumo_entry_pool&) = delete;
    flumo_entry_pool& operator=(const flumo_entry_pool&) = delete;

    // Memory for one object of the size and alignment, or nullptr when the pool serves another size.
    void* take(std::size_t size, std::size_t align)
    {
        if (slot_size == 0 && align <= alignof(free_slot))
            slot_size = round_up(std::max(size, sizeof(free_slot)));
        if (!serves(size, align))
            return nullptr;
        if (free_list != nullptr)
            return std::exchange(free_list, free_list->next);
        if (fresh_left == 0)
            add_block();
        --fresh_left;
        return std::exchange(fresh, fresh + slot_size);
    }
    // Whether take() serves objects of the size: those go back through give().
    bool serves(std::size_t size, std::size_t align) const
    {
        return slot_size != 0 && align <= alignof(free_slot) &&
               round_up(std::max(size, sizeof(free_slot))) == slot_size;
    }
    void give(void* slot) noexcept { free_list = ::new (slot) free_slot{free_list}; }

private:
    struct free_slot {
        free_slot* next;
    };
    static constexpr std::size_t min_block = 16;   // slots of the first block
    static constexpr std::size_t max_block = 4096; // slots made at once, however large the pool grows
    static std::size_t round_up(std::size_t size)
    {
        constexpr std::size_t unit = alignof(free_slot); // every slot of a block stays aligned for it
        return (size + unit - 1) / unit * unit;
    }
    void add_block()
    {
        const std::size_t count = std::clamp(slots_made, min_block, max_block); // doubling up to the cap
        blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(count * slot_size));
        fresh = blocks.back().get();
        fresh_left = count;
        slots_made += count;
    }

    std::vector<std::unique_ptr<std::byte[]>> blocks; // every slot ever made
    free_slot* free_list = nullptr;                   // slots given back, to be used again
    std::byte* fresh = nullptr;                       // the next slot of the newest block not used yet
    std::size_t fresh_left = 0;                       // slots of the newest block not used yet
    std::size_t slots_made = 0;
    std::size_t slot_size = 0; // bytes per slot, set by the first take(); 0 before
};

// An allocator that takes single objects from a pool and the rest from the heap. Copies share the pool.
template <typename T>
class flumo_pool_allocator {
public:
    using value_type = T;

    explicit flumo_pool_allocator(flumo_entry_pool& pool) noexcept : pool(&pool) {}
    template <typename U>
    flumo_pool_allocator(const flumo_pool_allocator<U>& other) noexcept : pool(other.pool)
    {
    }

    T* allocate(std::size_t n)
    {
        if (n == 1)
            if (void* slot = pool->take(sizeof(T), alignof(T)))
                return static_cast<T*>(slot);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1 && pool->serves(sizeof(T), alignof(T)))
            pool->give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <typename U>
    friend bool operator==(const flumo_pool_allocator& a, const flumo_pool_allocator<U>& b) noexcept
    {
        return a.pool == b.pool;
    }

private:
    template <typename>
    friend class flumo_pool_allocator;
    flumo_entry_pool* pool;
};
