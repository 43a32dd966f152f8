// Finding items and general properties by name, key and keyword, the types a case can be given, and the
// two checks made before a simulation: connectivity and missing input.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

namespace {

// Pointers to every item of the map that carries the keyword, in the map's order.
template <typename Map>
void collect_with_keyword(Map& map, const std::string& keyword, std::vector<typename Map::mapped_type*>& result)
{
    // Appends without clearing, so callers can gather several maps into one list in call order.
    for (auto& [key, item] : map)
        if (item.has_keyword(keyword))
            result.push_back(&item);
}

// Gives the complete names of the matching items, in the map's order.
template <typename Map>
std::vector<std::string> names_with_keyword(const Map& map, const std::string& keyword)
{
    std::vector<std::string> names;
    for (const auto& [key, item] : map)
        if (item.has_keyword(keyword))
            names.push_back(item.get_complete_name_spec());
    return names;
}

} // namespace

// Tries the physical index, then the control index, and only on a miss scans both maps by each
// component's current complete name; when neither finds it, invalid_argument is thrown.
flumo_component& flumo_model::get_component(const std::string& complete_name)
{
    for (const auto* index : {&phys_comp_names, &ctrl_comp_names})
        if (const auto indexed = index->find(complete_name); indexed != index->end())
            return *indexed->second;
    // A component renamed through its own setter is filed under its old name.
    for (auto* map : {&phys_components, &ctrl_components})
        for (auto& [key, component] : *map)
            if (component.get_complete_name_spec() == complete_name)
                return component;
    throw std::invalid_argument(shown_with_nuls(complete_name) + std::string(msg::item_not_in_model));
}

// Looks only in the node index, with no scan of the map, and throws invalid_argument on a miss.
flumo_node& flumo_model::get_node(const std::string& complete_name)
{
    const auto indexed = node_names.find(complete_name);
    if (indexed == node_names.end())
        throw std::invalid_argument(shown_with_nuls(complete_name) + std::string(msg::item_not_in_model));
    return *indexed->second;
}

// Tries the index first, then scans every line's current complete name; it returns nullptr when
// neither finds it, which get_signal_line turns into invalid_argument.
flumo_sig_line* flumo_model::find_sig_line(const std::string& complete_name)
{
    if (const auto indexed = sig_line_names.find(complete_name); indexed != sig_line_names.end())
        return indexed->second;
    for (auto& [key, line] : sig_lines)
        if (line.get_complete_name_spec() == complete_name)
            return &line;
    return nullptr;
}

flumo_sig_line& flumo_model::get_signal_line(const std::string& complete_name)
{
    flumo_sig_line* line = find_sig_line(complete_name);
    if (line == nullptr)
        throw std::invalid_argument(shown_with_nuls(complete_name) + std::string(msg::signal_line_not_found));
    return *line;
}

// Global variables are searched before modes and options, so a name present in both yields the
// global variable; a miss throws invalid_argument.
flumo_property& flumo_model::get_property(std::string name)
{
    for (auto* map : {&global_variables, &modes_and_options}) {
        const auto found = map->find(name);
        if (found != map->end())
            return found->second;
    }
    throw std::invalid_argument(shown_with_nuls(name) + std::string(msg::property_not_in_model));
}

// Either map can answer, and a miss throws no exception.
bool flumo_model::has_property(const std::string& name) const
{
    return global_variables.count(name) || modes_and_options.count(name);
}

// Throws invalid_argument with the key in the message when no diagram line has it.
flumo_diagram_lines& flumo_model::get_diagram_line(const std::string& key)
{
    const auto found = diagram_lines.find(key);
    if (found == diagram_lines.end())
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::no_line_with_key), shown_with_nuls(key)));
    return found->second;
}

// Copies every text box, in the map's order.
std::vector<diagram_text> flumo_model::get_all_text_boxes() const
{
    std::vector<diagram_text> boxes;
    boxes.reserve(text_boxes.size());
    for (const auto& [key, box] : text_boxes)
        boxes.push_back(box);
    return boxes;
}

