// Adding components, nodes and signal lines to the model: by type, by type with a name, and as copies of
// another model's (or this model's) items.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"
#include "model/internal/sensor_quantity.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

// Every addition builds the item in a node of its map's kind, outside the map, and runs every check on it
// there; only then does the model take the node in (map, name index, journal, counts) without moving the
// item. A refusal before that drops the node, so it leaves the model as it was; only the key numbers it
// drew stay spent.

namespace {

// The modes that the first control component of a case switches, in this order, and their new values.
constexpr std::array<std::pair<std::string_view, float>, 4> switched_modes{{{layout::engineering_mode, 0.0f},
                                                                            {layout::transient_mode, 1.0f},
                                                                            {layout::control, 1.0f},
                                                                            {layout::cavitation, 1.0f}}};

bool is_obsolete_mask(const std::string& mask) { return mask.find(layout::obsolete_mask_letter) != std::string::npos; }

// The new item's input specifications count as given for the next save: they are written whole. A
// physical component keeps the choices its type's prototype holds (a new pump is running). A control
// component's or node's choice starts at its first entry, unless its list is still empty (a sensor's
// quantities are known only once it is connected): it stays unset until the list is filled.
void mark_new_inputs(flumo_item& item, flumo_property_types input_kind, bool first_choices)
{
    flumo_property_map& properties = item.property_slots();
    if (first_choices)
        properties.for_each_input([&](flumo_slot_ref property) {
            if (property.get_property_type() == input_kind &&
                property.get_property_spec_inp_fld() == layout::choice_field && property.has_choices())
                property.set_scalar(1.0f);
        });
    properties.set_inputs_modified(input_kind);
}

} // namespace

template <typename Map>
std::string flumo_model::draw_item_key(const Map& map, char letter)
{
    std::string key;
    long long number = key_counter;
    do {
        key = flumo_make_key(letter, ++number);
    } while (item_key_may_be_taken(key) && map.find(key) != map.end());
    key_counter = static_cast<int>(number); // flumo_make_key refused every number above 9999999
    return key;
}

std::string flumo_model::default_item_name(const std::string& name_prefix, const std::string& key)
{
    const std::string letter = name_prefix.substr(0, 1);
    long long number = key_counter;
    std::string name = letter + std::to_string(number);
    const auto taken = [&](const std::string& complete) {
        return indexed_name_may_be_taken(complete) && check_name(complete, key);
    };
    while (taken(name_prefix + " " + name))
        name = letter + std::to_string(++number);
    return name;
}

flumo_model::placed_item<flumo_model::component_map>
flumo_model::build_component(const std::string& type_name, std::vector<float> position)
{
    const std::string sort_key = definitions->find_class_sort_key(type_name);
    if (definitions->is_hydraulic_sort(sort_key)) {
        // The prototype is kept by the definitions: its mask and prefix cost no reading of the file.
        const flumo_component& prototype = definitions->get_component_prototype(sort_key);
        if (is_obsolete_mask(prototype.get_default_mask()))
            throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::obsolete_type));
        const std::string key = draw_item_key(phys_components, layout::physical_letter);
        const int number = key_counter;
        if (type_name == layout::species_tank && number_of_species >= max_species)
            throw std::runtime_error(std::string(msg::too_many_species) + std::to_string(max_species));
        auto placed = placed_item<component_map>::make(phys_components, key, prototype);
        flumo_component& component = placed.item();
        component.set_comp_key(number);
        component.set_name(default_item_name(component.get_name_prefix(), key));
        // Its slot in the name index is fetched while the component is made ready; filing it waits less.
        fetch_name_slot(component);
        // The case file gives a physical component its sort key as class name, and the component reads it
        // back as such: it shows that from the start.
        component.set_class_name(sort_key);
        component.set_new(true);
        component.set_modified(true);
        component.set_position(std::move(position));
        component.set_unit_factors(unit_factors, unit_table, current_units);
        mark_new_inputs(component, flumo_property_types::his, false);
        // Governing-property links point into the component's own properties, which stay where they are.
        component.set_related_property_pointers();
        return placed;
    }
    if (definitions->is_control_class(sort_key)) {
        if (definitions->is_obsolete(sort_key))
            throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::obsolete_type));
        const std::string key = draw_item_key(ctrl_components, layout::control_letter);
        const int number = key_counter;
        // Made from its type's prototype, as reading the case makes it, so that it answers what it answers
        // after a save and an opening (no physical type, the connection point of a sensor only); the class
        // name is the definitions' one, which reading gives it too.
        auto placed = placed_item<component_map>::make(ctrl_components, key,
                                                       definitions->get_component_prototype(sort_key));
        flumo_component& component = placed.item();
        component.set_comp_key(number);
        component.set_name(default_item_name(component.get_name_prefix(), key));
        component.set_class_name(definitions->get_ctrl_class_name(sort_key));
        component.set_new(true);
        component.set_modified(true);
        component.set_position(std::move(position));
        component.set_max_input_channels(definitions->get_chanl_in_maxsign(sort_key));
        component.set_input_channel_type(definitions->get_chanl_in_types(sort_key));
        component.set_output_channel_type(definitions->get_chanl_out_types(sort_key));
        component.set_unit_factors(unit_factors, unit_table, current_units);
        mark_new_inputs(component, flumo_property_types::cis, true);
        component.set_related_property_pointers();
        return placed;
    }
    if (definitions->is_obsolete(sort_key))
        throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::obsolete_type));
    throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::not_a_component));
}

