// The unit factors that the items of a type share, one list per type layout for the units in use.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "items/flumo_property.h"

class flumo_type_layout;

// The unit factors of the slots of each layout for the units in use, so that the items of a type share one
// list of them. The holder forgets them whenever the units in use change.
class flumo_unit_factor_cache {
public:
    // The factors of every slot of the layout (flumo_property::set_unit_factor of its prototype).
    std::shared_ptr<const std::vector<float>> factors(const std::shared_ptr<const flumo_type_layout>& layout,
                                                             flumo_unit_table& unit_table,
                                                             flumo_unit_selection& current_units);
    void clear() { cached.clear(); }

private:
    struct entry {
        std::shared_ptr<const flumo_type_layout> layout; // held, so that its address names no other layout
        std::shared_ptr<const std::vector<float>> factors;
    };
    std::unordered_map<const flumo_type_layout*, entry> cached;
};
