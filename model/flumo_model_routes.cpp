// Routes through the network: the route graph of the physical components, the shortest route between two
// components, the route along the components of a keyword, and the direction of flow along a route.
#include "model/flumo_model.h"
#include "model/flumo_routes.h"

#include "container/internal/text_utilities.h"
#include "model/internal/edit_helpers.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

namespace {

// The weight of a component's edge: its length when it has one, else next to nothing. A length without
// a value fails, as reading it fails.
double edge_weight(const flumo_component& component)
{
    const std::string length(layout::route_length_property);
    if (component.contains_property(length))
        return component.get_const_property(length).get_scalar_float();
    return layout::route_leg_weight;
}

// The id of a component's leg to a point beyond point 1, and the name of its hub vertex.
std::string leg_id(const std::string& name, int point)
{
    return std::string(layout::route_mark) + std::to_string(point) + std::string(layout::route_mark) + name;
}

// The complete name of the component whose leg the id is, or "" when the id is no leg's.
std::string leg_owner(const std::string& id)
{
    if (id.compare(0, layout::route_mark.size(), layout::route_mark) != 0)
        return {};
    const std::size_t mark = id.find(layout::route_mark, layout::route_mark.size());
    return mark == std::string::npos ? std::string() : id.substr(mark + layout::route_mark.size());
}

std::string hub_name(const std::string& name)
{
    return std::string(layout::route_mark) + std::string(layout::route_hub) + std::string(layout::route_mark) + name;
}

bool is_branch(const flumo_component& component)
{
    const std::string type = component.get_physcomp_type();
    return type == layout::tee_type || type == layout::cross_type;
}

// A list of names in the order of first registration, found by name.
class ordered_lists {
public:
    std::vector<std::string>* find(const std::string& name)
    {
        const auto found = index.find(name);
        return found == index.end() ? nullptr : &lists[found->second].second;
    }
    std::vector<std::string>& operator[](const std::string& name)
    {
        const auto [found, made] = index.try_emplace(name, lists.size());
        if (made)
            lists.emplace_back(name, std::vector<std::string>{});
        return lists[found->second].second;
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>>& entries() const { return lists; }
    std::size_t size() const { return lists.size(); }

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    std::unordered_map<std::string, std::size_t> index;
};

} // namespace

std::vector<flumo_component*> route_names_to_components(const std::vector<std::string>& ids, flumo_model& model)
{
    std::vector<flumo_component*> components;
    for (const std::string& id : ids)
        if (model.component_exists(id))
            components.push_back(&model.get_component(id));
    return components;
}

int find_shared_connect_point(const flumo_component& a, const flumo_component& b)
{
    // Nodes count as shared by their complete names; the same node object has the same name.
    std::vector<const flumo_node*> b_nodes;
    std::vector<std::string> b_names;
    for (int j = 1; j <= b.get_number_of_connnect_points(); ++j)
        if (b.is_node_connected(j)) {
            b_nodes.push_back(&b.get_connected_node(j));
            b_names.push_back(b_nodes.back()->get_complete_name_spec());
        }
    for (int i = 1; i <= a.get_number_of_connnect_points(); ++i) {
        if (!a.is_node_connected(i))
            continue;
        const flumo_node& node = a.get_connected_node(i);
        if (std::find(b_nodes.begin(), b_nodes.end(), &node) != b_nodes.end() ||
            std::find(b_names.begin(), b_names.end(), node.get_complete_name_spec()) != b_names.end())
            return i;
    }
    return -1;
}

FlumoGraph flumo_model::build_route_graph(std::vector<std::pair<const flumo_component*, double>>& weights)
{
    std::vector<EdgeInput> edges;
    edges.reserve(phys_components.size());
    weights.clear();
    weights.reserve(phys_components.size());
    for (const auto& [key, component] : phys_components) {
        const std::string name = component.get_complete_name_spec();
        const int points = component.get_number_of_connnect_points();
        if (points < 1 || points > 4)
            throw std::runtime_error(msg::unknown_point_count);
        std::vector<std::string> nodes;
        for (int point = 1; point <= points; ++point)
            nodes.push_back(component.get_connected_node(point).get_complete_name_spec());
        const double leg = layout::route_leg_weight;
        const std::string hub = hub_name(name);
        double weight = leg;
        if (points == 1) {
            edges.push_back({name, hub, nodes[0], leg});
        } else if (points == 2) {
            weight = edge_weight(component);
            edges.push_back({name, nodes[0], nodes[1], weight});
        } else {
            edges.push_back({name, nodes[0], hub, leg});
            for (int point = 2; point <= points; ++point)
                edges.push_back({leg_id(name, point), nodes[static_cast<std::size_t>(point - 1)], hub, leg});
        }
        weights.emplace_back(&component, weight);
    }
    return FlumoGraph(edges);
}

bool flumo_model::route_weights_changed() const
{
    if (route_weights.size() != phys_components.size())
        return true;
    auto recorded = route_weights.begin();
    for (const auto& [key, component] : phys_components) {
        if (recorded->first != &component)
            return true;
        if (component.get_number_of_connnect_points() == 2 && edge_weight(component) != recorded->second)
            return true;
        ++recorded;
    }
    return false;
}

std::vector<flumo_route_item> flumo_model::get_route(const flumo_component& start, const flumo_component& end)
{
    // The graph knows components by name only: a deleted component, or one of another model, would stand
    // for whichever component of this model bears its name now.
    for (const flumo_component* given : {&start, &end})
        flumo_edit_helpers::owned(own_component(*given), *given);
    // Built again only when the network or a length changed since: building costs far more than a search,
    // and so does looking at every length, which is needed only when some property value changed.
    const std::uint64_t values = flumo_property::value_changes();
    if (route_graph_stale || route_graph.is_empty() || (values != route_values_seen && route_weights_changed())) {
        std::vector<std::pair<const flumo_component*, double>> weights;
        FlumoGraph rebuilt = build_route_graph(weights); // a failed build keeps the previous graph
        route_graph = std::move(rebuilt);
        route_weights = std::move(weights);
        route_graph_stale = false;
    }
    route_values_seen = values;
    const std::vector<std::string> ids =
        route_graph.find_shortest_path(start.get_complete_name_spec(), end.get_complete_name_spec());
    // A branch that the route passes only along its extra legs is not listed, but it is what its
    // neighbours on the route meet: their directions are found against it, and then it is left out.
    std::vector<flumo_component*> passed;
    std::vector<bool> listed;
    for (const std::string& id : ids) {
        // An id is a leg's when it begins with the mark, which no complete name does.
        const std::string leg = leg_owner(id);
        const bool named = leg.empty();
        const std::string& owner = named ? id : leg;
        if (!component_exists(owner))
            continue;
        flumo_component* component = &get_component(owner);
        if (!passed.empty() && passed.back() == component) {
            listed.back() = listed.back() || named;
            continue;
        }
        passed.push_back(component);
        listed.push_back(named);
    }
    std::vector<flumo_route_item> items = get_flow_direction_along_route(passed);
    std::vector<flumo_route_item> route;
    route.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (listed[i])
            route.push_back(items[i]);
    return route;
}

std::vector<flumo_route_item> flumo_model::get_flow_direction_along_route(std::vector<flumo_component*> route)
{
    std::vector<flumo_route_item> items;
    items.reserve(route.size());
    if (route.size() == 1) {
        items.push_back({route.front(), 1});
        return items;
    }
    for (std::size_t i = 0; i < route.size(); ++i) {
        // Flow runs from point 1 to point 2 when a component meets the next one at its point 2, and the
        // last one meets the one before at its point 1.
        int direction = 0;
        if (i + 1 < route.size()) {
            const int shared = find_shared_connect_point(*route[i], *route[i + 1]);
            direction = shared == 1 || shared > 2 ? -1 : 1;
        } else {
            const int shared = find_shared_connect_point(*route[i], *route[i - 1]);
            direction = shared == 1 || shared > 2 ? 1 : -1;
        }
        items.push_back({route[i], direction});
    }
    return items;
}

std::vector<flumo_route_item> flumo_model::get_route(const std::string& keyword)
{
    const std::vector<flumo_component*> members = get_components_with_keyword(keyword);
    if (members.empty())
        throw std::invalid_argument(msg::no_keyword_components + shown_with_nuls(keyword));

    // Registration: which keyword components meet at each node, and each component's nodes in point order.
    // A chain has two free ends; a supplier counts as an end by its type.
    ordered_lists at_node;       // node name -> names of the keyword components registered there
    ordered_lists nodes_of;      // component name -> its node names, point 1 first
    std::unordered_map<std::string, flumo_component*> by_name;
    int ends = 0;
    for (flumo_component* component : members) {
        const std::string name = component->get_complete_name_spec();
        by_name.emplace(name, component);
        std::vector<std::string>& own_nodes = nodes_of[name];
        for (int point = 1; point <= component->get_number_of_connnect_points(); ++point) {
            flumo_node& node = component->get_connected_node(point);
            const std::string node_name = node.get_complete_name_spec();
            own_nodes.push_back(node_name);
            if (component->get_physcomp_type() == layout::supplier_type)
                ++ends;
            if (std::vector<std::string>* registered = at_node.find(node_name)) {
                registered->push_back(name);
                ends += registered->size() % 2 == 1 ? 1 : -1;
            } else if (!is_branch(*component)) {
                at_node[node_name] = {name};
                ++ends;
            } else {
                // A branch registers once for every other keyword component at a node it meets first; a
                // branch without keyword components leaves its node unregistered.
                for (const flumo_component* other : node.get_connected_components())
                    if (other->get_complete_name_spec() != name && other->has_keyword(keyword)) {
                        at_node[node_name].push_back(name);
                        ++ends;
                    }
            }
        }
    }
    if (ends != 0 && ends != 2)
        throw std::runtime_error(msg::no_keyword_route + shown_with_nuls(keyword));

    std::vector<flumo_route_item> route;
    std::unordered_set<std::string> visited_components, visited_nodes;
    std::string last_component, last_node;
    const auto visit = [&](const std::string& component, int direction) {
        route.push_back({by_name.at(component), direction});
        visited_components.insert(component);
        last_component = component;
    };
    const auto visit_node = [&](const std::string& node) {
        visited_nodes.insert(node);
        last_node = node;
    };

    // The start: a free end of the chain, else a supplier; a closed loop starts at its first component.
    if (ends == 2) {
        const auto free_end = std::find_if(at_node.entries().begin(), at_node.entries().end(),
                                           [](const auto& entry) { return entry.second.size() == 1; });
        if (free_end != at_node.entries().end()) {
            const std::string& first = free_end->second.front();
            visit(first, nodes_of[first].front() == free_end->first ? 1 : -1);
            visit_node(free_end->first);
        } else {
            const auto supplier = std::find_if(nodes_of.entries().begin(), nodes_of.entries().end(), [&](const auto& entry) {
                return by_name.at(entry.first)->get_physcomp_type() == layout::supplier_type;
            });
            // Two ends but neither a free one nor a supplier: there is nowhere to start.
            if (supplier == nodes_of.entries().end() || supplier->second.empty())
                throw std::runtime_error(msg::no_keyword_route + shown_with_nuls(keyword));
            visit(supplier->first, 1);
            visit_node(supplier->second.front());
        }
    } else {
        const std::string first = members.front()->get_complete_name_spec();
        visit(first, 1);
        if (!nodes_of[first].empty())
            visit_node(nodes_of[first].front());
    }

    // The walk: from the component visited last to its next node not visited yet, and on to the next
    // component registered there. Only registered nodes lead anywhere.
    for (std::size_t step = 0; step < nodes_of.size(); ++step) {
        for (const std::string& node : *nodes_of.find(last_component))
            if (!visited_nodes.count(node) && at_node.find(node) != nullptr) {
                visit_node(node);
                break;
            }
        const std::vector<std::string>* here = at_node.find(last_node);
        if (here == nullptr)
            continue;
        const auto next = std::find_if(here->begin(), here->end(),
                                       [&](const std::string& name) { return !visited_components.count(name); });
        if (next == here->end())
            continue;
        const std::string name = *next;
        flumo_component& component = *by_name.at(name);
        int direction = 0;
        if (!is_branch(component))
            direction = component.get_connect_point(get_node(last_node)) == 1 ? 1 : -1;
        visit(name, direction);
    }
    return route;
}
