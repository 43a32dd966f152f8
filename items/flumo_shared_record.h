// A record that the copies of one object share until one of them changes it.
#pragma once

#include <atomic>
#include <utility>

// Items are copied from their type's prototype by the thousand, and most of what a property or a table
// holds (texts, choice lists) never changes after the definitions made it. Copies share such a record;
// `own` gives the one object that changes it a record of its own first. Moving copies the pointer, so an
// object moved from still reads its record. A record is never null. The count lives in the record, so a
// holder is one pointer wide: there are many holders.
template <typename T>
class flumo_shared_record {
public:
    template <typename... Args>
    static flumo_shared_record make(Args&&... args)
    {
        return flumo_shared_record(new node{std::atomic<long>{1}, T{std::forward<Args>(args)...}});
    }
    // No move operations: a move copies.
    flumo_shared_record(const flumo_shared_record& other) noexcept : record(other.record) { hold(); }
    flumo_shared_record& operator=(const flumo_shared_record& other) noexcept
    {
        other.hold();
        release();
        record = other.record;
        return *this;
    }
    ~flumo_shared_record() { release(); }

    const T& operator*() const { return record->value; }
    const T* operator->() const { return &record->value; }
    bool shares_with(const flumo_shared_record& other) const { return record == other.record; }
    // Another object reads the same record.
    bool is_shared() const { return record->count.load(std::memory_order_acquire) != 1; }

    // The record to change, copied first when another object still reads it. Only the thread that uses
    // this object may call it: a count of one means no other object holds the record.
    T& own()
    {
        if (is_shared()) {
            node* copy = new node{std::atomic<long>{1}, record->value};
            release();
            record = copy;
        }
        return record->value;
    }

private:
    struct node {
        std::atomic<long> count; // holders of this record
        T value;
    };
    explicit flumo_shared_record(node* made) noexcept : record(made) {}
    void hold() const noexcept { record->count.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept
    {
        if (record->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete record;
    }

    node* record;
};
