// Making the shared layout of an item type from its property set.
#include "items/flumo_type_layout.h"

std::shared_ptr<const flumo_type_layout> flumo_type_layout::make(const flumo_property_set& properties)
{
    std::shared_ptr<flumo_type_layout> layout(new flumo_type_layout);
    layout->names.reserve(properties.size());
    layout->prototypes.reserve(properties.size());
    layout->index.reserve(properties.size());
    for (const auto& [description, property] : properties) {
        const std::size_t slot = layout->names.size();
        layout->names.push_back(description);
        layout->prototypes.push_back(property);
        if (property.is_input())
            layout->input_slots.push_back(slot);
        if (property.is_calculated())
            layout->calculated_slots.push_back(slot);
        if (property.has_table())
            layout->table_slots.push_back(slot);
        if (property.has_series())
            layout->output_slots.push_back(slot);
    }
    for (std::size_t slot = 0; slot < layout->names.size(); ++slot)
        layout->index.emplace(layout->names[slot], slot);
    // A link between two properties of the set now joins the same two prototypes; links elsewhere stay.
    layout->relink_from(properties);
    return layout;
}

void flumo_type_layout::relink_from(const flumo_property_set& source)
{
    std::unordered_map<const flumo_property*, std::size_t> slot_of;
    for (const auto& [description, property] : source)
        slot_of.emplace(&property, find(description));
    for (flumo_property& property : prototypes)
        property.relink([&](const flumo_property* link) -> const flumo_property* {
            const auto found = slot_of.find(link);
            return found == slot_of.end() ? link : &prototypes[found->second];
        });
}

std::size_t flumo_type_layout::find(std::string_view description) const
{
    const auto found = index.find(description);
    return found == index.end() ? npos : found->second;
}
