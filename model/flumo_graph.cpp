// The route graph on the Boost Graph Library: vertices and edges by name, and the shortest route between
// two edges by Dijkstra's search from both ends of the start edge.
#include "model/flumo_graph.h"

#include "model/internal/model_messages.h"

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/range/iterator_range.hpp>

#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace msg = flumo_model_messages;

namespace {

constexpr double unreached = std::numeric_limits<double>::max(); // the search's infinity

// The Boost graph's own edge data: the weight, and the position in the edge list, which is also the
// edge's rank between equals.
struct edge_slot {
    double weight = 0.0;
    std::size_t index = 0;
};

// The graph is searched far more often than it is built, so it is held in compressed rows: every vertex's
// edges lie together in memory. An undirected edge is held once in each direction.
using boost_graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, edge_slot>;
using vertex_id = boost_graph::vertex_descriptor;

} // namespace

struct FlumoGraph::data {
    struct edge_record {
        std::string id;
        vertex_id first;
        vertex_id second;
    };

    std::vector<std::string> vertex_names;                   // by vertex number
    std::unordered_map<std::string, vertex_id> vertex_index; // vertex name -> number
    std::vector<edge_record> edges;                          // in the order given
    std::unordered_map<std::string, std::size_t> edge_index; // edge id -> position in edges
    boost_graph graph;

    vertex_id vertex(const std::string& name)
    {
        const auto [found, made] = vertex_index.try_emplace(name, vertex_names.size());
        if (made)
            vertex_names.push_back(name);
        return found->second;
    }

    const edge_record* find(const std::string& id) const
    {
        const auto found = edge_index.find(id);
        return found == edge_index.end() ? nullptr : &edges[found->second];
    }

    std::vector<std::string> route(const edge_record& start, const edge_record& end) const;
};

FlumoGraph::FlumoGraph(const std::vector<EdgeInput>& input)
{
    auto built = std::make_shared<data>();
    built->edges.reserve(input.size());
    built->edge_index.reserve(input.size());
    std::vector<std::pair<vertex_id, vertex_id>> ends;
    std::vector<edge_slot> slots;
    ends.reserve(2 * input.size());
    slots.reserve(2 * input.size());
    for (const EdgeInput& edge : input) {
        if (!built->edge_index.try_emplace(edge.edge_id, built->edges.size()).second)
            throw std::runtime_error(msg::edge_exists_prefix + edge.edge_id + msg::edge_exists_suffix);
        const vertex_id first = built->vertex(edge.node1);
        const vertex_id second = built->vertex(edge.node2);
        const edge_slot slot{edge.weight, built->edges.size()};
        ends.emplace_back(first, second);
        slots.push_back(slot);
        ends.emplace_back(second, first);
        slots.push_back(slot);
        built->edges.push_back({edge.edge_id, first, second});
    }
    built->graph = boost_graph(boost::edges_are_unsorted_multi_pass, ends.begin(), ends.end(), slots.begin(),
                               built->vertex_names.size());
    graph = std::move(built);
}

bool FlumoGraph::is_empty() const { return graph->edges.empty(); }
std::size_t FlumoGraph::edge_count() const { return graph->edges.size(); }
std::size_t FlumoGraph::vertex_count() const { return graph->vertex_names.size(); }

std::vector<std::string> FlumoGraph::find_shortest_path(const std::string& start_edge, const std::string& end_edge) const
{
    const data::edge_record* start = graph->find(start_edge);
    if (start == nullptr)
        throw std::runtime_error(msg::start_edge_missing);
    const data::edge_record* end = graph->find(end_edge);
    if (end == nullptr)
        throw std::runtime_error(msg::end_edge_missing);
    if (start == end)
        return {start->id};
    if (start->first == end->first || start->first == end->second || start->second == end->first ||
        start->second == end->second)
        return {start->id, end->id};
    return graph->route(*start, *end);
}

std::vector<std::string> FlumoGraph::data::route(const edge_record& start, const edge_record& end) const
{
    // The search's tables are kept per thread between searches: for a large network, making them anew
    // costs a good part of a search.
    thread_local std::vector<double> distance;
    thread_local std::vector<vertex_id> predecessor;
    const std::size_t n = vertex_names.size();
    distance.assign(n, unreached);
    predecessor.resize(n);
    const vertex_id sources[] = {start.first, start.second};
    const auto index = boost::get(boost::vertex_index, graph);
    try {
        boost::dijkstra_shortest_paths(graph, std::begin(sources), std::end(sources),
                                       boost::make_iterator_property_map(predecessor.begin(), index),
                                       boost::make_iterator_property_map(distance.begin(), index),
                                       boost::get(&edge_slot::weight, graph), index, std::less<double>(),
                                       boost::closed_plus<double>(unreached), unreached, 0.0,
                                       boost::default_dijkstra_visitor());
    } catch (const std::exception& failure) {
        throw std::runtime_error(std::string(msg::dijkstra_failed) + failure.what());
    }

    // The nearer end of the end edge; none reached: no route.
    const vertex_id target = distance[end.second] < distance[end.first] ? end.second : end.first;
    if (distance[target] == unreached)
        throw std::runtime_error(std::string(msg::dijkstra_failed) + msg::no_path_between + vertex_names[start.first] +
                                 msg::no_path_and + vertex_names[end.first] + msg::no_path_end);

    // Traced back from the end: at every vertex, of the edges along which a shortest route can reach it
    // (exactly the length of the route there), the one given first. A step to a vertex no nearer to the
    // start (a zero weight) is taken only along the search's own tree, so the trace cannot go round.
    std::vector<std::size_t> steps; // edge positions, from the end backwards
    for (vertex_id v = target; v != start.first && v != start.second;) {
        std::size_t chosen = edges.size();
        vertex_id from = predecessor[v];
        for (const auto& e : boost::make_iterator_range(boost::out_edges(v, graph))) {
            const vertex_id u = boost::target(e, graph);
            const std::size_t position = graph[e].index;
            if (position >= chosen || distance[u] == unreached || distance[u] + graph[e].weight != distance[v])
                continue;
            if (distance[u] < distance[v] || u == predecessor[v]) {
                chosen = position;
                from = u;
            }
        }
        if (chosen == edges.size()) // cannot happen: the search reached v along such an edge
            throw std::logic_error("route graph: no edge leads back from " + vertex_names[v]);
        steps.push_back(chosen);
        v = from;
    }

    // A step between the two vertices of the start or end edge is that edge itself.
    const auto joins = [](const edge_record& edge, const edge_record& step) {
        return (edge.first == step.first && edge.second == step.second) ||
               (edge.first == step.second && edge.second == step.first);
    };
    std::vector<std::string> ids;
    ids.reserve(steps.size() + 2);
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const edge_record& edge = edges[*step];
        ids.push_back(joins(start, edge) ? start.id : joins(end, edge) ? end.id : edge.id);
    }
    if (ids.empty() || ids.front() != start.id)
        ids.insert(ids.begin(), start.id);
    if (ids.back() != end.id)
        ids.push_back(end.id);
    return ids;
}
