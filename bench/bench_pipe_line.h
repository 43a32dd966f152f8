// The line of pipes between two suppliers that the output benchmark and the rewrite stress build as a case,
// and the output times they write into its output: nodes keyed from 1, a supplier of head at the line's
// start, the pipes, and a supplier of discharge at its end, written as a readable case source and built by
// case_build (the program, definitions sources and template named by the FLUMO_CASE_BUILDER,
// FLUMO_DEFINITIONS_SOURCES and FLUMO_CASE_TEMPLATE definitions of the build).
#pragma once

#include "zunto.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_pipe_line {

struct line_shape {
    int pipes = 1;
    int first_pipe_key = 2;   // the pipes' keys follow on from it; the suppliers take the one before and after
    float length = 100.0f;    // of every pipe, in m
    int elements = 0;         // of every pipe, or 0 to leave the count to the case
    std::string settings;     // what the source sets besides the items (its "set" member), or nothing
};

inline void write_case_source(const std::string& path, const line_shape& line)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        throw std::runtime_error("cannot write " + path);
    std::fputs("{\"nodes\": [\n", out);
    for (int n = 0; n <= line.pipes; ++n)
        fmt::print(out, "{}{{\"key\": \"N{:0>7}\", \"type\": \"HNODE\", \"name\": \"J{}\", \"position\": [{}, 0], "
                        "\"values\": {{\"Elevation\": 0.0}}}}\n",
                   n == 0 ? "" : ",", n + 1, n, n * 10);
    std::fputs("], \"physical\": [\n", out);
    fmt::print(out, "{{\"key\": \"H{:0>7}\", \"type\": \"SUPPLIER\", \"name\": \"up\", \"position\": [-5, 0], "
                    "\"nodes\": [\"N0000001\"], \"values\": {{\"Boundary type\": \"Head\", \"Head\": 100.0}}}}\n",
               line.first_pipe_key - 1);
    const std::string elements = line.elements > 0 ? fmt::format("\"elements\": {}, ", line.elements) : "";
    for (int p = 0; p < line.pipes; ++p)
        fmt::print(out,
                   ",{{\"key\": \"H{:0>7}\", \"type\": \"PIPE\", \"name\": \"P{}\", \"position\": [{}, 0], "
                   "\"nodes\": [\"N{:0>7}\", \"N{:0>7}\"], {}\"values\": {{\"Geometry input\": \"Length\", "
                   "\"Length\": {:.1f}, \"Cross section\": \"Circular\", \"Inner diameter\": 0.3, "
                   "\"Wall thickness\": 0.01, \"Wave speed mode\": \"Specified\", \"Specified wave speed\": 1000.0, "
                   "\"Wall roughness\": 0.0001, \"Initial discharge\": 0.0}}}}\n",
                   line.first_pipe_key + p, p, p * 10 + 5, p + 1, p + 2, elements, line.length);
    fmt::print(out, ",{{\"key\": \"H{:0>7}\", \"type\": \"SUPPLIER\", \"name\": \"down\", \"position\": [{}, 0], "
                    "\"nodes\": [\"N{:0>7}\"], \"values\": {{\"Boundary type\": \"Discharge\", \"Discharge\": 0.1}}}}\n",
               line.first_pipe_key + line.pipes, line.pipes * 10 + 5, line.pipes + 1);
    fmt::print(out, "]{}}}\n", line.settings.empty() ? "" : ", \"set\": " + line.settings);
    std::fclose(out);
}

// Writes the line's source at source_path and builds the case at case_path from it.
inline void build_case(const line_shape& line, const std::string& source_path, const std::string& case_path)
{
    write_case_source(source_path, line);
    const std::string build = fmt::format("\"{}\" \"{}\" \"{}\" \"{}\" \"{}\"", FLUMO_CASE_BUILDER,
                                          FLUMO_DEFINITIONS_SOURCES, FLUMO_CASE_TEMPLATE, source_path, case_path);
    if (std::system(build.c_str()) != 0)
        throw std::runtime_error("case_build failed");
}

// Writes steps output times into the output of a run of the line, as a long transient run leaves it: the
// times 0.01 s apart, and at the i-th value of each group's rows and times sign * (first + i % 977). Gives
// the bytes of values, extremes and output times the file then holds.
inline std::size_t write_output_times(const std::string& path, int steps, float first, float sign)
{
    const auto check = [](int status) {
        if (status != 0)
            throw std::runtime_error(zunto_file::get_last_error());
    };
    int h = 0;
    check(Crezun(&h, path.c_str(), path.c_str(), 'A', 'u'));
    const int order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};
    std::size_t floats = static_cast<std::size_t>(steps);
    std::vector<float> times(static_cast<std::size_t>(steps));
    for (int t = 0; t < steps; ++t)
        times[static_cast<std::size_t>(t)] = 0.01f * static_cast<float>(t);
    int table[ZUNTO_MAX_RANGES * 3] = {1, steps, 1};
    check(Putelt(&h, "OUTPUT_TIME", "Value", table, order, times.data()));
    char group[ZUNTO_NAME_BUF] = {}, cell[ZUNTO_NAME_BUF] = {};
    for (int status = Inqfst(&h, group, cell); status == 0; status = Inqnxt(&h, group, cell)) {
        if (std::string(group).rfind("OUTP_", 0) != 0)
            continue;
        int rows = 0;
        check(Getiat(&h, group, "N_values", &rows));
        if (rows == 0)
            continue;
        std::vector<float> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(steps));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = sign * (first + static_cast<float>(i % 977));
        int range[ZUNTO_MAX_RANGES * 3] = {1, rows, 1, 1, steps, 1};
        check(Putelt(&h, group, "Value", range, order, values.data()));
        floats += values.size() + 4 * static_cast<std::size_t>(rows);
    }
    check(Putiat(&h, "OUTPUT_TIME", "N_timesteps", &steps));
    check(Clszun(&h));
    return floats * sizeof(float);
}

} // namespace bench_pipe_line
