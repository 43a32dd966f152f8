// The package module of an item, from its default mask or its core quantities.
#include <string>
#include <unordered_map>

#include "items/flumo_item.h"

// Maps the first letter of the type's default mask to a module. Any letter not listed falls to
// core_qh, and an empty mask throws std::out_of_range from at(0). For example, mask "G..." gives
// core_pvrt.
flumo_module flumo_item::get_default_mask_enum() const
{
    switch (type->default_mask.at(0)) {
    case 'H': return flumo_module::core_wpt;
    case 'G': return flumo_module::core_pvrt;
    case 'M': return flumo_module::core_qhc;
    case 'Z': return flumo_module::core_wpz;
    case 'C': return flumo_module::control;
    case 'O': return flumo_module::mask_o;
    case 'S': return flumo_module::mask_s;
    case 'P': return flumo_module::mask_p;
    case 'X': return flumo_module::mask_x;
    default: return flumo_module::core_qh;
    }
}

flumo_module flumo_item::get_parent_module_from_corequants(int position) const
{
    // Only the five core-quantity codes are known; any other code throws std::out_of_range from
    // the map's at.
    static const std::unordered_map<std::string, flumo_module> modules_by_code{
        {"QH", flumo_module::core_qh},     {"WpT", flumo_module::core_wpt}, {"PvrT", flumo_module::core_pvrt},
        {"QHc", flumo_module::core_qhc},   {"Wpz", flumo_module::core_wpz},
    };
    // An item without core quantities answers control whatever position is asked.
    if (type->core_quants.empty())
        return flumo_module::control;
    // Positions count from 1; anything outside the list fails in the standard range check.
    const auto index = static_cast<std::size_t>(static_cast<long long>(position) - 1);
    // Position 0 becomes -1, which converts to the largest size_t, so at throws just as it does
    // for a position past the end; position 2 reads the second code.
    return modules_by_code.at(type->core_quants.at(index));
}

flumo_module flumo_item::get_parent_module() const
{
    const flumo_module from_mask = get_default_mask_enum();
    // Values 0 to 5 name a module and are returned as they are; the mask-only values 6 to 9 fall
    // through to the first core quantity. For example, mask "S..." with core quantities {"WpT"}
    // gives core_wpt.
    if (static_cast<int>(from_mask) <= static_cast<int>(flumo_module::control))
        return from_mask;
    return get_parent_module_from_corequants(1);
}
