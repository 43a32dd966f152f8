// The route graph: components as weighted edges between nodes, searched for the shortest route from one
// component to another.
#pragma once

#include <memory>
#include <string>
#include <vector>

// One edge handed to the graph: a component, or one leg of a component with more than two points.
struct EdgeInput {
    std::string edge_id; // unique in the graph: a component's complete name, or it with a leg suffix
    std::string node1;   // name of the first vertex
    std::string node2;   // name of the second vertex
    double weight = 0.0; // length of the edge; a negative weight fails every search that meets it
};

// An undirected weighted graph built once from a list of edges and not changed afterwards; every edge is
// kept, parallel edges and edges from a vertex to itself too. The model keeps one as its cached route
// graph and replaces it by copy assignment when the network changed; copies share the built graph, which
// no one changes.
//
// Routes. find_shortest_path searches from both vertices of the start edge at once and ends at the nearer
// vertex of the end edge (the first when both are as near), so the route between the two edges is the
// shortest of the four ways between their ends. Between routes of equal length (the same sum of weights
// in double precision) the route is traced back from its end taking, at every vertex, the edge given to
// the graph first; only an edge of weight 0 is taken where the search itself went, so that the trace
// cannot go round. The result therefore depends only on the edge list and its order.
class FlumoGraph {
public:
    // Adds the edges in list order, each vertex made on first use; an edge id given twice is refused with
    // std::runtime_error "Edge '<id>' already exists!". No edges: an empty graph.
    explicit FlumoGraph(const std::vector<EdgeInput>& edges = {});

    // The ids of the edges along the shortest route from the start edge to the end edge, both included,
    // in route order: [S] when both are one edge, [S, E] when they share a vertex. Failures, each a
    // std::runtime_error: "Start edge does not exist!", "End edge does not exist!", and, when no route
    // joins them, "Dijkstra failed: No path found between '<first vertex of S>' and '<first vertex of
    // E>'" (a negative weight on the way: "Dijkstra failed: " and the search's own text).
    std::vector<std::string> find_shortest_path(const std::string& start_edge, const std::string& end_edge) const;
    // The graph has no edges.
    bool is_empty() const;
    // The number of edges and of vertices.
    std::size_t edge_count() const;
    std::size_t vertex_count() const;

private:
    struct data;
    std::shared_ptr<const data> graph; // never null; shared by copies, changed by no one
};