std::array<flumo_model::mode_state, 4> flumo_model::control_modes()
{
    std::array<mode_state, 4> modes;
    for (std::size_t i = 0; i < switched_modes.size(); ++i) {
        const flumo_property& mode = get_property(std::string(switched_modes[i].first));
        modes[i].given = mode.get_spec_status();
        modes[i].value = modes[i].given ? mode.get_scalar_float() : 0.0f;
        modes[i].modified = mode.is_modified();
    }
    return modes;
}

void flumo_model::restore_control_modes(const std::array<mode_state, 4>& modes)
{
    for (std::size_t i = 0; i < switched_modes.size(); ++i) {
        flumo_property& mode = get_property(std::string(switched_modes[i].first));
        if (modes[i].given)
            mode.set_scalar(modes[i].value);
        else
            mode.set_spec_status(false);
        mode.set_modified(modes[i].modified);
    }
}

flumo_component& flumo_model::insert_component(placed_item<component_map>& placed)
{
    const bool physical = placed.item().get_item_type() == flumo_type::physical;
    // The first control component switches the case to controlled transient runs.
    if (!physical && get_property(std::string(layout::control)).get_scalar_float() == 0.0f)
        for (const auto& [name, value] : switched_modes)
            get_property(std::string(name)).set_scalar(value);
    auto& [key, component] = placed.keep();
    hold_item(component, key);
    index_name(component);
    if (physical) {
        ++num_phys_comps;
        if (component.get_type_name() == layout::species_tank)
            ++number_of_species;
        component.set_number_of_species(&number_of_species);
    } else {
        ++num_ctrl_comps;
    }
    route_graph_stale = true;
    return component;
}

flumo_component& flumo_model::add_component(std::string type_name, std::vector<float> position)
{
    placed_item<component_map> placed = build_component(type_name, std::move(position));
    return insert_component(placed);
}

void flumo_model::give_requested_name(flumo_item& item, const std::string& key, const std::string& name)
{
    if (item.get_name() == name)
        return;
    if (check_name(item.get_name_prefix() + " " + name, key))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::name_taken), shown_with_nuls(name)));
    item.set_name(name);
}

flumo_component& flumo_model::add_component(std::string type_name, std::vector<float> position, std::string name)
{
    refuse_padded_name(name);
    placed_item<component_map> placed = build_component(type_name, std::move(position));
    give_requested_name(placed.item(), placed.key(), name);
    return insert_component(placed);
}

std::string flumo_model::copy_name(const flumo_item& source, const flumo_item& copy, const std::string& key)
{
    const std::string wanted = source.get_complete_name_spec();
    if (copy.get_complete_name_spec() == wanted || !check_name(wanted, key))
        return source.get_name();
    std::string base = source.get_name();
    if (base.size() > layout::copy_name_base_length)
        base.resize(layout::copy_name_base_length);
    const std::string prefix = source.get_name_prefix() + " ";
    for (long long suffix = 0;; ++suffix) {
        std::string candidate = base + "_" + std::to_string(suffix);
        if (!check_name(prefix + candidate, key))
            return candidate;
    }
}

