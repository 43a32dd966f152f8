// Measures opening and saving a case against the EPANET toolkit on the same grid network: a grid of nodes,
// each joined by a pipe to its right and lower neighbour, fed by one supplier (a reservoir) at a corner.
// The case is built by case_build from a readable source; the EPANET side is the same grid as an input file,
// timed through the toolkit library of the owa-epanet package (loaded at run time, path in FLUMO_EPANET_LIB),
// so that neither side pays an interpreter's overhead.
#include "model/flumo_model.h"

#include "epanet_toolkit.h"
#include "bench_timing.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRepeats = 3; // the median of these many runs is reported

std::string node_name(int row, int column) { return fmt::format("J{}_{}", row, column); }

// The grid as a readable case source: nodes keyed from 1, then the pipes, then the supplier.
void write_case_source(int rows, int columns, const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        throw std::runtime_error("cannot write " + path);
    const auto node_key = [columns](int row, int column) { return fmt::format("N{:0>7}", row * columns + column + 1); };
    std::fputs("{\"nodes\": [\n", out);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            fmt::print(out, "{}{{\"key\": \"{}\", \"type\": \"HNODE\", \"name\": \"{}\", \"position\": [{}, {}], "
                            "\"values\": {{\"Elevation\": 10.0, \"Demand\": 0.001}}}}\n",
                       r + c == 0 ? "" : ",", node_key(r, c), node_name(r, c), c * 10, r * 10);
    std::fputs("], \"physical\": [\n", out);
    int key = rows * columns;
    const auto pipe = [&](int r1, int c1, int r2, int c2, bool first) {
        fmt::print(out,
                   "{}{{\"key\": \"H{:0>7}\", \"type\": \"PIPE\", \"name\": \"P{}\", \"position\": [{}, {}], "
                   "\"nodes\": [\"{}\", \"{}\"], \"values\": {{\"Geometry input\": \"Length\", \"Length\": 100.0, "
                   "\"Cross section\": \"Circular\", \"Inner diameter\": 0.3, \"Wall thickness\": 0.01, "
                   "\"Wave speed mode\": \"Calculated\", \"Wall roughness\": 0.0001, \"Initial discharge\": 0.0}}}}\n",
                   first ? "" : ",", ++key, key, (c1 + c2) * 5, (r1 + r2) * 5, node_key(r1, c1), node_key(r2, c2));
    };
    bool first = true;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (c + 1 < columns) {
                pipe(r, c, r, c + 1, first);
                first = false;
            }
            if (r + 1 < rows)
                pipe(r, c, r + 1, c, false);
        }
    fmt::print(out,
               ",{{\"key\": \"H{:0>7}\", \"type\": \"SUPPLIER\", \"name\": \"Reservoir\", \"position\": [-10, 0], "
               "\"nodes\": [\"{}\"], \"values\": {{\"Boundary type\": \"Head\", \"Head\": 50.0}}}}\n]}}\n",
               ++key, node_key(0, 0));
    std::fclose(out);
}

void build_case(int rows, int columns, const fs::path& dir, const std::string& case_path)
{
    const std::string source = (dir / fmt::format("grid_{}x{}.json", rows, columns)).string();
    write_case_source(rows, columns, source);
    const std::string command = fmt::format("{} {} {} {} {}", FLUMO_CASE_BUILDER, FLUMO_DEFINITIONS_SOURCES,
                                            FLUMO_CASE_TEMPLATE, source, case_path);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("building the grid case failed: " + command);
}

// The same grid as an EPANET input file.
void write_inp(int rows, int columns, const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::fputs("[TITLE]\nGrid\n\n[JUNCTIONS]\n", out);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            fmt::print(out, " {}\t10\t1\n", node_name(r, c));
    std::fputs("\n[RESERVOIRS]\n R1\t50\n\n[PIPES]\n", out);
    int key = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (c + 1 < columns)
                fmt::print(out, " P{}\t{}\t{}\t100\t300\t100\t0\tOpen\n", ++key, node_name(r, c), node_name(r, c + 1));
            if (r + 1 < rows)
                fmt::print(out, " P{}\t{}\t{}\t100\t300\t100\t0\tOpen\n", ++key, node_name(r, c), node_name(r + 1, c));
        }
    fmt::print(out, " P{}\tR1\t{}\t100\t300\t100\t0\tOpen\n", ++key, node_name(0, 0));
    std::fputs("\n[OPTIONS]\n Units\tLPS\n Headloss\tH-W\n\n[END]\n", out);
    std::fclose(out);
}

