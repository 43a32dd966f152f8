// The cached component and node prototypes of every type: members of flumo_def that build items, so they
// live with the items they build.
#include <utility>

#include "definitions/flumo_def.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/internal/type_cache.h"

// A layout is made once per key from the merged properties and then shared, so every caller of the
// same key gets the same shared_ptr.
std::shared_ptr<const flumo_type_layout> flumo_def::get_type_layout(std::string key)
{
    auto& layouts = cache().layouts;
    if (const auto cached = layouts.find(key); cached != layouts.end())
        return cached->second;
    std::shared_ptr<const flumo_type_layout> made = flumo_type_layout::make(get_type_properties(key));
    return layouts.emplace(std::move(key), std::move(made)).first->second;
}

// A read that throws leaves nothing cached, so the next request builds the prototype again.
flumo_component& flumo_def::get_component_prototype(std::string key)
{
    auto& prototypes = cache().component_prototypes;
    if (const auto cached = prototypes.find(key); cached != prototypes.end())
        return cached->second;

    flumo_property_set properties = get_type_properties(key);
    std::string default_mask = get_default_mask(key);
    std::string convert2key = get_convert2key(key);
    if (is_hydraulic_sort(key)) {
        // counts.at throws if fewer than three specification counts come back; the first three go
        // to the component in order.
        const std::vector<int> counts = get_spec_counts(key);
        std::string name_prefix = get_phys_name_prefix(key);
        const int points = get_h_node_count(key);
        const bool controllable = is_controllable(key);
        std::vector<std::string> core_quants = get_glob_core_quants(key);
        std::string ctrl_input_type = get_ctrl_input_type(key);
        std::string type_name = get_phys_type_name(key);
        std::string comp_type = get_comp_type(key);
        // A physical prototype gets the sort's header values, the merged properties and this
        // definitions object.
        flumo_component prototype(key, std::move(name_prefix), flumo_type::physical, std::move(comp_type), counts.at(0),
                                  counts.at(1), counts.at(2), points, controllable, std::move(core_quants),
                                  std::move(properties), std::move(ctrl_input_type), std::move(type_name),
                                  std::move(default_mask), std::move(convert2key), this);
        return prototypes.emplace(key, std::move(prototype)).first->second;
    }
    // Anything else is taken as a control class; a key of another kind fails in the reads of its header.
    std::string name_prefix = get_ctrl_name_prefix(key);
    std::string type_name = get_ctrl_type_name(key);
    // SENSOR is the one control class given a connection point; every other class has none.
    const int points = key == "SENSOR" ? 1 : 0;
    // Control prototypes have no component type, specification counts, core quantities or control
    // input type.
    flumo_component prototype(key, std::move(name_prefix), flumo_type::control, "", 0, 0, 0, points, false, {},
                              std::move(properties), "", std::move(type_name), std::move(default_mask),
                              std::move(convert2key), this);
    return prototypes.emplace(key, std::move(prototype)).first->second;
}

flumo_node& flumo_def::get_node_prototype(std::string key)
{
    auto& prototypes = cache().node_prototypes;
    if (const auto cached = prototypes.find(key); cached != prototypes.end())
        return cached->second;
    // A node prototype takes no property set here; it gets the header values and this definitions
    // object.
    std::string default_mask = get_default_mask(key);
    std::string convert2key = get_convert2key(key);
    std::string type_name = get_node_type_name(key);
    std::string name_prefix = get_node_name_prefix(key);
    flumo_node prototype(key, flumo_type::node, std::move(name_prefix), std::move(type_name), std::move(default_mask),
                         std::move(convert2key), this);
    // The reference returned points to the stored prototype, not to the moved-from local.
    return prototypes.emplace(key, std::move(prototype)).first->second;
}
