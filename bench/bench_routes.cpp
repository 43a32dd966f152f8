// Measures a route through the model across a grid of 10,000 pipes against one plain Boost Dijkstra search
// over the same graph, built once. The model builds its route graph once and then only searches.
#include "model/flumo_model.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 71;    // nodes per row and per column: 2 * 71 * 70 = 9,940 pipes
constexpr int kRoutes = 50;   // routes timed, corner to corner
constexpr int kRepeats = 5;   // the median of these many runs is reported

double seconds(const std::function<void()> &work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Lengths that differ from pipe to pipe, so that the shortest route is one route and not one of many.
float length_of(int x, int y, bool across) { return 10.0f + float(((across ? x * 7 + y * 3 : x * 3 + y * 7)) % 5); }

struct grid_edge {
  int from, to;
  float length;
};

std::vector<grid_edge> grid() {
  std::vector<grid_edge> edges;
  for (int y = 0; y < kWidth; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (x + 1 < kWidth) edges.push_back({y * kWidth + x, y * kWidth + x + 1, length_of(x, y, true)});
      if (y + 1 < kWidth) edges.push_back({y * kWidth + x, (y + 1) * kWidth + x, length_of(x, y, false)});
    }
  return edges;
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_routes_{}", getpid());
  fs::create_directories(dir);
  const std::vector<grid_edge> edges = grid();
  std::vector<double> ratios;
  {
    flumo_model model((dir / "grid.hxi").string(), FLUMO_INSTALLATION_DIR);
    std::vector<flumo_node *> nodes;
    for (int i = 0; i < kWidth * kWidth; ++i)
      nodes.push_back(&model.add_node("Hydraulic node", {float(i % kWidth), float(i / kWidth)}));
    std::vector<flumo_component *> pipes;
    for (const grid_edge &edge : edges) {
      flumo_component &pipe = model.add_component("Pipe", {0.0f, 0.0f});
      pipe.get_property("Length").set_scalar(edge.length);
      model.connect(pipe, 1, *nodes[size_t(edge.from)]);
      model.connect(pipe, 2, *nodes[size_t(edge.to)]);
      pipes.push_back(&pipe);
    }
    const flumo_component &start = *pipes.front(), &end = *pipes.back();

    using graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, double>>;
    graph plain(size_t(kWidth) * kWidth);
    for (const grid_edge &edge : edges) boost::add_edge(size_t(edge.from), size_t(edge.to), double(edge.length), plain);
    std::vector<double> distance(boost::num_vertices(plain));
    std::vector<graph::vertex_descriptor> predecessor(boost::num_vertices(plain));

    // The first route builds the model's graph; every later one searches it.
    const size_t steps = model.get_route(start, end).size();
    if (steps != size_t(2 * (kWidth - 1))) throw std::runtime_error(fmt::format("route of {} pipes", steps));
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      double ours = seconds([&] {
        for (int r = 0; r < kRoutes; ++r) model.get_route(start, end);
      });
      double theirs = seconds([&] {
        for (int r = 0; r < kRoutes; ++r)
          boost::dijkstra_shortest_paths(plain, 0, boost::distance_map(distance.data()).predecessor_map(predecessor.data()));
      });
      ratios.push_back(ours / theirs);
    }
  }
  fs::remove_all(dir);
  fmt::print("route_vs_boost_dijkstra {:.2f} goal<=2\n", median(ratios));
  return 0;
}
