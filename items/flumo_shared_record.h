// A record that the copies of one object share until one of them changes it.
#pragma once

#include <memory>
#include <utility>

// Items are copied from their type's prototype by the thousand, and most of what a property or a table
// holds (texts, choice lists) never changes after the definitions made it. Copies share such a record;
// `own` gives the one object that changes it a record of its own first. Moving copies the pointer, so an
// object moved from still reads its record. A record is never null.
template <typename T>
class flumo_shared_record {
public:
    explicit flumo_shared_record(std::shared_ptr<T> record) : record(std::move(record)) {}
    // No move operations: a move copies.
    flumo_shared_record(const flumo_shared_record&) = default;
    flumo_shared_record& operator=(const flumo_shared_record&) = default;
    ~flumo_shared_record() = default;

    const T& operator*() const { return *record; }
    const T* operator->() const { return record.get(); }
    bool shares_with(const flumo_shared_record& other) const { return record == other.record; }
    // Another object reads the same record.
    bool is_shared() const { return record.use_count() != 1; }

    // The record to change, copied first when another object still reads it. Only the thread that uses
    // this object may call it: a count of one means no other object holds the record.
    T& own()
    {
        if (record.use_count() != 1)
            record = std::make_shared<T>(*record);
        return *record;
    }

private:
    std::shared_ptr<T> record;
};