// Every item and every input changed, so that a save writes every record and value cell.
void touch_everything(flumo_model& model, int rows, int columns)
{
    const auto touch = [](flumo_item& item) {
        item.set_modified(true);
        for (auto& [description, property] : item)
            if (property.is_input())
                property.set_modified(true);
    };
    for (auto& [key, component] : model)
        touch(component);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            touch(model.get_node("N " + node_name(r, c)));
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_storage_{}", getpid());
    fs::create_directories(dir);
    try {
        const epanet_toolkit toolkit = epanet_toolkit::from_environment();
        const std::string installation = FLUMO_INSTALLATION_DIR;
        const std::string grid = (dir / "grid.hxi").string();
        const std::string large = (dir / "large.hxi").string();
        const std::string inp = (dir / "grid.inp").string();
        const std::string report = (dir / "epanet.rpt").string();
        build_case(100, 150, dir, grid);
        build_case(200, 300, dir, large);
        write_inp(100, 150, inp);

        std::vector<double> open_ours, open_theirs, save_ours, save_theirs, one_change, open_large;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            const std::string work = (dir / "work.hxi").string();
            fs::copy_file(grid, work, fs::copy_options::overwrite_existing);
            // Opening only: the model is let go outside the timed part.
            std::unique_ptr<flumo_model> opened;
            open_ours.push_back(seconds([&] { opened = std::make_unique<flumo_model>(work, installation); }));
            opened.reset();
            open_large.push_back(seconds([&] { opened = std::make_unique<flumo_model>(large, installation); }));
            opened.reset();
            {
                flumo_model model(work, installation);
                touch_everything(model, 100, 150);
                save_ours.push_back(seconds([&] { model.save_model_input(); }));
            }
            {
                flumo_model model(work, installation);
                model.get_component(fmt::format("P P{}", 100 * 150 + 777)).get_property("Inner diameter").set_scalar(0.25f + 0.01f * repeat);
                one_change.push_back(seconds([&] { model.save_model_input(); }));
            }

            epanet_toolkit::project project = nullptr;
            epanet_toolkit::check(toolkit.create(&project), "EN_createproject");
            open_theirs.push_back(seconds([&] { epanet_toolkit::check(toolkit.open(project, inp.c_str(), report.c_str(), ""), "EN_open"); }));
            const std::string saved = (dir / "saved.inp").string();
            save_theirs.push_back(seconds([&] { epanet_toolkit::check(toolkit.save(project, saved.c_str()), "EN_saveinpfile"); }));
            toolkit.close(project);
            toolkit.remove(project);
        }
        const double ours_open = median(open_ours), ours_save = median(save_ours);
        fmt::print(stderr, "case storage: open {:.3f} s (EPANET {:.3f} s), full save {:.3f} s (EPANET {:.3f} s), "
                           "one-change save {:.3f} s, open of the 200 x 300 grid {:.3f} s\n",
                   ours_open, median(open_theirs), ours_save, median(save_theirs), median(one_change),
                   median(open_large));
        fmt::print("case_open_vs_epanet {:.2f} goal<=1.0\n", ours_open / median(open_theirs));
        fmt::print("case_save_vs_epanet {:.2f} goal<=1.0\n", ours_save / median(save_theirs));
        fmt::print("case_save_one_change_vs_full {:.3f} goal<=0.05\n", median(one_change) / ours_save);
        fmt::print("case_open_scaling {:.2f} goal<=2.2\n", median(open_large) / ours_open);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_case_storage: %s\n", error.what());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
