// Measures loading the output of a transient run into the items against reading the same bytes with fread.
// The case, a line of pipes between two suppliers (about 1,000 output rows in all), is built by case_build;
// the stand-in steady.exe lays its output file out, and the bench extends that file to 10,000 output times
// the way a long transient run leaves it. The plain side reads a file of exactly the output's values,
// extremes and output times.
#include "model/flumo_model.h"
#include "simulation/flumo_launcher.h"

#include "bench_pipe_line.h"
#include "bench_timing.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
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
    const std::size_t bytes = bench_pipe_line::write_output_times(output_path, kSteps, 0.0f, 1.0f);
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
