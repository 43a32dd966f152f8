// A short list of plain values held inside its owner: the few node links, connected components or
// coordinates that almost every item has cost no allocation of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Up to N values stand in the owner's own bytes; a list that grows beyond them moves to the heap. Opening a
// network builds every item at once: an allocation per list would be a malloc and a free per item, and a
// chunk of heap beside the item that the walks over all items touch as well. Only values that copy as their
// bytes are held (pointers, numbers, pairs of them), so moving the values is copying their bytes. Pointers
// into the list are valid until it changes, as for a std::vector.
template <typename T, std::size_t N>
class flumo_inline_list {
    static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>,
                  "the list moves its values as bytes");
    static_assert(N > 0 && N * sizeof(T) >= sizeof(T*), "the inline room holds the heap pointer when it is unused");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    flumo_inline_list() = default;
    flumo_inline_list(std::initializer_list<T> values) { assign(values.begin(), values.size()); }
    flumo_inline_list(const flumo_inline_list& other) { assign(other.begin(), other.size()); }
    flumo_inline_list(flumo_inline_list&& other) noexcept { take(other); }
    flumo_inline_list& operator=(const flumo_inline_list& other)
    {
        if (this != &other)
            assign(other.begin(), other.size());
        return *this;
    }
    flumo_inline_list& operator=(flumo_inline_list&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~flumo_inline_list() { release(); }

    iterator begin() { return data(); }
    iterator end() { return data() + count; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::size_t capacity() const { return room; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }

    void reserve(std::size_t wanted)
    {
        if (wanted > room)
            grow_to(wanted);
    }
    void clear() { count = 0; }
    // The list becomes the n values at from, which stand outside it.
    void assign(const T* from, std::size_t n)
    {
        count = 0;
        reserve(n);
        if (n > 0)
            std::memcpy(static_cast<void*>(data()), from, n * sizeof(T));
        count = static_cast<std::uint32_t>(n);
    }
    void push_back(const T& value) { insert(end(), value); }
    // Inserts before at, which points into this list or at its end.
    iterator insert(const_iterator at, const T& value)
    {
        const std::size_t index = static_cast<std::size_t>(at - begin());
        const T copy = value; // the value may stand in this list, which may move
        if (count == room)
            grow_to(std::max<std::size_t>(2 * room, count + 1));
        T* items = data();
        std::memmove(static_cast<void*>(items + index + 1), items + index, (count - index) * sizeof(T));
        ::new (static_cast<void*>(items + index)) T(copy);
        ++count;
        return items + index;
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* items = data();
        const std::size_t from = static_cast<std::size_t>(first - items);
        const std::size_t to = static_cast<std::size_t>(last - items);
        std::memmove(static_cast<void*>(items + from), items + to, (count - to) * sizeof(T));
        count -= static_cast<std::uint32_t>(to - from);
        return items + from;
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    // Removes every value for which drop(value) holds, keeping the order of the others; the count removed.
    template <typename Drop>
    std::size_t erase_if(Drop&& drop)
    {
        const auto kept_end = std::remove_if(begin(), end(), drop);
        const std::size_t removed = static_cast<std::size_t>(end() - kept_end);
        count -= static_cast<std::uint32_t>(removed);
        return removed;
    }

private:
    bool on_heap() const { return room > N; }
    T* data() { return on_heap() ? heap : std::launder(reinterpret_cast<T*>(local)); }
    const T* data() const { return on_heap() ? heap : std::launder(reinterpret_cast<const T*>(local)); }

    void grow_to(std::size_t wanted)
    {
        T* bigger = static_cast<T*>(::operator new(wanted * sizeof(T)));
        std::memcpy(static_cast<void*>(bigger), data(), count * sizeof(T));
        release();
        heap = bigger;
        room = static_cast<std::uint32_t>(wanted);
    }
    // Takes the values of other, which is left empty; this list holds no heap room.
    void take(flumo_inline_list& other)
    {
        count = other.count;
        room = other.room;
        if (other.on_heap())
            heap = other.heap;
        else
            std::memcpy(local, other.local, sizeof local);
        other.count = 0;
        other.room = N;
    }
    void release()
    {
        if (on_heap())
            ::operator delete(heap);
        room = N;
    }

    std::uint32_t count = 0;                  // values held
    std::uint32_t room = N;                   // values the list has room for; beyond N they are on the heap
    union {
        T* heap;                              // the values, once there are more than N
        alignas(T) unsigned char local[N * sizeof(T)]; // the values, while they fit here
    };
};
