// Joining the items of one model through nodes and signal lines, and separating them again.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "model/internal/edit_helpers.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"
#include "model/internal/sensor_quantity.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;
using flumo_edit_helpers::lines_at;
using flumo_edit_helpers::midpoint;
using flumo_edit_helpers::owned;
using flumo_sensor_quantity::is_sensor;
using flumo_sensor_quantity::measure_with;

namespace {

// The component when it is of the kind, else null.
flumo_component* of_kind(flumo_component* component, flumo_type kind)
{
    return component != nullptr && component->get_item_type() == kind ? component : nullptr;
}

// A hydraulic point of a physical component is one of 1 to its number of points; with with_self, one more:
// the number that stands for the component itself (where a sensor measures the component's own outputs).
void check_hydraulic_point(const flumo_component& component, int point, bool with_self = false)
{
    const int last = component.get_number_of_connnect_points() + (with_self ? 1 : 0);
    if (point < 1 || point > last)
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::no_such_connection_point), component.shown_name(), point));
}

// A component joins a node at one point only: at two it would short-circuit itself, and releasing one
// point would leave the node without the component while the other point still holds the node.
void check_not_joined(const flumo_component& component, const flumo_node& node)
{
    for (const flumo_node* held : component.get_connected_nodes())
        if (held == &node)
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::node_already_on_component),
                                                    node.shown_name(), component.shown_name()));
}

} // namespace

flumo_item& flumo_model::connect(flumo_component& comp1, int con_point1, flumo_component& comp2, int con_point2)
{
    flumo_component* first = owned(own_component(comp1), comp1);
    flumo_component* second = owned(own_component(comp2), comp2);
    if (first == second)
        throw std::invalid_argument(std::string(msg::attach_to_itself));

    const bool first_physical = first->get_item_type() == flumo_type::physical;
    const bool second_physical = second->get_item_type() == flumo_type::physical;
    if (first_physical && second_physical)
        return connect_phys_comps(*first, con_point1, *second, con_point2);
    if (!first_physical && !second_physical)
        return connect_ctrl_comps(*first, con_point1, *second, con_point2);
    if (!first_physical)
        return connect_ctrl2phys_comps(*first, con_point1, *second, con_point2);
    if (is_sensor(*second))
        return connect_sensor(*first, con_point1, *second, con_point2);
    throw std::invalid_argument(std::string(msg::invalid_components));
}

flumo_sig_line& flumo_model::add_linked_sig_line(const std::string& type, flumo_component& from, int output_point,
                                                flumo_component& to, int input_point)
{
    // Both sides of every link, in the fixed order: the output component, the input component, then the
    // line's two ends. The callers have checked what the line's own ends would refuse.
    flumo_sig_line& line = add_sigline(type, midpoint(from, to));
    from.connect(line, output_point, false);
    to.connect(line, input_point, true);
    line.connect_output(from, output_point);
    line.connect_input(to, input_point);
    route_graph_stale = true;
    return line;
}

flumo_node& flumo_model::connect_phys_comps(flumo_component& comp1, int con_point1, flumo_component& comp2,
                                            int con_point2)
{
    check_hydraulic_point(comp1, con_point1);
    check_hydraulic_point(comp2, con_point2);
    if (comp1.get_core_quants(con_point1) != comp2.get_core_quants(con_point2))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::points_not_same_type),
                                                comp1.shown_name(), comp2.shown_name()));

    flumo_node* node1 = comp1.is_node_connected(con_point1) ? &comp1.get_connected_node(con_point1) : nullptr;
    flumo_node* node2 = comp2.is_node_connected(con_point2) ? &comp2.get_connected_node(con_point2) : nullptr;
    if (node1 != nullptr && node2 != nullptr) {
        if (node1->get_key() != node2->get_key())
            throw std::invalid_argument(std::string(msg::different_nodes));
        return *node1;
    }
    if (node1 != nullptr || node2 != nullptr) {
        // The free point joins the node that the other point holds.
        flumo_node& node = node1 != nullptr ? *node1 : *node2;
        flumo_component& joining = node1 != nullptr ? comp2 : comp1;
        const int point = node1 != nullptr ? con_point2 : con_point1;
        check_not_joined(joining, node);
        joining.connect(node, point);
        node.connect(joining);
        joining.set_modified(true);
        route_graph_stale = true;
        return node;
    }

    const std::string node_type = get_default_node_type(comp1, con_point1);
    flumo_node& node = add_node(node_type, midpoint(comp1, comp2));
    comp1.connect(node, con_point1);
    comp2.connect(node, con_point2);
    node.connect(comp1);
    node.connect(comp2);
    route_graph_stale = true;
    return node;
}

