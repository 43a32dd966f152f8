// The property map of an item: a property set whose copies keep the links between its own properties.
#pragma once

#include <utility>

#include "items/flumo_property.h"

// A property may point at its governing property, and its table at the same one; both live in the same
// map. Copying the map element by element would leave the copies pointing into the source map, which may
// be destroyed long before the copy (a prototype copied into a model, an item copied and then deleted).
// So every copy re-points such links at the same-named property of the new map. Links to properties
// outside the source map are kept as they are. Moving needs nothing: the elements move with their
// addresses.
class flumo_property_map : public flumo_property_set {
public:
    using flumo_property_set::flumo_property_set;

    flumo_property_map() = default;
    flumo_property_map(const flumo_property_map& other) : flumo_property_set(other) { relink_from(other); }
    flumo_property_map(flumo_property_map&& other) noexcept = default;
    flumo_property_map(const flumo_property_set& other) : flumo_property_set(other) { relink_from(other); }
    flumo_property_map(flumo_property_set&& other) noexcept : flumo_property_set(std::move(other)) {}
    ~flumo_property_map() = default;

    flumo_property_map& operator=(const flumo_property_map& other)
    {
        return *this = static_cast<const flumo_property_set&>(other);
    }
    flumo_property_map& operator=(flumo_property_map&& other) noexcept = default;
    flumo_property_map& operator=(const flumo_property_set& other)
    {
        if (this != &other) {
            flumo_property_set::operator=(other);
            relink_from(other);
        }
        return *this;
    }
    flumo_property_map& operator=(flumo_property_set&& other) noexcept
    {
        flumo_property_set::operator=(std::move(other));
        return *this;
    }

private:
    void relink_from(const flumo_property_set& source);
};
