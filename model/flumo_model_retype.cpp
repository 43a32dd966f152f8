// Replacing a component or a node by one of another type at the same place, with its name, its input
// values and its connections carried over.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/edit_helpers.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"
#include "model/internal/sensor_quantity.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;
using flumo_edit_helpers::lines_at;
using flumo_sensor_quantity::is_sensor;
using flumo_sensor_quantity::measure_again;
using flumo_sensor_quantity::measure_with;

namespace {

// Refuses a line that a control channel of the replacement would not take, with the text that connecting
// it would give.
void check_channel(const std::vector<flumo_sig_line*>& lines, const std::string& channel_type)
{
    for (const flumo_sig_line* line : lines)
        if (line->get_signal_line_type() != channel_type)
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::cannot_connect_line_type),
                                                    line->get_signal_line_type(), channel_type));
}

// Carries the input values of the replaced item over to its replacement, property by property of the same
// description. Values only: the replacement keeps its own limits, choice lists, slots and table layout, so
// a value it cannot hold is refused with the text that setting it gives. A choice is carried by its text;
// a choice list that fills on connection (a sensor's quantities) comes along with its choice.
void copy_values(const flumo_item& from, flumo_item& to)
{
    if (from.has_action_table() && to.has_action_table())
        to.set_use_action_table(from.is_action_table_used());
    // The properties are reached through the item's map itself: the quantities of species beyond the
    // case's species count are not offered by name, yet they hold values of their own that come along.
    for (const auto& [description, source] : from) {
        const bool given = source.get_spec_status() || (source.has_table() && source.get_table().has_data());
        const auto found = to.find(description);
        if (!given || found == to.end())
            continue;
        flumo_property& target = found->second;
        if (target.get_property_spec_inp_fld() != source.get_property_spec_inp_fld())
            continue; // not the same kind of value
        if (source.get_property_spec_inp_fld() == layout::choice_field && !target.get_list().empty())
            target.set_scalar(source.get_scalar_str());
        else
            target.copy_data(source);
    }
}

// A sensor that measures the replaced item measures its replacement, and the quantity it has chosen must
// be one the replacement offers: the change is refused before anything moves otherwise.
void check_measurable(const flumo_component& sensor, const flumo_item& replacement,
                      const flumo_sensor_quantity::list_filler& fill)
{
    const std::string lost = flumo_sensor_quantity::lost_quantity(sensor, fill);
    if (!lost.empty())
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::quantity_not_offered),
                                                sensor.shown_name(), lost, replacement.get_type_name()));
}

// Where a sensor line at a point of the replaced component measures the replacement: the same hydraulic
// point, or the replacement itself for a line that measured the replaced component itself.
int measured_point(int point, int old_points, int new_points)
{
    return point > old_points ? new_points + 1 : point;
}

} // namespace

void flumo_model::check_component_retype(const flumo_component& old_comp, const flumo_component& new_comp)
{
    const bool both_physical =
        old_comp.get_item_type() == flumo_type::physical && new_comp.get_item_type() == flumo_type::physical;
    const bool both_control =
        old_comp.get_item_type() == flumo_type::control && new_comp.get_item_type() == flumo_type::control;
    if (!both_physical && !both_control)
        throw std::invalid_argument(std::string(msg::cannot_convert_kind));

    // The replacement takes the old name under its own prefix, which another item may hold already.
    const std::string final_name = new_comp.get_name_prefix() + " " + old_comp.get_name();
    if (final_name != old_comp.get_complete_name_spec() && final_name != new_comp.get_complete_name_spec() &&
        check_name(final_name, new_comp.get_key_as_string()))
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::component_name_exists), shown_with_nuls(old_comp.get_name())));

    if (both_physical) {
        const int old_points = old_comp.get_number_of_connnect_points();
        const int new_points = new_comp.get_number_of_connnect_points();
        for (int point = 1; point <= old_points && point <= new_points; ++point) {
            if (old_comp.is_node_connected(point)) {
                const flumo_node& node = old_comp.get_connected_node(point);
                if (new_comp.get_core_quants(point) != node.get_node_type())
                    throw std::invalid_argument(fmt::format(fmt::runtime(msg::points_not_same_type),
                                                            new_comp.shown_name(),
                                                            node.shown_name()));
            }
        }
        // Control lines move only to a controllable point that takes the same signal; they must fit it.
        const int old_control = old_points + 1;
        const std::string accepted = new_comp.get_ctrl_input_type();
        if (new_comp.is_controlable() && accepted == old_comp.get_ctrl_input_type())
            for (const flumo_sig_line* line : lines_at(old_comp, old_control, true))
                if (line->get_signal_line_type() != accepted && accepted != layout::any_signal)
                    throw std::invalid_argument(fmt::format(fmt::runtime(msg::cannot_connect_line_type),
                                                            line->get_signal_line_type(), accepted));
        // What measures a point or the component itself can only be a sensor line, and its sensor must
        // find its quantity at the replacement.
        for (int point = 1; point <= old_points + 1; ++point) {
            for (const flumo_sig_line* line : lines_at(old_comp, point, false)) {
                if (line->get_signal_line_type() != layout::sensor_signal)
                    throw std::invalid_argument(fmt::format(fmt::runtime(msg::only_sensor_at_point),
                                                            new_comp.shown_name(), point));
                if (point > new_points && point <= old_points)
                    continue; // the line goes with the point
                const int measured = measured_point(point, old_points, new_points);
                if (const flumo_component* sensor = line->get_input_component())
                    check_measurable(*sensor, new_comp,
                                     [&](flumo_component& trial) { trial.fill_sensor_list(new_comp, measured); });
            }
        }
        return;
    }

    const int inputs = std::min(old_comp.get_num_input_channels(), new_comp.get_num_input_channels());
    for (int channel = 1; channel <= inputs; ++channel)
        check_channel(lines_at(old_comp, channel, true), new_comp.get_input_channel_type(channel));
    const int outputs = std::min(old_comp.get_num_output_channels(), new_comp.get_num_output_channels());
    for (int channel = 1; channel <= outputs; ++channel)
        check_channel(lines_at(old_comp, channel, false), new_comp.get_output_channel_type(channel));
}

