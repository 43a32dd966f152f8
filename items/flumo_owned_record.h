// A record that only some objects have, kept out of line and copied with its owner.
#pragma once

#include <memory>

// Null until the owner first stores something in it; a copy of the owner gets a copy of the record.
template <typename T>
class flumo_owned_record {
public:
    flumo_owned_record() = default;
    flumo_owned_record(const flumo_owned_record& other)
        : record(other.record == nullptr ? nullptr : std::make_unique<T>(*other.record))
    {
    }
    flumo_owned_record(flumo_owned_record&& other) noexcept = default;
    flumo_owned_record& operator=(const flumo_owned_record& other)
    {
        if (this != &other)
            record = other.record == nullptr ? nullptr : std::make_unique<T>(*other.record);
        return *this;
    }
    flumo_owned_record& operator=(flumo_owned_record&& other) noexcept = default;
    ~flumo_owned_record() = default;

    const T* get() const { return record.get(); }
    T* get() { return record.get(); }
    // The record, made first when there is none.
    T& make()
    {
        if (record == nullptr)
            record = std::make_unique<T>();
        return *record;
    }

private:
    std::unique_ptr<T> record;
};
