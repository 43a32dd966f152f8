// Deleting components, nodes and signal lines: every link to the item is released on both sides, its
// drawn lines go with it, and its memory is parked in the model rather than freed.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "model/internal/edit_helpers.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"
#include "model/internal/sensor_quantity.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;
using flumo_edit_helpers::lines_at;
using flumo_edit_helpers::owned;
using flumo_edit_helpers::release_lines;

namespace {

// Takes the item out of a name index. An item renamed through its own setter is filed under its old name,
// while its new name may be another item's: the filing that points at the item is the one that goes, so
// the index never leads to a deleted item nor loses another.
template <typename Item>
void drop_from_index(flumo_name_index<Item>& index, const Item& item)
{
    if (!index.release(item.get_complete_name_spec(), &item))
        erase_if(index, [&](const auto& entry) { return entry.second == &item; });
}

} // namespace

void flumo_model::check_drawn_lines(const flumo_item& owner) const
{
    for (const std::string& line_key : owner.get_all_line_info())
        if (diagram_lines.count(line_key) == 0)
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::no_line_with_key), shown_with_nuls(line_key)));
}

void flumo_model::delete_drawn_lines(flumo_item& owner)
{
    for (const std::string& line_key : owner.get_all_line_info()) {
        owner.remove_lines_info(line_key);
        if (auto entry = diagram_lines.extract(line_key))
            parked_diagram_lines.push_back(std::move(entry));
    }
}

void flumo_model::release_node(flumo_component& component, const flumo_node& node)
{
    for (const auto& [point, linked] : component.get_node_links())
        if (linked == &node)
            component.disconnect(point);
}

void flumo_model::delete_lines_at(flumo_component& component, int point, bool input_side)
{
    const std::vector<flumo_sig_line*> lines = lines_at(component, point, input_side);
    if (lines.empty())
        return;
    component.disconnect(point, input_side);
    for (flumo_sig_line* line : lines)
        if (own_sig_line(*line) != nullptr)
            delete_sig_line(*line);
}

void flumo_model::delete_component(flumo_component& component)
{
    flumo_component* own = owned(own_component(component), component);
    // Every signal line at any point or channel goes: control lines and sensor lines would otherwise name
    // a component that no longer exists. The component lets go of each side's lines at once first, so that
    // one holding many is not searched and shifted once for each line.
    for (const bool input_side : {true, false}) {
        const std::vector<std::pair<int, flumo_sig_line*>> links = own->get_sig_line_links(input_side);
        release_lines(*own, links, input_side);
        for (const auto& [point, line] : links)
            if (own_sig_line(*line) != nullptr)
                delete_sig_line(*line);
    }
    // Every node is released, at whatever point it is registered (a sensor measures at its point 1).
    for (const auto& [point, node] : own->get_node_links()) {
        node->disconnect(*own);
        own->disconnect(point);
    }
    const bool physical = own->get_item_type() == flumo_type::physical;
    const std::string key = own->get_key_as_string();
    if (physical) {
        if (own->get_type_name() == layout::species_tank)
            --number_of_species;
        deleted_phys_keys.push_back(own->get_key());
        drop_from_index(phys_comp_names, *own);
        own->mark_unheld();
        parked_components.push_back(phys_components.extract(key));
        --num_phys_comps;
    } else {
        deleted_ctrl_keys.push_back(own->get_key());
        drop_from_index(ctrl_comp_names, *own);
        own->mark_unheld();
        parked_components.push_back(ctrl_components.extract(key));
        --num_ctrl_comps;
    }
    modified = true;
    route_graph_stale = true;
}

void flumo_model::delete_node(flumo_node& node)
{
    flumo_node* own = owned(own_node(node), node);
    check_drawn_lines(*own);
    const std::vector<flumo_component*> members = own->get_connected_components();
    for (flumo_component* component : members)
        release_node(*component, *own);
    own->disconnect(); // all members at once: one by one, each would be searched for and the rest shifted
    delete_drawn_lines(*own);
    deleted_node_keys.push_back(own->get_key());
    drop_from_index(node_names, *own);
    own->mark_unheld();
    parked_nodes.push_back(nodes.extract(own->get_key_as_string()));
    --num_nodes;
    modified = true;
    route_graph_stale = true;
    for (flumo_component* component : members)
        flumo_sensor_quantity::follow_measured(*component);
}

void flumo_model::delete_sig_line(flumo_sig_line& line)
{
    flumo_sig_line* own = owned(own_sig_line(line), line);
    // Each end drops this line only: other lines that fan in to or out of the same channel stay.
    const auto release = [own](flumo_component* component, bool input_side) {
        if (component == nullptr)
            return;
        for (const auto& [point, linked] : component->get_sig_line_links(input_side))
            if (linked == own) {
                component->disconnect(*own);
                return;
            }
    };
    release(own->get_input_component(), true);
    release(own->get_output_component(), false);
    delete_drawn_lines(*own);
    const std::string key = own->get_key_as_string();
    deleted_sig_line_keys.push_back(own->get_key());
    drop_from_index(sig_line_names, *own);
    own->mark_unheld();
    parked_sig_lines.push_back(sig_lines.extract(key));
    --num_sig_lines;
    modified = true;
    route_graph_stale = true;
    if (flumo_component* sensor = own->get_input_component())
        flumo_sensor_quantity::follow_measured(*sensor);
}
