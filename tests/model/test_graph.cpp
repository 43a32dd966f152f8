// The route graph: building it from edges, the shortest route between two edges with every edge kept,
// the rule between routes of equal length, and its failures.
#include "model/flumo_graph.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::message_of;
using ids = std::vector<std::string>;

std::string route_failure(const FlumoGraph& graph, const std::string& start, const std::string& end)
{
    return message_of<std::runtime_error>([&] { graph.find_shortest_path(start, end); });
}

TEST(Graph, EdgesAreKeptAndAnIdGivenTwiceIsRefused)
{
    const FlumoGraph empty;
    EXPECT_TRUE(empty.is_empty());
    EXPECT_EQ(route_failure(empty, "P1", "P1"), "Start edge does not exist!");

    const FlumoGraph parallel({{"A", "N1", "N2", 5.0}, {"B", "N2", "N1", 2.0}, {"L", "N1", "N1", 1.0}});
    EXPECT_FALSE(parallel.is_empty());
    EXPECT_EQ(parallel.edge_count(), 3u);
    EXPECT_EQ(parallel.vertex_count(), 2u);

    EXPECT_EQ(message_of<std::runtime_error>([] { FlumoGraph({{"P1", "N1", "N2", 1.0}, {"P1", "N3", "N4", 1.0}}); }),
              "Edge 'P1' already exists!");
}

TEST(Graph, RoutesRunAlongTheLightestWayBetweenTheEdges)
{
    const std::vector<EdgeInput> chain{{"P1", "N1", "N2", 1.0}, {"P2", "N2", "N3", 1.0}, {"P3", "N3", "N4", 1.0},
                                       {"A", "N2", "N3", 5.0},  {"B", "N3", "N2", 0.5}};
    const FlumoGraph graph(chain);
    const struct {
        const char* start;
        const char* end;
        ids route;
    } cases[] = {
        {"P1", "P1", {"P1"}},
        {"P1", "P2", {"P1", "P2"}},             // sharing a vertex: no search
        {"P1", "P3", {"P1", "B", "P3"}},        // the lightest of three parallel edges
        {"P3", "P1", {"P3", "B", "P1"}},
        {"A", "P3", {"A", "P3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        EXPECT_EQ(graph.find_shortest_path(c.start, c.end), c.route);
    }
    // The direction in which an edge was given does not matter.
    const FlumoGraph reversed({{"P1", "N2", "N1", 1.0}, {"P2", "N2", "N3", 1.0}, {"P3", "N4", "N3", 1.0}});
    EXPECT_EQ(reversed.find_shortest_path("P1", "P3"), (ids{"P1", "P2", "P3"}));
    EXPECT_EQ(route_failure(graph, "P1", "P9"), "End edge does not exist!");
    EXPECT_EQ(route_failure(graph, "P9", "P1"), "Start edge does not exist!");
}

TEST(Graph, TheSearchLeavesTheStartEdgeAtWhicheverEndIsNearer)
{
    // From S's first vertex the way to E's first vertex runs the long way round, far from S's second
    // vertex and E's second vertex, which a short edge joins.
    const FlumoGraph graph({{"S", "A", "B", 100.0},
                            {"E", "C", "D", 100.0},
                            {"long1", "A", "X", 25.0},
                            {"long2", "X", "C", 25.0},
                            {"short", "B", "D", 1.0}});
    EXPECT_EQ(graph.find_shortest_path("S", "E"), (ids{"S", "short", "E"}));
    EXPECT_EQ(graph.find_shortest_path("E", "S"), (ids{"E", "short", "S"}));
}

TEST(Graph, BetweenRoutesOfEqualLengthTheEdgesGivenFirstWin)
{
    // Two ways of length 2 from N1 to N3, along two edges or along one.
    const std::vector<EdgeInput> ways{{"S", "N0", "N1", 1.0}, {"R1", "N1", "N2", 1.0}, {"R2", "N2", "N3", 1.0},
                                      {"Q", "N1", "N3", 2.0}, {"E", "N3", "N4", 1.0}};
    EXPECT_EQ(FlumoGraph(ways).find_shortest_path("S", "E"), (ids{"S", "R1", "R2", "E"}));
    std::vector<EdgeInput> reordered{ways[0], ways[3], ways[1], ways[2], ways[4]};
    EXPECT_EQ(FlumoGraph(reordered).find_shortest_path("S", "E"), (ids{"S", "Q", "E"}));
    // Two parallel edges of one weight: the one given first, whichever it is.
    const FlumoGraph first({{"S", "N0", "N1", 1.0}, {"X", "N1", "N2", 1.0}, {"Y", "N1", "N2", 1.0}, {"E", "N2", "N3", 1.0}});
    EXPECT_EQ(first.find_shortest_path("S", "E"), (ids{"S", "X", "E"}));
    const FlumoGraph swapped({{"S", "N0", "N1", 1.0}, {"Y", "N1", "N2", 1.0}, {"X", "N1", "N2", 1.0}, {"E", "N2", "N3", 1.0}});
    EXPECT_EQ(swapped.find_shortest_path("S", "E"), (ids{"S", "Y", "E"}));
    // Edges of weight 0 in a ring do not send the trace round.
    const FlumoGraph ring({{"S", "N0", "N1", 1.0}, {"Z1", "N1", "N2", 0.0}, {"Z2", "N2", "N3", 0.0},
                           {"Z3", "N3", "N1", 0.0}, {"E", "N3", "N4", 1.0}});
    EXPECT_EQ(ring.find_shortest_path("S", "E"), (ids{"S", "Z3", "E"}));
}

TEST(Graph, NoConnectionOrANegativeWeightFailsTheSearch)
{
    const FlumoGraph parts({{"P1", "N1", "N2", 1.0}, {"P2", "N3", "N4", 1.0}, {"P3", "N4", "N5", 1.0}});
    EXPECT_EQ(route_failure(parts, "P1", "P3"), "Dijkstra failed: No path found between 'N1' and 'N4'");
    const FlumoGraph negative({{"P1", "N1", "N2", 1.0}, {"P2", "N2", "N3", -1.0}, {"P3", "N3", "N4", 1.0}});
    EXPECT_EQ(route_failure(negative, "P1", "P3"),
              "Dijkstra failed: The graph may not contain an edge with negative weight.");
}

TEST(Graph, CopiesOutliveTheGraphTheyWereCopiedFrom)
{
    FlumoGraph kept;
    {
        const FlumoGraph built({{"P1", "N1", "N2", 1.0}, {"P2", "N2", "N3", 1.0}, {"P3", "N3", "N4", 1.0}});
        kept = built;
    }
    EXPECT_EQ(kept.find_shortest_path("P1", "P3"), (ids{"P1", "P2", "P3"}));
}

} // namespace