flumo_sig_line& flumo_model::connect_ctrl_comps(flumo_component& comp1, int con_point1, flumo_component& comp2,
                                                int con_point2)
{
    const std::string output_type = comp1.get_output_channel_type(con_point1);
    const std::string input_type = comp2.get_input_channel_type(con_point2);
    if (output_type != input_type)
        throw std::runtime_error(std::string(msg::different_channel_types));

    // The same request again gives the line already made; a line from this output into another input
    // channel of the same component is another connection. Both ends hold every line: it is looked for
    // among the lines into the input channel, which its type allows few, not among those out of the output
    // channel, which may feed many. Two such lines come only from a case made elsewhere: the first out of
    // the output channel is the one.
    const std::vector<flumo_sig_line*> held = lines_at(comp2, con_point2, true);
    const auto same_request = [&](const flumo_sig_line* line) {
        return line->get_output_component() == &comp1 && line->get_output_connection_point() == con_point1;
    };
    const auto made = std::count_if(held.begin(), held.end(), same_request);
    if (made == 1)
        return **std::find_if(held.begin(), held.end(), same_request);
    if (made > 1)
        for (flumo_sig_line* line : comp1.get_connected_sigline(con_point1, false))
            if (line->get_input_component() == &comp2 && line->get_input_connection_point() == con_point2)
                return *line;

    if (!held.empty() && static_cast<long long>(held.size()) >= comp2.get_max_input_channels(con_point2))
        throw std::runtime_error(fmt::format(fmt::runtime(msg::input_channel_full), comp2.shown_name(),
                                             con_point2));

    return add_linked_sig_line(output_type, comp1, con_point1, comp2, con_point2);
}

flumo_sig_line& flumo_model::connect_ctrl2phys_comps(flumo_component& comp1, int con_point1, flumo_component& comp2,
                                                     int con_point2)
{
    const std::string output_type = comp1.get_output_channel_type(con_point1);
    const std::string accepted = comp2.get_ctrl_input_type();
    if (output_type != accepted && accepted != layout::any_signal)
        throw std::invalid_argument(std::string(msg::control_types_differ));
    if (con_point2 != comp2.get_number_of_connnect_points() + 1)
        throw std::invalid_argument(std::string(msg::only_control_point));
    if (!comp2.is_controlable())
        throw std::invalid_argument(comp2.shown_name() + std::string(msg::not_controllable));

    return add_linked_sig_line(output_type, comp1, con_point1, comp2, con_point2);
}

flumo_item& flumo_model::connect_sensor(flumo_component& comp1, int con_point1, flumo_component& comp2,
                                        int con_point2)
{
    // Everything is checked before the sensor's quantity list is filled and the line is made, so a
    // refused connection leaves the sensor and the model as they were.
    check_hydraulic_point(comp1, con_point1, true);
    const std::string channel_type = comp2.get_input_channel_type(con_point2);
    if (channel_type != layout::sensor_signal)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::cannot_connect_line_type), layout::sensor_signal,
                                                channel_type));
    // A sensor measures one thing: through its line, or at its node.
    if (comp2.is_sigline_connected(con_point2, true) || comp2.is_node_connected(1))
        throw std::runtime_error(comp2.shown_name() + std::string(msg::sensor_already_connected));

    measure_with(comp2, [&](flumo_component& sensor) { sensor.fill_sensor_list(comp1, con_point1); });
    return add_linked_sig_line(std::string(layout::sensor_signal), comp1, con_point1, comp2, con_point2);
}

void flumo_model::connect_sensor(flumo_node& node, flumo_component& sensor)
{
    if (sensor.is_node_connected(1) || sensor.is_sigline_connected(1, true))
        throw std::runtime_error(sensor.shown_name() + std::string(msg::sensor_already_connected));
    measure_with(sensor, [&](flumo_component& measuring) { measuring.fill_sensor_list(node); });
    node.connect(sensor);
    sensor.connect(node, 1);
    route_graph_stale = true;
}

