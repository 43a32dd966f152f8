// Lists of the model's items, pipes, general properties and keywords, and the resolution of an item
// argument to the model's own item.
#include "model/flumo_model.h"

#include <set>

namespace {

// The model's own entry for the item, or null when the item is a copy or not (or no longer) in the map.
// An item the model marked when it entered it is known at once; any other is looked up by its key.
template <typename Map>
typename Map::mapped_type* own_item(const flumo_change_journal& journal, Map& map, const typename Map::mapped_type& item)
{
    if (item.is_held_by(journal))
        return const_cast<typename Map::mapped_type*>(&item); // the entry itself, which the map holds mutable
    const auto found = map.find(item.get_key_as_string());
    return found != map.end() && &found->second == &item ? &found->second : nullptr;
}

// Pointers to every item of the map, in the map's order.
template <typename Map>
std::vector<typename Map::mapped_type*> pointers_to(Map& map)
{
    std::vector<typename Map::mapped_type*> items;
    items.reserve(map.size());
    for (auto& [key, item] : map)
        items.push_back(&item);
    return items;
}

template <typename Item>
std::vector<std::string> complete_names(const std::vector<Item*>& items)
{
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const Item* item : items)
        names.push_back(item->get_complete_name_spec());
    return names;
}

} // namespace

flumo_component* flumo_model::own_component(const flumo_component& component)
{
    flumo_component* own = own_item(journal, phys_components, component);
    return own != nullptr ? own : own_item(journal, ctrl_components, component);
}

flumo_node* flumo_model::own_node(const flumo_node& node) { return own_item(journal, nodes, node); }

flumo_sig_line* flumo_model::own_sig_line(const flumo_sig_line& line) { return own_item(journal, sig_lines, line); }

std::vector<flumo_component*> flumo_model::get_all_components()
{
    std::vector<flumo_component*> components;
    components.reserve(phys_components.size() + ctrl_components.size());
    for (auto* map : {&phys_components, &ctrl_components})
        for (auto& [key, component] : *map)
            components.push_back(&component);
    return components;
}

std::vector<std::string> flumo_model::get_all_components_str() { return complete_names(get_all_components()); }

std::vector<flumo_node*> flumo_model::get_all_nodes() { return pointers_to(nodes); }

std::vector<std::string> flumo_model::get_all_nodes_str() { return complete_names(get_all_nodes()); }

std::vector<flumo_sig_line*> flumo_model::get_all_signal_lines() { return pointers_to(sig_lines); }

std::vector<std::string> flumo_model::get_all_signal_lines_str() { return complete_names(get_all_signal_lines()); }

std::vector<flumo_component*> flumo_model::get_all_pipes()
{
    std::vector<flumo_component*> pipes;
    for (auto& [key, component] : phys_components)
        if (component.is_pipe())
            pipes.push_back(&component);
    return pipes;
}

std::vector<flumo_property*> flumo_model::get_all_properties()
{
    std::vector<flumo_property*> properties;
    properties.reserve(global_variables.size() + modes_and_options.size());
    for (auto* map : {&global_variables, &modes_and_options})
        for (auto& [name, property] : *map)
            properties.push_back(&property);
    return properties;
}

std::vector<std::string> flumo_model::get_all_properties_string()
{
    std::vector<std::string> names;
    names.reserve(global_variables.size() + modes_and_options.size());
    for (const auto* map : {&global_variables, &modes_and_options})
        for (const auto& [name, property] : *map)
            names.push_back(name);
    return names;
}

std::vector<std::string> flumo_model::get_all_keywords()
{
    std::set<std::string> keywords;
    const auto collect = [&keywords](const auto& map) {
        for (const auto& [key, item] : map)
            for (std::string& keyword : item.get_keywords())
                keywords.insert(std::move(keyword));
    };
    collect(phys_components);
    collect(ctrl_components);
    collect(nodes);
    collect(sig_lines);
    return {keywords.begin(), keywords.end()};
}
