// The route graph: components as weighted edges between nodes, searched for the shortest route from one
// component to another.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// One edge handed to the graph: a component, or one leg of a component with more than two points.
struct EdgeInput {
    std::string edge_id; // unique in the graph: a component's complete name, or it with "1", "2" or "3"
    std::string node1;   // name of the first vertex
    std::string node2;   // name of the second vertex
    double weight = 0.0; // length of the edge; never negative
};

// An undirected weighted graph built once from a list of edges; the model keeps one as its cached route
// graph and replaces it by copy assignment when the network changed.
class FlumoGraph {
public:
    // Adds the edges in list order, each vertex made on first use; an edge id given twice is refused with
    // std::runtime_error "Edge '<id>' already exists!". No edges: an empty graph.
    explicit FlumoGraph(const std::vector<EdgeInput>& edges = {});

    // The ids of the edges along the shortest route from the start edge to the end edge, both included,
    // in route order.
    std::vector<std::string> find_shortest_path(const std::string& start_edge, const std::string& end_edge) const;
    // The graph has no edges.
    bool is_empty() const;

private:
    std::unordered_map<std::string, EdgeInput> edge_map; // edges by id
};
