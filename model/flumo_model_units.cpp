// Modes and options in memory (the view mask and the mode switches) and the unit system: switching unit
// groups, the user's own units, unit factors and the unit queries.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <algorithm>
#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

int flumo_model::get_view_mask() const
{
    unsigned int mask = 0;
    for (const mode_option_definition& row : get_mode_option_definitions()) {
        const auto found = modes_and_options.find(row.name);
        if (found == modes_and_options.end())
            continue;
        const flumo_property& option = found->second;
        // Exactly 1 is on; 0.5 or 2 are not.
        if (!option.get_spec_status() || option.get_scalar_float() != 1.0f)
            continue;
        const int bit = ((option.get_group_index() % layout::view_mask_bits) + layout::view_mask_bits) %
                        layout::view_mask_bits;
        mask |= 1u << bit;
    }
    return static_cast<int>(mask);
}

void flumo_model::switch_to_engineering_mode()
{
    get_property(std::string(layout::engineering_mode)).set_scalar(1.0f);
    get_property(std::string(layout::transient_mode)).set_scalar(0.0f);
    get_property(std::string(layout::cavitation)).set_scalar(0.0f);
}

void flumo_model::switch_to_transient_mode()
{
    get_property(std::string(layout::engineering_mode)).set_scalar(0.0f);
    get_property(std::string(layout::transient_mode)).set_scalar(1.0f);
    get_property(std::string(layout::cavitation)).set_scalar(1.0f);
}

void flumo_model::switch_to_unit_group(const std::string& group)
{
    // Read the group before changing anything, so a failing read leaves the units as they were.
    flumo_unit_selection units = definitions->get_unit_group(group);
    unit_group = group;
    current_units = std::move(units);
    set_unit_factors();
}

void flumo_model::switch_to_unit_SI()
{
    switch_to_unit_group(std::string(layout::unit_group_si));
}

void flumo_model::switch_to_unit_UK()
{
    switch_to_unit_group(std::string(layout::unit_group_uk));
}

void flumo_model::switch_to_unit_US()
{
    switch_to_unit_group(std::string(layout::unit_group_us));
}

void flumo_model::switch_to_unit_Flumo()
{
    switch_to_unit_group(std::string(layout::unit_group_hx));
}

void flumo_model::switch_to_unit_user()
{
    unit_group = std::string(layout::unit_group_user);
    const zunto_uindex positions{1, layout::user_unit_slots, 1};
    std::vector<std::vector<std::string>> names(1, std::vector<std::string>(layout::user_unit_slots));
    std::vector<std::vector<std::string>> dimensions(1, std::vector<std::string>(layout::user_unit_slots));
    case_file.get_string_element(layout::case_information, layout::user_unit_names, zunto_file::single_elem_uindex,
                                 positions, layout::unit_name_width, names);
    case_file.get_string_element(layout::case_information, layout::user_unit_dimensions,
                                 zunto_file::single_elem_uindex, positions, layout::unit_dimension_width, dimensions);
    if (names[0][0].empty()) {
        current_units = definitions->get_unit_group(std::string(layout::unit_group_user));
    } else {
        // Dimensions the file does not name keep the unit they have.
        for (int i = 0; i < layout::user_unit_slots; ++i)
            if (!names[0][i].empty())
                current_units[dimensions[0][i]] = names[0][i];
    }
    set_unit_factors();
}

void flumo_model::set_unit(std::string dimension, std::string unit)
{
    const std::vector<std::string> offered = get_possible_dimensions(dimension);
    if (std::find(offered.begin(), offered.end(), unit) == offered.end())
        throw std::invalid_argument(shown_with_nuls(unit) + std::string(msg::unit_unknown) +
                                    shown_with_nuls(dimension));
    current_units[dimension] = unit;
    // The user group starts from the units in use, changed in this one dimension.
    unit_group = std::string(layout::unit_group_user);
    set_unit_factors();
}

void flumo_model::set_unit_factors()
{
    // The units changed: the factors each type's properties share are made again.
    unit_factors.clear();
    const auto refresh = [this](flumo_item& item) { item.set_unit_factors(unit_factors, unit_table, current_units); };
    for (auto* map : {&phys_components, &ctrl_components})
        for (auto& [key, component] : *map)
            refresh(component);
    for (auto& [key, node] : nodes)
        refresh(node);
}

std::vector<std::vector<std::string>> flumo_model::get_case_units()
{
    std::vector<std::vector<std::string>> units;
    units.reserve(current_units.size());
    for (const auto& [dimension, unit] : current_units)
        units.push_back({dimension, unit});
    return units;
}

std::string flumo_model::get_current_dim(std::string dimension)
{
    if (!unit_table.count(dimension))
        throw std::invalid_argument(shown_with_nuls(dimension) + std::string(msg::dimension_unknown));
    // A question never adds a dimension: an empty unit would reach the unit factors and the next save.
    const auto found = current_units.find(dimension);
    return found == current_units.end() ? std::string() : found->second;
}

std::vector<std::string> flumo_model::get_possible_dimensions(std::string dimension) const
{
    const auto found = unit_table.find(dimension);
    if (found == unit_table.end())
        throw std::invalid_argument(shown_with_nuls(dimension) + std::string(msg::dimension_unknown));
    std::vector<std::string> units;
    units.reserve(found->second.size());
    for (const auto& [unit, factor] : found->second)
        units.push_back(unit);
    return units;
}
