// Replacing the components and nodes of obsolete types by items of their successor types, with the old
// item's key, name, values, texts, links and drawn lines, so that the rest of the case sees the same item
// under a current type.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"
#include "model/internal/sensor_quantity.h"
#include "storage/internal/shared_columns.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace layout = flumo_model_layout;

namespace {

// A type is obsolete when its mask holds the obsolete letter anywhere: such a type cannot be added to a
// case, so neither could a copy of an item of it. An empty mask is no type's.
bool is_obsolete(const flumo_item& item)
{
    return item.get_default_mask().find(layout::obsolete_mask_letter) != std::string::npos;
}

// A signal line of the converted component, as it is made again: its other end and what it carries.
struct kept_line {
    int point = 0;                       // point or channel of the converted component
    bool input_side = false;             // the line arrives at the converted component
    flumo_component* other = nullptr;    // the component at the other end; non-owning
    int other_point = 0;                 // its point or channel
    std::string name;
    std::string comment;
    std::vector<std::string> keywords;
    bool disused = false;
    std::vector<std::string> drawn_lines; // keys of the line's drawn lines, which stay in the model
    // A sensor at the other end as it was before its line went: a sensor that measures nothing forgets its
    // quantity, which it takes again from this once it measures the new component.
    std::optional<flumo_component> sensor;
};

// The values of the old component that the new one has under the same description. Tables go column by
// column, for the columns both have; a choice goes by its text, so that it names the same item in another
// list, or with its list when the new list is still empty (a sensor's quantities, filled when it is
// connected); a value the old component does not give is not carried.
void carry_values(const flumo_component& from, flumo_component& to)
{
    for (auto& [description, target] : to) {
        if (!from.contains_property(description))
            continue;
        const flumo_property& source = from.get_const_property(description);
        if (target.has_table()) {
            flumo_storage::copy_shared_columns(source.get_table(), target.get_table());
        } else if (!source.get_spec_status()) {
            continue;
        } else if (target.get_property_spec_inp_fld() == layout::choice_field) {
            if (target.get_list().empty())
                target.copy_data(source);
            else
                target.set_scalar(source.get_scalar_str());
        } else if (target.has_scalar()) {
            target.set_scalar(source.get_scalar_float());
        }
    }
}

// The old component's texts and flags. Who changed it last, when, and its flip are the new component's
// own: it was changed now.
void carry_texts(const flumo_component& from, flumo_component& to)
{
    to.set_angle(from.get_angle());
    to.set_comment(from.get_comment());
    to.add_held_keywords(from.get_keywords());
    to.set_sequence_number(from.get_sequence_number());
    if (to.get_item_type() == flumo_type::physical)
        to.set_model_name(from.get_model_name());
    if (to.is_pipe())
        to.set_material_name(from.get_material_name());
    to.set_ref_id(from.get_ref_id());
    to.set_disused(from.is_disused());
    if (to.has_action_table())
        to.set_use_action_table(from.has_action_table() && from.is_action_table_used());
}

// Files the item of the map under the key number the item it replaces left free. Returns the new key.
template <typename Map>
std::string take_key(Map& map, typename Map::mapped_type& item, int key)
{
    auto entry = map.extract(item.get_key_as_string());
    item.set_comp_key(key);
    entry.key() = item.get_key_as_string();
    std::string taken = entry.key();
    map.insert(std::move(entry));
    return taken;
}

} // namespace

void flumo_model::upgrade_components()
{
    // The lists are taken once: the replacements are not visited again.
    for (const std::string& name : get_all_components_str())
        if (is_obsolete(get_component(name)))
            convert_obsolete_component(name);
    for (const std::string& name : get_all_nodes_str())
        if (is_obsolete(get_node(name)))
            convert_obsolete_node(name);
}