void flumo_model::move_physical_links(flumo_component& old_comp, flumo_component& new_comp)
{
    const int old_points = old_comp.get_number_of_connnect_points();
    const int new_points = new_comp.get_number_of_connnect_points();
    for (int point = 1; point <= old_points; ++point) {
        if (old_comp.is_node_connected(point)) {
            // A node at a point the new type lacks stays in the model without the component.
            flumo_node& node = old_comp.get_connected_node(point);
            node.disconnect(old_comp);
            old_comp.disconnect(point);
            if (point <= new_points) {
                new_comp.connect(node, point);
                node.connect(new_comp);
            }
        }
        if (point > new_points) {
            // A sensor cannot measure a point that no longer exists.
            delete_lines_at(old_comp, point, false);
            continue;
        }
        const std::vector<flumo_sig_line*> sensors = lines_at(old_comp, point, false);
        old_comp.disconnect(point, false);
        move_sensor_lines(sensors, new_comp, point);
    }

    // The control connection point, one above the hydraulic points.
    const int old_control = old_points + 1;
    const int new_control = new_points + 1;
    const std::vector<flumo_sig_line*> controls = lines_at(old_comp, old_control, true);
    if (new_comp.is_controlable() && new_comp.get_ctrl_input_type() == old_comp.get_ctrl_input_type()) {
        old_comp.disconnect(old_control, true);
        for (flumo_sig_line* line : controls) {
            line->connect_input(new_comp, new_control);
            new_comp.connect(*line, new_control, true);
            line->set_modified(true); // the case file keeps the line's ends with the line
        }
    } else {
        delete_lines_at(old_comp, old_control, true);
    }
    const std::vector<flumo_sig_line*> measuring = lines_at(old_comp, old_control, false);
    old_comp.disconnect(old_control, false);
    move_sensor_lines(measuring, new_comp, new_control);
}

void flumo_model::move_sensor_lines(const std::vector<flumo_sig_line*>& lines, flumo_component& new_comp, int point)
{
    for (flumo_sig_line* line : lines) {
        line->connect_output(new_comp, point);
        new_comp.connect(*line, point, false);
        line->set_modified(true); // the case file keeps the line's ends with the line
        if (flumo_component* sensor = line->get_input_component())
            measure_with(*sensor, [&](flumo_component& measuring) { measuring.fill_sensor_list(new_comp, point); });
    }
}

