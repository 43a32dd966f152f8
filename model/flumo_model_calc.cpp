// The calculated specifications of physical components, which the component-calculation library of the
// program directory computes: the global values every calculation takes, one component, all of them.
#include "items/flumo_item_walk.h"
#include "model/flumo_component_dll.h"
#include "model/flumo_key_marks.h"
#include "model/flumo_model.h"
#include "model/internal/model_layout.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace layout = flumo_model_layout;

namespace {

// Bit for bit, as a calculation compares what it was handed.
bool same_values(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
               return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
           });
}

} // namespace

std::vector<float> flumo_model::get_globvar_hcs()
{
    // Read in this order, so that the first missing value is the one reported.
    std::vector<float> values(layout::component_global_count, 0.0f);
    values[0] = get_property(std::string(layout::density)).get_scalar_float();
    values[1] = get_property(std::string(layout::gravitational_acceleration)).get_scalar_float();
    values[3] = get_property(std::string(layout::time_step)).get_scalar_float();
    values[7] = get_property(std::string(layout::bulk_modulus)).get_scalar_float();
    values[8] = get_property(std::string(layout::transient_mode)).get_scalar_float();
    return values;
}

void flumo_model::calc_hsc(flumo_component& component)
{
    // A library that cannot be loaded is reported before a global value that is missing.
    flumo_component_dll::get_instance(flumobin);
    flumo_component_dll::calc_hcs_in(flumobin, component, get_globvar_hcs());
}

void flumo_model::re_calculate_hcs()
{
    // Disused components too: their stored values are saved like any other. The global values are read
    // for each component, as one calculation reads them.
    for (auto& entry : phys_components)
        calc_hsc(entry.second);
}

void flumo_model::re_calculate_changed_hcs()
{
    if (phys_components.empty())
        return;
    flumo_component_dll::get_instance(flumobin);
    // Nothing a calculation does changes the global values: one reading serves every component.
    const std::vector<float> globals = get_globvar_hcs();
    const changed_items items = items_to_look_at();
    const bool same_globals = calc_globals.has_value() && same_values(*calc_globals, globals);
    std::vector<flumo_component*> components;
    if (items.every_item || !same_globals) {
        for (auto& entry : phys_components)
            components.push_back(&entry.second);
    } else {
        // A component outside the journal holds what it was last calculated from, with these global
        // values; but the heights of its nodes may have changed, and calculations that are not kept as
        // current run at every save.
        // Each once, told apart by key (see flumo_key_marks): the journal's list holds each once already.
        components = items.physical;
        flumo_key_marks met(components.size() + items.nodes.size() + calc_pending.size());
        for (const flumo_component* component : components)
            met.mark(flumo_type::physical, component->get_key());
        for (const flumo_node* node : items.nodes)
            for (flumo_component* component : node->get_connected_components())
                if (component->get_item_type() == flumo_type::physical &&
                    met.mark(flumo_type::physical, component->get_key()))
                    components.push_back(component);
        for (const int key : calc_pending)
            if (met.mark(flumo_type::physical, key))
                if (flumo_item* component = journal_item({flumo_type::physical, key}))
                    components.push_back(static_cast<flumo_component*>(component));
    }
    calc_pending.clear();
    flumo_for_each_fetched(components, [&](flumo_component& component) {
        if (!flumo_component_dll::is_calc_current(component, globals))
            flumo_component_dll::calc_hcs_in(flumobin, component, globals);
        if (!flumo_component_dll::is_calc_current(component, globals))
            calc_pending.push_back(component.get_key());
    });
    calc_globals = globals;
}

void flumo_model::note_calculations_read()
{
    calc_pending.clear();
    if (!calc_globals)
        return; // nothing was calculated: the next save looks at every component
    for (const auto& [key, component] : phys_components)
        note_calculation_read(component);
}

void flumo_model::note_calculation_read(const flumo_component& component)
{
    if (!flumo_component_dll::is_calc_current(component, *calc_globals))
        calc_pending.push_back(component.get_key());
}