void flumo_model::convert_obsolete_component(const std::string& complete_name)
{
    flumo_component& old = get_component(complete_name);
    const bool physical = old.get_item_type() == flumo_type::physical;
    // The successor is a type of the old one's own kind.
    const std::string successor = physical ? definitions->get_phys_type_name(old.get_convert2component())
                                           : definitions->get_ctrl_type_name(old.get_convert2component());
    flumo_component& fresh = add_component(successor, old.get_position());
    carry_values(old, fresh);
    carry_texts(old, fresh);

    // Every link of the old component, at every point and channel, is noted; its signal lines go, their
    // drawn lines stay for the lines that replace them.
    const int old_points = old.get_number_of_connnect_points();
    const std::vector<std::pair<int, flumo_node*>> node_links = old.get_node_links();
    std::vector<kept_line> lines;
    for (const bool input_side : {false, true}) {
        for (const auto& [point, line] : old.get_sig_line_links(input_side)) {
            if (own_sig_line(*line) == nullptr)
                continue;
            kept_line kept;
            kept.point = point;
            kept.input_side = input_side;
            kept.other = input_side ? line->get_output_component() : line->get_input_component();
            kept.other_point = input_side ? line->get_output_connection_point() : line->get_input_connection_point();
            kept.name = line->get_name();
            kept.comment = line->get_comment();
            kept.keywords = line->get_keywords();
            kept.disused = line->is_disused();
            kept.drawn_lines = line->get_all_line_info();
            if (kept.other != nullptr && flumo_sensor_quantity::is_sensor(*kept.other))
                kept.sensor.emplace(*kept.other);
            for (const std::string& key : kept.drawn_lines)
                line->remove_lines_info(key);
            delete_sig_line(*line);
            if (kept.other != nullptr)
                lines.push_back(std::move(kept));
        }
    }

    // The new component takes the old one's identity.
    const std::string name = old.get_name();
    const int key = old.get_key();
    delete_component(old);
    const std::string final_name = fresh.get_name_prefix() + " " + name;
    if (check_name(final_name, fresh.get_key_as_string()))
        throw std::invalid_argument(
            fmt::format(fmt::runtime(flumo_model_messages::component_name_exists), shown_with_nuls(name)));
    give_name(fresh, name);
    // The old component left its key free.
    hold_item(fresh, take_key(physical ? phys_components : ctrl_components, fresh, key));

    // The links again. A hydraulic point keeps its number where the new type has it; a point the new type
    // lacks loses its links (its node stays in the model). The control connection point of a physical
    // component is the new type's; the channels of a control component keep their numbers.
    const int new_points = fresh.get_number_of_connnect_points();
    const auto new_point = [&](int point) {
        if (!physical)
            return point;
        if (point == old_points + 1)
            return new_points + 1;
        return point <= new_points ? point : 0;
    };
    const auto remake = [&](const kept_line& kept, int point) {
        flumo_item& made = kept.input_side ? connect(*kept.other, kept.other_point, fresh, point)
                                           : connect(fresh, point, *kept.other, kept.other_point);
        if (made.get_item_type() != flumo_type::signal_line)
            return; // a line always has a control component at one end; two physical ones meet at a node
        auto& line = static_cast<flumo_sig_line&>(made);
        line.set_disused(kept.disused);
        line.add_held_keywords(kept.keywords);
        give_name(line, kept.name);
        line.set_comment(kept.comment);
        for (const std::string& drawn : kept.drawn_lines)
            line.add_lines_info(drawn);
        rename_diagram_lines(line);
        if (kept.sensor)
            flumo_sensor_quantity::choose_as(*kept.other, *kept.sensor);
    };
    int last_point = old_points + 1;
    for (const auto& [point, node] : node_links)
        last_point = std::max(last_point, point);
    for (const kept_line& kept : lines)
        last_point = std::max(last_point, kept.point);
    // The nodes and outgoing lines first, point by point, then the arriving lines.
    for (const bool input_side : {false, true}) {
        for (int point = 1; point <= last_point; ++point) {
            const int target = new_point(point);
            if (target == 0)
                continue;
            if (!input_side)
                for (const auto& [linked_point, node] : node_links)
                    if (linked_point == point)
                        connect(fresh, target, *node);
            for (const kept_line& kept : lines)
                if (kept.input_side == input_side && kept.point == point)
                    remake(kept, target);
        }
    }
    route_graph_stale = true;
}

void flumo_model::convert_obsolete_node(const std::string& complete_name)
{
    flumo_node& old = get_node(complete_name);
    const std::string successor = definitions->get_node_type_name(old.get_convert2component());
    const std::string prefix = definitions->get_node_name_prefix(old.get_convert2component());
    // What the change of type leaves behind, noted before the old node goes.
    const std::string name = old.get_name();
    const int key = old.get_key();
    const std::string comment = old.get_comment();
    const std::vector<std::string> keywords = old.get_keywords();
    const int sequence = old.get_sequence_number();
    const std::string reference = old.get_ref_id();
    const bool disused = old.is_disused();

    // The change of type carries the values, the components at their points, the sensors and the drawn
    // lines over to a node of the successor type under the old name.
    change_node_type(complete_name, successor);
    flumo_node& fresh = get_node(prefix + " " + name);
    fresh.set_comment(comment);
    fresh.add_held_keywords(keywords);
    fresh.set_sequence_number(sequence);
    fresh.set_ref_id(reference);
    fresh.set_disused(disused);
    // And the old key, which the old node left free.
    hold_item(fresh, take_key(nodes, fresh, key));
}
