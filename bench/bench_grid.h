// The grid network that the case-storage benchmarks open and save: rows x columns nodes, each joined by a
// pipe to its right and lower neighbour, fed by one supplier (a reservoir) at a corner. It is built as a
// case by case_build from a readable source (the program, definitions sources and template named by the
// FLUMO_CASE_BUILDER, FLUMO_DEFINITIONS_SOURCES and FLUMO_CASE_TEMPLATE definitions of the build), and
// written as the same network in an EPANET input file.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench_grid {

inline std::string node_name(int row, int column) { return fmt::format("J{}_{}", row, column); }

// Nodes, pipes and the supplier.
inline int item_count(int rows, int columns) { return rows * columns + rows * (columns - 1) + (rows - 1) * columns + 1; }

// The grid as a readable case source: nodes keyed from 1, then the pipes, then the supplier.
inline void write_case_source(int rows, int columns, const std::string& path)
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

// The grid as a case file at case_path; its source is left in dir.
inline void build_case(int rows, int columns, const std::filesystem::path& dir, const std::string& case_path)
{
    const std::string source = (dir / fmt::format("grid_{}x{}.json", rows, columns)).string();
    write_case_source(rows, columns, source);
    const std::string command = fmt::format("{} {} {} {} {}", FLUMO_CASE_BUILDER, FLUMO_DEFINITIONS_SOURCES,
                                            FLUMO_CASE_TEMPLATE, source, case_path);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("building the grid case failed: " + command);
}

// The same grid as an EPANET input file.
inline void write_inp(int rows, int columns, const std::string& path)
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

} // namespace bench_grid