void flumo_model::connect(flumo_component& component, int con_point, flumo_node& node)
{
    flumo_component* own = own_component(component);
    flumo_component* target = of_kind(own, flumo_type::physical);
    flumo_component* sensor = own != nullptr && is_sensor(*own) ? own : nullptr;
    if (target == nullptr && sensor == nullptr)
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::not_physical_in_model), component.shown_name()));
    // The node is checked before a sensor is touched: a sensor must not measure another model's node.
    flumo_node* joint = own_node(node);
    if (joint == nullptr)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::node_not_in_model), node.shown_name()));
    if (sensor != nullptr) {
        // A sensor always measures with its point 1; the point given is not used.
        connect_sensor(*joint, *sensor);
        return;
    }

    check_hydraulic_point(*target, con_point);
    if (target->get_core_quants(con_point) != joint->get_node_type())
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::points_not_same_type),
                                                target->shown_name(), joint->shown_name()));
    // This also refuses the node at the point that already holds it.
    check_not_joined(*target, *joint);

    if (target->is_node_connected(con_point)) {
        // The node held there stays in the model without this component.
        flumo_node& released = target->get_connected_node(con_point);
        released.disconnect(*target);
        target->disconnect(con_point);
    }
    target->connect(*joint, con_point);
    joint->connect(*target);
    route_graph_stale = true;
}

void flumo_model::disconnect(flumo_component& component, int con_point)
{
    flumo_component* target = of_kind(own_component(component), flumo_type::physical);
    if (target == nullptr)
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::component_not_in_model), component.shown_name()));
    if (con_point > target->get_number_of_connnect_points()) {
        // Above the hydraulic points only the control connection point holds lines: its control lines go.
        delete_lines_at(*target, con_point, true);
        return;
    }
    if (!target->is_node_connected(con_point))
        return;
    flumo_node& node = target->get_connected_node(con_point);
    node.disconnect(*target);
    target->disconnect(con_point);
    route_graph_stale = true;
}

void flumo_model::disconnect(flumo_component& component, int con_point, bool input)
{
    flumo_component* target = of_kind(own_component(component), flumo_type::control);
    if (target == nullptr)
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::not_a_control_in_model), component.shown_name()));
    // Each line also leaves the component at its other end.
    delete_lines_at(*target, con_point, input);
}

flumo_item& flumo_model::connect(flumo_component& comp1, int con_point1, flumo_component& comp2, int con_point2,
                                 const std::string& name)
{
    refuse_padded_name(name);
    for (std::string_view prefix : layout::named_connection_node_prefixes)
        if (node_names.count(std::string(prefix) + " " + name))
            throw std::invalid_argument(shown_with_nuls(name) + std::string(msg::already_in_the_model));
    if (sig_line_names.count(std::string(layout::signal_line_prefix) + " " + name))
        throw std::invalid_argument(shown_with_nuls(name) + std::string(msg::already_in_the_model));

    // What the connection changes, so that a refused name can take it back.
    const std::size_t nodes_before = nodes.size();
    const std::size_t lines_before = sig_lines.size();
    const bool first_had_node = comp1.is_node_connected(con_point1);
    const bool second_had_node = comp2.is_node_connected(con_point2);

    flumo_item& joint = connect(comp1, con_point1, comp2, con_point2);
    if (joint.get_name() == name)
        return joint; // a joint that already carries the name is what was asked for
    try {
        if (joint.get_item_type() == flumo_type::node)
            change_node_name(static_cast<flumo_node&>(joint), name);
        else
            change_signal_line_name(static_cast<flumo_sig_line&>(joint), name);
    } catch (...) {
        if (joint.get_item_type() == flumo_type::node) {
            if (nodes.size() != nodes_before)
                delete_node(static_cast<flumo_node&>(joint));
            else if (first_had_node && !second_had_node)
                disconnect(comp2, con_point2); // it joined the node that the other point held
            else if (second_had_node && !first_had_node)
                disconnect(comp1, con_point1);
        } else if (sig_lines.size() != lines_before) {
            delete_sig_line(static_cast<flumo_sig_line&>(joint));
        }
        throw;
    }
    return joint;
}
