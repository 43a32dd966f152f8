// The component's side of its links to nodes and signal lines, the topology queries and the rules that
// decide whether a component is properly connected.
#include "items/flumo_component.h"

#include <algorithm>
#include <stdexcept>

#include "container/internal/text_utilities.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"
#include "items/internal/connection_messages.h"

namespace msg = flumo_connection_messages;

// Gives read-only access to one side's signal lines without creating the rare part: when that part
// is absent, every query sees one shared empty set.
const flumo_line_links& flumo_component::sig_lines(bool input_side) const
{
    // A single function-local empty object, so a reference can be returned even when the component
    // holds no lines at all.
    static const flumo_line_links none;
    if (rare.get() == nullptr)
        return none;
    return input_side ? rare.get()->input_sig_lines : rare.get()->output_sig_lines;
}

// Unlike sig_lines, this goes through rare_of() and returns a writable set. The disconnect methods
// check rare.get() before they call it.
flumo_line_links& flumo_component::sig_lines_of(bool input_side)
{
    rare_part& part = rare_of();
    return input_side ? part.input_sig_lines : part.output_sig_lines;
}

void flumo_component::connect(flumo_node& node, int point)
{
    // Only a node of node type is accepted, and only by a physical component or a sensor. Any
    // other pairing throws before anything is linked.
    const bool accepted = node.get_item_type() == flumo_type::node &&
                          (item_type == flumo_type::physical || is_sensor());
    if (!accepted)
        throw std::invalid_argument(msg::invalid_connection + shown_name() + msg::and_text +
                                    node.shown_name());
    // An occupied point keeps its node.
    nodes.emplace(point, &node);
    // The component is marked modified even when the point was already occupied and nothing was
    // inserted.
    mark_modified();
}

void flumo_component::connect(flumo_sig_line& line, int point, bool input_side)
{
    // There is no type check here. The set keeps lines ordered by point, and lines at the same
    // point stay in link order, so the same line may be linked twice.
    sig_lines_of(input_side).emplace(point, &line);
    mark_modified();
}

void flumo_component::disconnect(flumo_node& node)
{
    // A node may be registered at several points of one component; it is released from all of them, so
    // that no point keeps a pointer to a node that no longer knows this component.
    const bool removed = nodes.erase_if([&node](int point, const flumo_node* held) {
        // Links at point 0 are never released by this call. Nodes are compared by key, not by
        // address.
        return point != 0 && held->get_key() == node.get_key();
    }) != 0;
    // The call throws only when no link at a point other than 0 matched.
    if (!removed)
        throw std::invalid_argument(msg::node_not_connected);
    mark_modified();
}

void flumo_component::disconnect(flumo_sig_line& line)
{
    // Only the named line is released: other lines that fan in to or out of the same channel keep
    // their registration.
    const auto same = [&line](const flumo_sig_line* held) { return held->get_key() == line.get_key(); };
    // The input side is searched before the output side. Only the first matching link on the first
    // side that has one is removed.
    for (const bool input_side : {true, false}) {
        if (rare.get() != nullptr && sig_lines_of(input_side).erase_first(same)) {
            mark_modified();
            return;
        }
    }
    throw std::invalid_argument(msg::signal_line_text + line.shown_name() + msg::line_not_connected);
}

void flumo_component::disconnect(int point)
{
    // Erasing an empty point is silent, but the component is still marked modified.
    nodes.erase(point);
    mark_modified();
}

void flumo_component::disconnect(int point, bool input_side)
{
    // Without a rare part there is nothing to erase, yet the component is still marked modified.
    if (rare.get() != nullptr)
        sig_lines_of(input_side).erase(point);
    mark_modified();
}

int flumo_component::get_connect_point(const flumo_item& item) const
{
    // Items are matched by complete name spec. Nodes are searched first, newest point first, then
    // input lines, then output lines, and the first match gives the point.
    const std::string wanted = item.get_complete_name_spec();
    for (const auto& [point, node] : nodes)
        if (node->get_complete_name_spec() == wanted)
            return point;
    for (const bool input_side : {true, false})
        for (const auto& [point, line] : sig_lines(input_side))
            if (line->get_complete_name_spec() == wanted)
                return point;
    throw std::runtime_error(shown_with_nuls(wanted) + msg::not_connected_to_component + shown_name());
}

flumo_node& flumo_component::get_connected_node(int point) const
{
    // Only the upper bound is checked: a point of 0 or below falls through to the lookup and
    // throws there if no node sits at it.
    if (point > number_of_connect_points)
        throw std::invalid_argument(msg::point_above_count + shown_name());
    flumo_node* node = nodes.find(point);
    if (node == nullptr)
        throw std::invalid_argument(msg::no_node_at_point);
    return *node;
}

std::vector<flumo_node*> flumo_component::get_connected_nodes() const
{
    std::vector<flumo_node*> result;
    result.reserve(nodes.size());
    // The result is in link order, newest point first, not sorted by point.
    for (const auto& entry : nodes)
        result.push_back(entry.second);
    return result;
}

