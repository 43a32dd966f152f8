// Stress of reads that another program's copy over the file overlaps: counts how the openings, reloads and
// output readings of a model turn out while another process writes one file over the case or its output
// file in place. Not a benchmark (bench/run leaves it out): run it by hand, as
//
//   rewrite_stress [rounds] [pairs]
//
// Two cases of one structure (a chain of `pairs` node-pipe pairs, 3,000 by default) are made from one parent
// by one save each, A with every value from generation 1 and B from generation 2: they have the same size,
// the same pages and the same counts of changes in their headers. A writer process copies them over the case
// in place, without emptying it (in blocks of cp's size, or in one call), or as cp does (emptying it first);
// repeatedly (B, A, B, ... 2 ms apart, until stopped) or once at a random moment of the read. Each opening and each
// reload is counted as A, B, mixed (values of both, or of neither), failed with the rewrite text, or failed
// otherwise. The output files likewise: two outputs of one run of the case, every value positive in A and
// negative in B, and each reading of the output counted by the values of the pipes' heads and discharges.
#include "model/flumo_model.h"
#include "simulation/flumo_launcher.h"
#include "zunto.h"

#include "support/file_bytes.h"
#include "support/rewriting_writer.h"

#include "bench_pipe_line.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using flumo_test::overwrite;
using flumo_test::rewriting_writer;
using namespace std::chrono;