flumo_model::placed_item<flumo_model::component_map>
flumo_model::build_component_copy(const flumo_component& source, std::vector<float> position)
{
    if (source.get_item_type() != flumo_type::physical && source.get_item_type() != flumo_type::control)
        throw std::runtime_error(std::string(msg::unknown_component_type));
    refuse_padded_name(source.get_name()); // the copy's name begins as the source's
    placed_item<component_map> placed = build_component(source.get_type_name(), std::move(position));
    flumo_component& component = placed.item();
    // The copy keeps the source's key when this model does not use it yet, so that copying a case into an
    // empty one keeps its keys.
    const auto& same_kind = component.get_item_type() == flumo_type::physical ? phys_components : ctrl_components;
    std::string source_key = source.get_key_as_string();
    if (source.get_item_type() == component.get_item_type() && same_kind.count(source_key) == 0) {
        placed.change_key(std::move(source_key));
        component.set_comp_key(source.get_key());
    }
    const std::string name = copy_name(source, component, placed.key());
    component.copy_input(source);
    // A copied sensor measures nothing yet: the list and choice of what its source measures would be a
    // choice that the case, read again, could not hold.
    flumo_sensor_quantity::follow_measured(component);
    component.add_held_keywords(source.get_keywords());
    component.set_name(name);
    return placed;
}

flumo_component& flumo_model::add_component(flumo_component* source, std::vector<float> position)
{
    if (source == nullptr)
        throw std::runtime_error(std::string(msg::unknown_component_type));
    placed_item<component_map> placed = build_component_copy(*source, std::move(position));
    return insert_component(placed);
}

flumo_model::placed_item<flumo_model::node_map> flumo_model::build_node(const std::string& type_name,
                                                                        std::vector<float> position)
{
    const std::string sort_key = definitions->find_class_sort_key(type_name);
    if (!definitions->is_node_class(sort_key)) {
        if (definitions->is_obsolete(sort_key))
            throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::obsolete_type));
        throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::not_a_node));
    }
    const flumo_node& prototype = definitions->get_node_prototype(sort_key);
    if (is_obsolete_mask(prototype.get_default_mask()))
        throw std::invalid_argument(shown_with_nuls(type_name) + std::string(msg::obsolete_type));
    const std::string key = draw_item_key(nodes, layout::node_letter);
    auto placed = placed_item<node_map>::make(nodes, key, prototype);
    flumo_node& node = placed.item();
    node.set_comp_key(key_counter);
    node.set_name(default_item_name(node.get_name_prefix(), key));
    fetch_name_slot(node); // as for components
    node.set_new(true);
    node.set_modified(true);
    node.set_position(std::move(position));
    // Unit factors as for components: a node's values are read and given in the case's units at once.
    node.set_unit_factors(unit_factors, unit_table, current_units);
    mark_new_inputs(node, flumo_property_types::nis, true);
    return placed;
}

flumo_node& flumo_model::insert_node(placed_item<node_map>& placed)
{
    auto& [key, node] = placed.keep();
    hold_item(node, key);
    index_name(node);
    ++num_nodes;
    route_graph_stale = true;
    return node;
}

flumo_node& flumo_model::add_node(std::string type_name, std::vector<float> position)
{
    placed_item<node_map> placed = build_node(type_name, std::move(position));
    return insert_node(placed);
}

flumo_node& flumo_model::add_node(std::string type_name, std::vector<float> position, std::string name)
{
    refuse_padded_name(name);
    placed_item<node_map> placed = build_node(type_name, std::move(position));
    give_requested_name(placed.item(), placed.key(), name);
    return insert_node(placed);
}

flumo_node& flumo_model::add_node(flumo_node* source, std::vector<float> position)
{
    if (source == nullptr)
        throw std::invalid_argument(std::string(msg::no_source_node));
    refuse_padded_name(source->get_name());
    placed_item<node_map> placed = build_node(source->get_type_name(), std::move(position));
    flumo_node& node = placed.item();
    std::string source_key = source->get_key_as_string();
    if (nodes.count(source_key) == 0) {
        placed.change_key(std::move(source_key));
        node.set_comp_key(source->get_key());
    }
    node.add_held_keywords(source->get_keywords());
    node.set_name(copy_name(*source, node, placed.key()));
    node.copy_input(*source);
    return insert_node(placed);
}

flumo_sig_line& flumo_model::add_sigline(std::string type, std::vector<float> position)
{
    const std::string key = get_unique_map_key(sig_lines, layout::signal_line_letter, key_counter);
    flumo_sig_line line(key_counter, default_item_name(std::string(layout::signal_line_prefix), key));
    line.set_signal_line_type(std::move(type));
    line.set_new(true);
    line.set_modified(true);
    line.set_position(std::move(position));
    flumo_sig_line& inserted = sig_lines.emplace(key, std::move(line)).first->second;
    hold_sig_line(inserted, key);
    index_name(inserted);
    ++num_sig_lines;
    route_graph_stale = true;
    return inserted;
}
