// What the items floor keeps inside a definitions database: the property sets and prototypes it has built
// from the type definitions, by type key.
#pragma once

#include <string>
#include <unordered_map>

#include "definitions/flumo_def.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_property.h"
#include "items/flumo_type_layout.h"

// Filled by the first successful request for a key and kept, unchanged, while the definitions live. The
// maps hold their elements in place as they grow, so a reference to a prototype stays valid that long.
struct flumo_def::item_cache {
    std::unordered_map<std::string, flumo_property_set> his_specs;            // inputs of a physical sort
    std::unordered_map<std::string, flumo_property_set> output_specs;         // outputs of a physical sort
    std::unordered_map<std::string, flumo_property_set> phys_type_properties; // merged set of a physical sort
    std::unordered_map<std::string, flumo_property_set> node_type_properties; // merged set of a node class
    std::unordered_map<std::string, flumo_component> component_prototypes;    // by physical sort or control class
    std::unordered_map<std::string, flumo_node> node_prototypes;              // by node class
    std::unordered_map<std::string, std::shared_ptr<const flumo_type_layout>> layouts; // by any type key
};

inline flumo_def::item_cache& flumo_def::cache()
{
    if (!items)
        items = {new item_cache, [](item_cache* cache) { delete cache; }};
    return *items;
}