// Physical components come first, then control components, each group in its map's order.
std::vector<flumo_component*> flumo_model::get_components_with_keyword(std::string keyword)
{
    std::vector<flumo_component*> components;
    collect_with_keyword(phys_components, keyword, components);
    collect_with_keyword(ctrl_components, keyword, components);
    return components;
}

std::vector<std::string> flumo_model::get_components_name_with_keyword(std::string keyword)
{
    // Physical components only, unlike get_components_with_keyword; scripts rely on both as they are.
    return names_with_keyword(phys_components, keyword);
}

std::vector<flumo_node*> flumo_model::get_nodes_with_keyword(std::string keyword)
{
    std::vector<flumo_node*> result;
    collect_with_keyword(nodes, keyword, result);
    return result;
}

std::vector<std::string> flumo_model::get_node_names_with_keyword(std::string keyword)
{
    return names_with_keyword(nodes, keyword);
}

std::vector<flumo_sig_line*> flumo_model::get_signal_lines_with_keyword(std::string keyword)
{
    std::vector<flumo_sig_line*> result;
    collect_with_keyword(sig_lines, keyword, result);
    return result;
}

std::vector<std::string> flumo_model::get_signal_line_names_with_keyword(std::string keyword)
{
    return names_with_keyword(sig_lines, keyword);
}

// The list comes straight from the definitions, not from the types used in the model.
std::vector<std::string> flumo_model::get_possible_phys_comp_type()
{
    return definitions->list_phys_comp_types();
}

std::vector<std::string> flumo_model::get_possible_ctrl_comp_type()
{
    return definitions->list_ctrl_comp_types();
}

std::vector<std::string> flumo_model::get_possible_node_type()
{
    return definitions->list_node_types();
}

// A point with no core quantity gets the signal line type. Otherwise the first entry of node_types
// whose definition's node type equals the core quantity is chosen, so that list's order settles
// ties, and an empty string means none matched.
std::string flumo_model::get_default_node_type(const flumo_component& component, int point)
{
    const std::string core_quantity = component.get_core_quants(point);
    if (core_quantity.empty())
        return std::string(layout::signal_line_type);
    for (const std::string& type_name : node_types)
        if (definitions->get_node_type(definitions->find_class_sort_key(type_name)) == core_quantity)
            return type_name;
    return "";
}

// Maps each component lacking valid connections to its unconnected points and each unconnected
// node to {0}; an empty map means no problems. Because emplace keeps the first entry, only one of
// two items sharing a complete name is reported.
std::unordered_map<std::string, std::vector<int>> flumo_model::validate_connectivity()
{
    std::unordered_map<std::string, std::vector<int>> problems;
    for (auto* map : {&phys_components, &ctrl_components})
        for (auto& [key, component] : *map)
            if (!component.has_valid_connections())
                problems.emplace(component.get_complete_name_spec(), component.get_unconnected_connection_points());
    for (auto& [key, node] : nodes)
        if (!node.is_connected())
            problems.emplace(node.get_complete_name_spec(), std::vector<int>{0});
    return problems;
}

// Disused items are skipped and the rest are checked against the current view mask. Only items
// with missing inputs are entered, and a repeated complete name keeps its first entry. Signal
// lines are not checked.
std::unordered_map<std::string, std::vector<std::string>> flumo_model::validate_model_input()
{
    std::unordered_map<std::string, std::vector<std::string>> missing;
    const auto check = [&](const flumo_item& item) {
        if (item.is_disused())
            return;
        std::vector<std::string> inputs = item.validate_input(get_view_mask());
        if (!inputs.empty())
            missing.emplace(item.get_complete_name_spec(), std::move(inputs));
    };
    for (auto* map : {&phys_components, &ctrl_components})
        for (auto& [key, component] : *map)
            check(component);
    for (auto& [key, node] : nodes)
        check(node);
    return missing;
}
