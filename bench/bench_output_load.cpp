// Measures loading the output of a transient run into the items against reading the same bytes with fread.
// The case, a line of pipes between two suppliers (about 1,000 output rows in all), is built by case_build;
// the stand-in steady.exe lays its output file out, and the bench extends that file to 10,000 output times
// the way a long transient run leaves it. The plain side reads a file of exactly the output's values,
// extremes and output times.
#include "model/flumo_model.h"
#include "simulation/flumo_launcher.h"
#include "zunto.h"

#include "bench_pipe_line.h"
#include "bench_timing.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPipes = 10;     // pipes in a line, each of kElements elements
constexpr int kElements = 22;  // 220 m at 1000 m/s and a time step of 0.01 s
constexpr int kSteps = 10000;  // output times of a long transient run
constexpr int kRepeats = 5;    // the median of these many runs is reported

void check(int status)
{
    if (status != 0)
        throw std::runtime_error(zunto_file::get_last_error());
}

// Extends the steady output to kSteps output times, as a long run leaves it; returns the bytes of values,
// extremes and output times the file then holds.
std::size_t extend_output(const std::string& path)
{
    int h = 0;
    check(Crezun(&h, path.c_str(), path.c_str(), 'A', 'u'));
    const int order[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};
    std::size_t floats = kSteps;
    std::vector<float> times(kSteps);
    for (int t = 0; t < kSteps; ++t)
        times[static_cast<std::size_t>(t)] = 0.01f * static_cast<float>(t);
    int table[ZUNTO_MAX_RANGES * 3] = {1, kSteps, 1};
    check(Putelt(&h, "OUTPUT_TIME", "Value", table, order, times.data()));
    char group[ZUNTO_NAME_BUF] = {}, cell[ZUNTO_NAME_BUF] = {};
    for (int status = Inqfst(&h, group, cell); status == 0; status = Inqnxt(&h, group, cell)) {
        if (std::string(group).rfind("OUTP_", 0) != 0)
            continue;
        int rows = 0;
        check(Getiat(&h, group, "N_values", &rows));
        if (rows == 0)
            continue;
        std::vector<float> values(static_cast<std::size_t>(rows) * kSteps);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i % 977);
        int range[ZUNTO_MAX_RANGES * 3] = {1, rows, 1, 1, kSteps, 1};
        check(Putelt(&h, group, "Value", range, order, values.data()));
        floats += values.size() + 4 * static_cast<std::size_t>(rows);
    }
    int count = kSteps;
    check(Putiat(&h, "OUTPUT_TIME", "N_timesteps", &count));
    check(Clszun(&h));
    return floats * sizeof(float);
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_output_{}", getpid());
    fs::create_directories(dir);
    const std::string source = (dir / "line.json").string(), case_path = (dir / "line.hxi").string();
    const std::string output_path = (dir / "line.hxo").string(), plain = (dir / "line.raw").string();
    bench_pipe_line::build_case({kPipes, 101, 220.0f, kElements,
                                 "{\"CASE_INFORMATION\": {\"View_mask\": [120029708]}, "
                                 "\"CALC_CONTR_DATA\": {\"Time_step\": [0.01, 0.01, 0.01, 0.01]}}"},
                                source, case_path);
    start_process(std::string(FLUMO_INSTALLATION_DIR) + "steady.exe", " \"" + case_path + "\" \"", false);
    const std::size_t bytes = extend_output(output_path);
    {
        std::vector<char> plain_bytes(bytes, 1);
        std::FILE* f = std::fopen(plain.c_str(), "wb");
        std::fwrite(plain_bytes.data(), 1, plain_bytes.size(), f);
        std::fclose(f);
    }

    flumo_model model(case_path, FLUMO_INSTALLATION_DIR);
    std::vector<char> buffer(bytes);
    std::vector<double> ratios, ours_times, theirs_times;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        double ours = 0, theirs = 0;
        // Warm both files, then time one whole load of each.
        for (int warm = 0; warm < 2; ++warm) {
            ours = seconds([&] { model.reload_output(); });
            theirs = seconds([&] {
                std::FILE* f = std::fopen(plain.c_str(), "rb");
                if (std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size())
                    throw std::runtime_error("short read");
                std::fclose(f);
            });
        }
        ratios.push_back(ours / theirs);
        ours_times.push_back(ours);
        theirs_times.push_back(theirs);
    }
    if (model.get_time_steps().size() != static_cast<std::size_t>(kSteps) ||
        model.get_component("P P9").get_property("Head").get_series_pipe().back().size() != kSteps)
        throw std::runtime_error("the output was not loaded whole");
    model.close();
    fs::remove_all(dir);
    fmt::print(stderr, "output load: {:.4f} s for {:.1f} MB (fread {:.4f} s)\n", median(ours_times),
               static_cast<double>(bytes) / 1e6, median(theirs_times));
    fmt::print("output_load_vs_fread {:.2f} goal<=2\n", median(ratios));
    return 0;
}
