// The network node: joins the hydraulic connection points of physical components and carries sensors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "items/flumo_inline_list.h"
#include "items/flumo_item.h"
#include "items/flumo_object_tag.h"

class flumo_component;
class flumo_def;

// A node owns its properties (copied from its class's property prototypes) and keeps non-owning pointers
// to the components connected to it. The definitions are used only while the node is built.
class flumo_node : public flumo_item {
public:
    static const std::string _object_name; // "FlumoNode Object"

    // Kind node; properties, core quantity and node type from the definitions of class_sort_key.
    flumo_node(int key, std::string class_name, std::string class_sort_key, std::string name_prefix,
               std::string name, std::string type_name, flumo_def* def);
    // For the node prototypes of the definitions: no key (-999), no name and no class name.
    flumo_node(std::string class_sort_key, flumo_type kind, std::string name_prefix, std::string type_name,
               std::string default_mask, std::string convert2component, flumo_def* def);
    // A node of no type: key 0, every text "empty", no properties, no core quantity.
    flumo_node();
    flumo_node(const flumo_node& other) = default;
    flumo_node(flumo_node&& other) noexcept = default;
    flumo_node& operator=(const flumo_node& other) = default;
    flumo_node& operator=(flumo_node&& other) noexcept = default;
    ~flumo_node() override;

    // The node's core quantity; a node of no type has none and is refused with std::runtime_error.
    std::string get_core_quants() const;
    std::string get_node_type() const { return type->node_type; }

    // Connections (the component side registers itself separately).
    void connect(flumo_component& component);
    void disconnect(flumo_component& component);
    void disconnect();
    std::vector<flumo_component*> get_connected_components() const { return {components.begin(), components.end()}; }
    bool is_connected() const;

    virtual std::uint64_t flm_get_hash() const { return flumo_object_tag("FlumoNode Object"); }

private:
    void fill_from_definitions(flumo_def* def);

    // Connected components, each once, in connection order; non-owning. A node of a network mostly joins a
    // few pipes: four stand in the node itself.
    flumo_inline_list<flumo_component*, 4> components;
};