std::vector<std::pair<int, flumo_node*>> flumo_component::get_node_links() const
{
    std::vector<std::pair<int, flumo_node*>> links(nodes.begin(), nodes.end());
    // Points in the node list are unique because emplace refuses an occupied point, so an unstable
    // sort still gives one fixed order.
    std::sort(links.begin(), links.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    return links;
}

std::vector<std::pair<int, flumo_sig_line*>> flumo_component::get_sig_line_links(bool input_side) const
{
    const flumo_line_links& side = sig_lines(input_side);
    // The lines come out already ordered by point.
    return {side.begin(), side.end()};
}

std::vector<flumo_sig_line*> flumo_component::get_connected_sigline(int point, bool input_side) const
{
    const flumo_line_links& side = sig_lines(input_side);
    std::vector<flumo_sig_line*> result;
    // When a side has no lines, the result is empty and nothing is thrown.
    if (side.empty())
        return result;
    // The call throws only when no line stands at this channel or beyond it. With lines at 2 and
    // 3, point 1 returns an empty list, while point 4 throws.
    if (!side.any_from(point))
        throw std::invalid_argument(msg::no_lines_at_point);
    const auto [first, last] = side.equal_range(point);
    for (auto entry = first; entry != last; ++entry)
        result.push_back(entry->second);
    return result;
}

bool flumo_component::is_node_connected(int point) const { return nodes.contains(point); }

bool flumo_component::is_sigline_connected(int point, bool input_side) const
{
    return sig_lines(input_side).count(point) != 0;
}

// ---- validity rules ----

bool flumo_component::has_valid_connections_hydraulic_component() const
{
    // Each point from 1 to number_of_connect_points needs a node that is not disused. A component
    // with no points counts as valid.
    for (int point = 1; point <= number_of_connect_points; ++point) {
        const flumo_node* node = nodes.find(point);
        if (node == nullptr || node->is_disused())
            return false;
    }
    return true;
}

bool flumo_component::has_valid_connection_control_connection_point(int channel) const
{
    // A channel whose minimum input count is 0 is always valid. Any other channel needs at least
    // one input line at it that is not disused.
    if (get_min_input_channels(channel) == 0)
        return true;
    const auto [first, last] = sig_lines(true).equal_range(channel);
    for (auto entry = first; entry != last; ++entry)
        if (!entry->second->is_disused())
            return true;
    return false;
}

bool flumo_component::has_valid_connection_sensor() const
{
    // A sensor counts as connected by a working node at point 1. Failing that, the channel 1
    // input-line rule decides.
    const flumo_node* node = nodes.find(1);
    if (node != nullptr && !node->is_disused())
        return true;
    return has_valid_connection_control_connection_point(1);
}

bool flumo_component::has_valid_connections_control_component() const
{
    if (is_sensor())
        return has_valid_connection_sensor();
    for (int channel = 1; channel <= num_input_channels; ++channel)
        if (!has_valid_connection_control_connection_point(channel))
            return false;
    return true;
}

bool flumo_component::has_valid_connections() const
{
    // A disused component always counts as valid, before its type is checked.
    if (disused)
        return true;
    // Only physical and control components have connection rules; any other type throws.
    if (item_type != flumo_type::physical && item_type != flumo_type::control)
        throw std::runtime_error(shown_name() + msg::not_physical_or_control);
    return item_type == flumo_type::physical ? has_valid_connections_hydraulic_component()
                                              : has_valid_connections_control_component();
}

std::vector<int> flumo_component::get_unconnected_connection_points() const
{
    // This also throws for types other than physical and control, so the dispatch below sees only
    // those two.
    if (has_valid_connections())
        return {};
    return item_type == flumo_type::physical ? get_unconnected_connection_points_physical_component()
                                              : get_unconnected_connection_points_control_component();
}

std::vector<int> flumo_component::get_unconnected_connection_points_physical_component() const
{
    std::vector<int> points;
    // The check is repeated here so that this method gives the right answer when called on its
    // own.
    if (disused || has_valid_connections_hydraulic_component())
        return points;
    for (int point = 1; point <= number_of_connect_points; ++point) {
        const flumo_node* node = nodes.find(point);
        if (node == nullptr || node->is_disused())
            points.push_back(point);
    }
    return points;
}

std::vector<int> flumo_component::get_unconnected_connection_points_control_component() const
{
    std::vector<int> points;
    if (disused || has_valid_connections_control_component())
        return points;
    if (is_sensor())
        return get_unconnected_connection_points_sensor();
    for (int channel = 1; channel <= num_input_channels; ++channel)
        if (get_min_input_channels(channel) != 0 && !has_valid_connection_control_connection_point(channel))
            points.push_back(channel);
    return points;
}

std::vector<int> flumo_component::get_unconnected_connection_points_sensor() const
{
    const flumo_node* node = nodes.find(1);
    const auto [first, last] = sig_lines(true).equal_range(1);
    // Point 1 is reported in three cases: it has neither a node nor an input line, its node is
    // disused, or every input line at it is disused.
    if (node == nullptr && first == last)
        return {1};
    if (node != nullptr && node->is_disused())
        return {1};
    if (first != last) {
        bool all_disused = true;
        for (auto entry = first; entry != last; ++entry)
            all_disused = all_disused && entry->second->is_disused();
        if (all_disused)
            return {1};
    }
    return {};
}

std::vector<int> flumo_component::check_connectivity_sensor() const
{
    // This returns the same list as get_unconnected_connection_points_sensor, with no extra
    // checks.
    return get_unconnected_connection_points_sensor();
}
