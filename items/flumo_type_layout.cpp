// Making the shared layout of an item type from its property set.
#include "items/flumo_type_layout.h"

#include <cstdint>

#include "items/flumo_item_limits.h"

// Builds a fresh layout by copying each property of the set into the slot of the same position.
// The descriptions go into a vector that is shared with every layout later made by with_prototype.
std::shared_ptr<const flumo_type_layout> flumo_type_layout::make(const flumo_property_set& properties)
{
    std::shared_ptr<flumo_type_layout> layout(new flumo_type_layout);
    auto names = std::make_shared<std::vector<std::string>>();
    // The names are all pushed before index_slots runs, and the shared vector is never changed
    // afterwards. The index keeps string_views into these strings, so they must not move once
    // indexed.
    names->reserve(properties.size());
    layout->prototypes.reserve(properties.size());
    for (const auto& [description, property] : properties) {
        names->push_back(description);
        layout->prototypes.push_back(property);
    }
    layout->names = std::move(names);
    // This must come after names is moved in, because the index views and find() read the layout's
    // own names vector.
    layout->index_slots();
    // A link between two properties of the set now joins the same two prototypes; links elsewhere stay.
    layout->relink_from(properties);
    return layout;
}

void flumo_type_layout::index_slots()
{
    index.reserve(size());
    // Each slot starts with no data and a longest column of 0. Only table slots whose prototype
    // already holds a table overwrite their entry.
    type_tables.assign(size(), {});
    for (std::size_t slot = 0; slot < size(); ++slot) {
        index.emplace(name(slot), slot);
        const flumo_property& property = prototypes[slot];
        if (property.is_input())
            input_slots.push_back(slot);
        if (property.has_table()) {
            table_slots.push_back(slot);
            // A table not made yet would be made empty.
            const flumo_table* table = property.table_if_any();
            if (table != nullptr) {
                type_tables[slot] = {table->has_data(), table->get_max_column_size()};
                // A single modified prototype table is enough to set the flag for the whole
                // layout.
                modified_table = modified_table || table->is_modified();
            }
        }
        if (property.has_series())
            output_slots.push_back(slot);
        using purpose = flumo_calc_slots::purpose;
        if (flumo_calc_slots::serves(purpose::inputs, property, name(slot))) {
            calc_slots.inputs.push_back(slot);
            // Stores the prototype's index together with whether its spec code is 'C', so a
            // calculation gathering inputs need not read the prototype again.
            calc_slots.input_places.push_back({property.get_index(), property.get_property_spec_code() == 'C'});
        }
        if (flumo_calc_slots::serves(purpose::results, property, name(slot)))
            calc_slots.results.push_back(slot);
        if (flumo_calc_slots::serves(purpose::tables, property, name(slot)))
            calc_slots.tables.push_back(slot);
    }
    // These lookups run only after the loop, because find() needs the complete index.
    calc_slots.element_count = find(flumo_element_count_name);
    calc_slots.length = find(flumo_length_name);
    calc_slots.elevation = find(flumo_elevation_name);
    calc_slots.profile = find(flumo_profile_name);
    calc_slots.pump_curve = find(flumo_pump_curve_name);
    // The dependencies are resolved in a second pass, because a slot may depend on a description
    // whose slot comes later.
    governing_slots.assign(size(), npos);
    for (std::size_t slot = 0; slot < size(); ++slot) {
        const std::string dependency = prototypes[slot].get_list_dependency();
        // Slots with no dependency, or with flumo_no_dependency, keep npos and do not count as
        // missing.
        if (dependency.empty() || dependency == flumo_no_dependency)
            continue;
        governing_slots[slot] = find(dependency);
        dependency_missing = dependency_missing || governing_slots[slot] == npos;
    }
}

void flumo_type_layout::relink_from(const flumo_property_set& source)
{
    // Maps the address of each property in the source set to its slot, so a link into the set can
    // be redirected to the prototype in that slot.
    std::unordered_map<const flumo_property*, std::size_t> slot_of;
    for (const auto& [description, property] : source)
        slot_of.emplace(&property, find(description));
    for (flumo_property& property : prototypes)
        property.relink([&](const flumo_property* link) -> const flumo_property* {
            const auto found = slot_of.find(link);
            // A link to a property outside the set is returned unchanged.
            return found == slot_of.end() ? link : &prototypes[found->second];
        });
}

std::shared_ptr<const flumo_type_layout> flumo_type_layout::with_prototype(std::size_t slot,
                                                                           const flumo_property& prototype) const
{
    std::shared_ptr<flumo_type_layout> layout(new flumo_type_layout);
    layout->names = names;
    layout->prototypes = prototypes;
    // Only this slot is replaced. The names stay shared, so the new prototype is expected to have
    // the same description.
    layout->prototypes[slot] = prototype;
    layout->index_slots();
    // Links into this layout's prototypes join the new layout's.
    const auto first = reinterpret_cast<std::uintptr_t>(prototypes.data());
    const auto end = reinterpret_cast<std::uintptr_t>(prototypes.data() + prototypes.size());
    for (flumo_property& property : layout->prototypes)
        property.relink([&](const flumo_property* link) -> const flumo_property* {
            const auto at = reinterpret_cast<std::uintptr_t>(link);
            // Null links and links outside this layout's prototypes are kept as they are.
            if (link == nullptr || at < first || at >= end)
                return link;
            return &layout->prototypes[static_cast<std::size_t>(link - prototypes.data())];
        });
    return layout;
}

bool flumo_calc_slots::serves(purpose what, const flumo_property& property, std::string_view description)
{
    switch (what) {
    // The action table is excluded from both inputs and tables, so the calculation never hands it
    // through a slot.
    case purpose::inputs: return property.is_input() && description != flumo_action_table_name;
    case purpose::results: return property.is_calculated();
    case purpose::tables: return property.has_table() && description != flumo_action_table_name;
    }
    // This is reached only for a value outside the enum.
    return false;
}

const std::vector<std::size_t>& flumo_calc_slots::slots(purpose what) const
{
    switch (what) {
    case purpose::inputs: return inputs;
    case purpose::results: return results;
    case purpose::tables: return tables;
    }
    // A value outside the enum falls back to the tables list.
    return tables;
}

std::size_t flumo_type_layout::find(std::string_view description) const
{
    // Because the index is keyed by string_view, a lookup needs no std::string to be built.
    const auto found = index.find(description);
    return found == index.end() ? npos : found->second;
}
