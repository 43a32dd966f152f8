// The calculated specifications of physical components, which the component-calculation library of the
// program directory computes: the global values every calculation takes, one component, all of them.
#include "model/flumo_component_dll.h"
#include "model/flumo_model.h"
#include "model/internal/model_layout.h"

namespace layout = flumo_model_layout;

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
    flumo_component_dll& library = flumo_component_dll::get_instance(flumobin);
    library.calc_hcs(component, get_globvar_hcs());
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
    flumo_component_dll& library = flumo_component_dll::get_instance(flumobin);
    // Nothing a calculation does changes the global values: one reading serves every component.
    const std::vector<float> globals = get_globvar_hcs();
    for (auto& entry : phys_components)
        library.calc_hcs_when_changed(entry.second, globals);
}
