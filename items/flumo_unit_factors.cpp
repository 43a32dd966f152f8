// The unit factors that the items of a type share: made once per layout for the units in use.
#include "items/flumo_unit_factors.h"

#include "items/flumo_type_layout.h"

std::shared_ptr<const std::vector<float>>
flumo_unit_factor_cache::factors(const std::shared_ptr<const flumo_type_layout>& layout, flumo_unit_table& unit_table,
                                 flumo_unit_selection& current_units)
{
    if (layout == nullptr)
        return nullptr;
    if (const auto found = cached.find(layout.get()); found != cached.end())
        return found->second.factors;
    auto made = std::make_shared<std::vector<float>>(layout->size());
    for (std::size_t slot = 0; slot < layout->size(); ++slot)
        (*made)[slot] = flumo_property::unit_factor_of(layout->prototype(slot).get_unit_dim(), unit_table, current_units);
    // A layout that one item holds alone (a control component's own) is not kept: it would outlive it.
    if (layout.use_count() > 1)
        cached.emplace(layout.get(), entry{layout, made});
    return made;
}
