// The route graph's edges: built once from a list, refusing an edge id given twice.
#include "model/flumo_graph.h"

#include <stdexcept>

FlumoGraph::FlumoGraph(const std::vector<EdgeInput>& edges)
{
    for (const EdgeInput& edge : edges)
        if (!edge_map.emplace(edge.edge_id, edge).second)
            throw std::runtime_error("Edge '" + edge.edge_id + "' already exists!");
}

bool FlumoGraph::is_empty() const
{
    return edge_map.empty();
}
