// Measures building a network through the model against the EPANET toolkit: n nodes and n pipes, each pipe
// joining node i to node i + 1 (the last one back to the first), added to a new case on our side and to an
// empty project on theirs. Making the case and destroying the model are not timed.
#include "model/flumo_model.h"

#include "epanet_toolkit.h"
#include "bench_timing.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPipes = 10000;
constexpr int kRepeats = 5; // the median of these many runs is reported

// Our side: the time to add and join n nodes and n pipes in a new case.
double add_ours(int n, const fs::path& dir)
{
    const std::string case_path = (dir / fmt::format("chain_{}.hxi", n)).string();
    fs::remove(case_path);
    flumo_model model(case_path, FLUMO_INSTALLATION_DIR);
    return seconds([&] {
        std::vector<flumo_node*> nodes;
        nodes.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            nodes.push_back(&model.add_node("Hydraulic node", {10.0f * static_cast<float>(i), 0.0f}));
        for (int i = 0; i < n; ++i) {
            flumo_component& pipe = model.add_component("Pipe", {10.0f * static_cast<float>(i) + 5.0f, 0.0f});
            model.connect(pipe, 1, *nodes[static_cast<std::size_t>(i)]);
            model.connect(pipe, 2, *nodes[static_cast<std::size_t>((i + 1) % n)]);
        }
    });
}

// Their side: the same network added to an empty project. The toolkit takes every node and link by a name
// its caller makes, where our side names them itself; the names are made before the timing, so that it
// counts the toolkit's work alone.
double add_theirs(const epanet_toolkit& toolkit, int n, const fs::path& dir)
{
    const std::string report = (dir / "epanet.rpt").string();
    epanet_toolkit::project project = nullptr;
    epanet_toolkit::check(toolkit.create(&project), "EN_createproject");
    epanet_toolkit::check(toolkit.init(project, report.c_str(), "", epanet_toolkit::lps, epanet_toolkit::hazen_williams),
                          "EN_init");
    std::vector<std::string> node_names;
    std::vector<std::string> link_names;
    node_names.reserve(static_cast<std::size_t>(n));
    link_names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        node_names.push_back(fmt::format("J{}", i));
        link_names.push_back(fmt::format("P{}", i));
    }
    const double took = seconds([&] {
        int index = 0;
        for (int i = 0; i < n; ++i)
            epanet_toolkit::check(toolkit.add_node(project, node_names[static_cast<std::size_t>(i)].c_str(),
                                                   epanet_toolkit::junction, &index),
                                  "EN_addnode");
        for (int i = 0; i < n; ++i)
            epanet_toolkit::check(toolkit.add_link(project, link_names[static_cast<std::size_t>(i)].c_str(),
                                                   epanet_toolkit::pipe, node_names[static_cast<std::size_t>(i)].c_str(),
                                                   node_names[static_cast<std::size_t>((i + 1) % n)].c_str(), &index),
                                  "EN_addlink");
    });
    toolkit.close(project);
    toolkit.remove(project);
    return took;
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_editing_{}", getpid());
    fs::create_directories(dir);
    try {
        const epanet_toolkit toolkit = epanet_toolkit::from_environment();
        std::vector<double> ours, theirs, ours_double;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            ours.push_back(add_ours(kPipes, dir));
            ours_double.push_back(add_ours(2 * kPipes, dir));
            theirs.push_back(add_theirs(toolkit, kPipes, dir));
        }
        fmt::print(stderr, "model editing: {} pipes and nodes added and joined in {:.4f} s (EPANET {:.4f} s), "
                           "{} in {:.4f} s\n",
                   kPipes, median(ours), median(theirs), 2 * kPipes, median(ours_double));
        fmt::print("add_pipes_vs_epanet {:.2f} goal<=3\n", median(ours) / median(theirs));
        fmt::print("add_pipes_scaling {:.2f} goal<=2.2\n", median(ours_double) / median(ours));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_model_editing: %s\n", error.what());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