namespace {

constexpr const char* kRewritten = "another program wrote over it in place while it was read";
constexpr int kSteps = 40; // output times of the output files

// Makes the case the parent holds into generation g by one save.
void save_generation(const std::string& path, int g)
{
    flumo_model model(path, FLUMO_INSTALLATION_DIR);
    for (flumo_node* node : model.get_all_nodes())
        node->get_property("Elevation").set_scalar(static_cast<float>(g));
    for (flumo_component* pipe : model.get_all_pipes())
        pipe->get_property("Length").set_scalar(100.0f + static_cast<float>(g));
    model.save_model_input();
    model.close();
}

enum outcome { from_a, from_b, mixed, rewritten, other_failure, outcome_count };
const char* const outcome_names[] = {"A", "B", "mixed", "failed with the rewrite text", "failed otherwise"};

struct tally {
    int counts[outcome_count] = {};
    std::map<std::string, int> other_texts; // the other failures, by text
    void add(outcome o) { ++counts[o]; }
    void failed(const std::exception& e)
    {
        const std::string text = e.what();
        if (text.find(kRewritten) != std::string::npos) {
            add(rewritten);
        } else {
            add(other_failure);
            ++other_texts[text];
        }
    }
    std::string line() const
    {
        std::string s;
        for (int o = 0; o < outcome_count; ++o)
            s += fmt::format("{}{} {}", o ? ", " : "", counts[o], outcome_names[o]);
        for (const auto& [text, n] : other_texts)
            s += fmt::format("\n      {} x {}", n, text);
        return s;
    }
};

// The generations of the model's values: node elevations g and pipe lengths 100 + g.
outcome classify_case(flumo_model& model)
{
    std::set<int> seen;
    for (flumo_node* node : model.get_all_nodes())
        seen.insert(static_cast<int>(node->get_property("Elevation").get_scalar_float()));
    for (flumo_component* pipe : model.get_all_pipes())
        seen.insert(static_cast<int>(pipe->get_property("Length").get_scalar_float()) - 100);
    if (seen == std::set<int>{1})
        return from_a;
    if (seen == std::set<int>{2})
        return from_b;
    return mixed;
}

// Every value of the pipes' heads and discharges: positive in A, negative in B, never 0.
outcome classify_output(flumo_model& model)
{
    bool positive = false, negative = false, neither = false;
    for (flumo_component* pipe : model.get_all_pipes())
        for (const char* quantity : {"Head", "Discharge"})
            for (const auto& row : pipe->get_property(quantity).get_series_pipe())
                for (float v : row) {
                    positive = positive || v > 0;
                    negative = negative || v < 0;
                    neither = neither || v == 0 || v != static_cast<float>(static_cast<int>(v));
                }
    if (positive && !negative && !neither)
        return from_a;
    if (negative && !positive && !neither)
        return from_b;
    return mixed;
}

double seconds_of(const std::function<void()>& f)
{
    const auto start = steady_clock::now();
    f();
    return duration<double>(steady_clock::now() - start).count();
}

struct scenario {
    overwrite how;
    bool repeat;
};

// The writer of a scenario over the file at the path: repeated, one that copies b and a over it by turns, 2 ms
// apart, until it is stopped; single, one that copies b over it once, `delay` after it starts.
std::unique_ptr<rewriting_writer> start_writer(const scenario& s, const std::string& path, const std::string& a,
                                               const std::string& b, microseconds delay = microseconds(0))
{
    if (s.repeat)
        return std::make_unique<rewriting_writer>(path, std::vector{b, a}, s.how, microseconds(0), true,
                                                  milliseconds(2));
    return std::make_unique<rewriting_writer>(path, std::vector{b}, s.how, delay, false);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 3000;
    const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_rewrite_stress_{}", getpid());
    fs::create_directories(dir);
    const std::string source = (dir / "chain.json").string(), parent = (dir / "parent.hxi").string();
    bench_pipe_line::build_case({pairs, 2, 100.0f, 0, ""}, source, parent);
    const std::string a = (dir / "a.hxi").string(), b = (dir / "b.hxi").string(), file = (dir / "case.hxi").string();
    fs::copy_file(parent, a);
    fs::copy_file(parent, b);
    save_generation(a, 1);
    save_generation(b, 2);
    const std::string case_a = flumo_test::file_bytes(a), case_b = flumo_test::file_bytes(b);
    fmt::print("cases: {} pairs, {} and {} bytes, headers {} the same\n", pairs, case_a.size(), case_b.size(),
               case_a.compare(24, 16, case_b, 24, 16) == 0 ? "are" : "are not");

    // The output: a steady run of the parent's copy, extended to kSteps output times in one flush each.
    const fs::path run = dir / "run";
    fs::create_directories(run);
    const std::string run_case = (run / "case.hxi").string(), run_output = (run / "case.hxo").string();
    fs::copy_file(parent, run_case);
    start_process(std::string(FLUMO_INSTALLATION_DIR) + "steady.exe", " \"" + run_case + "\" \"", true).wait();
    const std::string steady = flumo_test::file_bytes(run_output);
    std::string output_a, output_b;
    for (auto [bytes, sign] : {std::pair{&output_a, 1.0f}, std::pair{&output_b, -1.0f}}) {
        std::ofstream(run_output, std::ios::binary | std::ios::trunc) << steady;
        bench_pipe_line::write_output_times(run_output, kSteps, 1.0f, sign);
        *bytes = flumo_test::file_bytes(run_output);
    }
    fmt::print("outputs: {} and {} bytes, headers {} the same\n", output_a.size(), output_b.size(),
               output_a.compare(24, 16, output_b, 24, 16) == 0 ? "are" : "are not");

    std::mt19937 random(12345);
    const std::vector<scenario> scenarios = {{overwrite::in_place, true},   {overwrite::in_place, false},
                                             {overwrite::truncating, true}, {overwrite::truncating, false},
                                             {overwrite::one_call, true},   {overwrite::one_call, false}};
    for (const scenario& s : scenarios) {
        const std::string what = fmt::format("{}, {}", overwrite_name(s.how), s.repeat ? "repeated" : "single");
        // Openings and reloads of the case.
        tally opens, reloads;
        flumo_test::write_over(file, case_a, overwrite::truncating);
        double open_time = 0;
        for (int i = 0; i < 3; ++i)
            open_time += seconds_of([&] { flumo_model(file, FLUMO_INSTALLATION_DIR).close(); }) / 3;
        std::uniform_int_distribution<long> moment(0, static_cast<long>(open_time * 1e6));
        {
            std::unique_ptr<rewriting_writer> writer;
            if (s.repeat)
                writer = start_writer(s, file, case_a, case_b);
            for (int round = 0; round < rounds; ++round) {
                if (!s.repeat) {
                    flumo_test::write_over(file, case_a, overwrite::truncating);
                    writer = start_writer(s, file, case_a, case_b, microseconds(moment(random)));
                }
                std::unique_ptr<flumo_model> model;
                try {
                    model = std::make_unique<flumo_model>(file, FLUMO_INSTALLATION_DIR);
                    opens.add(classify_case(*model));
                } catch (const std::exception& e) {
                    opens.failed(e);
                }
                if (!s.repeat) {
                    writer->stop();
                    // The reload: of a model opened on A whole, while B is copied over it.
                    model.reset();
                    flumo_test::write_over(file, case_a, overwrite::truncating);
                    try {
                        model = std::make_unique<flumo_model>(file, FLUMO_INSTALLATION_DIR);
                    } catch (const std::exception&) {
                        continue;
                    }
                    writer = start_writer(s, file, case_a, case_b, microseconds(moment(random)));
                }
                if (!model)
                    continue;
                try {
                    model->reload_input();
                    reloads.add(classify_case(*model));
                } catch (const std::exception& e) {
                    reloads.failed(e);
                }
                if (!s.repeat)
                    writer->stop();
            }
        }
        fmt::print("{}:\n  openings: {}\n  reloads:  {}\n", what, opens.line(), reloads.line());

        // Readings of the output.
        tally readings;
        flumo_test::write_over(run_output, output_a, overwrite::truncating);
        flumo_model model(run_case, FLUMO_INSTALLATION_DIR);
        const double load_time = seconds_of([&] { model.reload_output(); });
        std::uniform_int_distribution<long> load_moment(0, static_cast<long>(load_time * 1e6));
        {
            std::unique_ptr<rewriting_writer> writer;
            if (s.repeat)
                writer = start_writer(s, run_output, output_a, output_b);
            for (int round = 0; round < rounds; ++round) {
                if (!s.repeat) {
                    flumo_test::write_over(run_output, output_a, overwrite::truncating);
                    writer = start_writer(s, run_output, output_a, output_b, microseconds(load_moment(random)));
                }
                try {
                    model.reload_output();
                    readings.add(classify_output(model));
                } catch (const std::exception& e) {
                    readings.failed(e);
                }
                if (!s.repeat)
                    writer->stop();
            }
        }
        model.close();
        fmt::print("  output readings: {}\n", readings.line());
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