void flumo_model::move_control_links(flumo_component& old_comp, flumo_component& new_comp)
{
    // Lines at channels the new type lacks stay with the old component and go with it.
    for (const bool input_side : {true, false}) {
        const int channels = input_side
                                 ? std::min(old_comp.get_num_input_channels(), new_comp.get_num_input_channels())
                                 : std::min(old_comp.get_num_output_channels(), new_comp.get_num_output_channels());
        for (int channel = 1; channel <= channels; ++channel) {
            const std::vector<flumo_sig_line*> lines = lines_at(old_comp, channel, input_side);
            old_comp.disconnect(channel, input_side);
            for (flumo_sig_line* line : lines) {
                if (input_side)
                    line->connect_input(new_comp, channel);
                else
                    line->connect_output(new_comp, channel);
                new_comp.connect(*line, channel, input_side);
                line->set_modified(true); // the case file keeps the line's ends with the line
            }
        }
    }
    // A sensor that measures at a node keeps measuring there as a sensor of the new type.
    if (is_sensor(old_comp) && is_sensor(new_comp) && old_comp.is_node_connected(1)) {
        flumo_node& node = old_comp.get_connected_node(1);
        node.disconnect(old_comp);
        old_comp.disconnect(1);
        node.connect(new_comp);
        new_comp.connect(node, 1);
    }
    // A new sensor offers nothing until it measures, and the values carried over bring a list only with a
    // choice: its list is made from what it measures now, as reading the case makes it, and a choice it
    // carried keeps its quantity by name. One that measures nothing keeps what it carried, which is no list
    // and at most the choice of none, as the case reads it back.
    if (is_sensor(new_comp))
        measure_again(new_comp);
}

void flumo_model::change_comp_type(const std::string& complete_name, const std::string& type_name)
{
    flumo_component& old_comp = get_component(complete_name);
    refuse_padded_name(old_comp.get_name()); // the replacement takes it
    // A type of the other kind is refused before anything is added: adding a control component may switch
    // the case's modes.
    const std::string sort_key = definitions->find_class_sort_key(type_name);
    const bool to_physical = definitions->is_hydraulic_sort(sort_key);
    if (!definitions->is_obsolete(sort_key) && (to_physical || definitions->is_control_class(sort_key)) &&
        to_physical != (old_comp.get_item_type() == flumo_type::physical))
        throw std::invalid_argument(std::string(msg::cannot_convert_kind));
    // The modes as they stand, for a refusal to put back what adding the replacement switched.
    const auto modes = control_modes();
    flumo_component& new_comp = add_component(type_name, old_comp.get_position());
    // Everything that could refuse is tried before the first link moves; a refusal takes the new
    // component away again and leaves the old one (and the modes) as they were.
    try {
        check_component_retype(old_comp, new_comp);
        copy_values(old_comp, new_comp);
    } catch (...) {
        delete_component(new_comp);
        restore_control_modes(modes);
        throw;
    }

    if (new_comp.get_item_type() == flumo_type::physical)
        move_physical_links(old_comp, new_comp);
    else
        move_control_links(old_comp, new_comp);

    const std::string name = old_comp.get_name();
    delete_component(old_comp);
    give_name(new_comp, name);
    route_graph_stale = true;
}

void flumo_model::change_node_type(const std::string& complete_name, const std::string& type_name)
{
    flumo_node& old_node = get_node(complete_name);
    refuse_padded_name(old_node.get_name());
    flumo_node& new_node = add_node(type_name, old_node.get_position());
    try {
        const std::string final_name = new_node.get_name_prefix() + " " + old_node.get_name();
        if (final_name != old_node.get_complete_name_spec() && final_name != new_node.get_complete_name_spec() &&
            check_name(final_name, new_node.get_key_as_string()))
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::node_name_exists), shown_with_nuls(final_name)));
        for (const std::string& key : old_node.get_all_line_info())
            if (!diagram_lines.count(key))
                throw std::invalid_argument(fmt::format(fmt::runtime(msg::no_line_with_key), shown_with_nuls(key)));
        for (const flumo_component* component : old_node.get_connected_components())
            if (is_sensor(*component))
                check_measurable(*component, new_node,
                                 [&](flumo_component& trial) { trial.fill_sensor_list(new_node); });
        copy_values(old_node, new_node);
    } catch (...) {
        delete_node(new_node);
        throw;
    }

    // The components keep their points; the node type is not tested against them, so that a network can
    // be moved to another module node by node and component by component.
    for (flumo_component* component : old_node.get_connected_components()) {
        const int point = component->get_connect_point(old_node);
        component->disconnect(old_node);
        old_node.disconnect(*component);
        component->connect(new_node, point);
        new_node.connect(*component);
        if (is_sensor(*component))
            measure_with(*component, [&](flumo_component& sensor) { sensor.fill_sensor_list(new_node); });
    }
    // The drawn lines change owner, so deleting the old node leaves them in the model.
    for (const std::string& key : old_node.get_all_line_info()) {
        new_node.add_lines_info(key);
        old_node.remove_lines_info(key);
    }

    const std::string name = old_node.get_name();
    delete_node(old_node);
    give_name(new_node, name);
    rename_diagram_lines(new_node);
    route_graph_stale = true;
}
