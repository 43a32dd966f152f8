// Measures how adding control components and joining and deleting signal lines grows with their number:
// each new item is given a default name that no item holds, and each line a free key, and each deleted line
// leaves the model's lists, so that a model which looked for them among all the items would take four times
// as long for twice as many. Making the cases and adding the controllers that lines join are not timed.
#include "model/flumo_model.h"

#include "bench_timing.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kItems = 4000;
constexpr int kRepeats = 5; // the median of these many runs is reported
// Joining and deleting take a hundredth of the time adding takes, and a case of controllers serves every
// run: the median of more runs.
constexpr int kJoinRepeats = 15;

// The time to add n PID controllers to a new case.
double add_controls(int n, const fs::path& dir)
{
    const std::string case_path = (dir / fmt::format("controls_{}.hxi", n)).string();
    fs::remove(case_path);
    flumo_model model(case_path, FLUMO_INSTALLATION_DIR);
    return seconds([&] {
        for (int i = 0; i < n; ++i)
            model.add_component("PID controller", {10.0f * static_cast<float>(i), 0.0f});
    });
}

// A new case holding n + 1 PID controllers, added before any timing, whose signal lines join_lines joins
// again and again.
class controller_chain {
public:
    controller_chain(int n, const fs::path& dir)
        : model(case_at(dir / fmt::format("lines_{}.hxi", n)), FLUMO_INSTALLATION_DIR)
    {
        for (int i = 0; i <= n; ++i)
            controllers.push_back(&model.add_component("PID controller", {10.0f * static_cast<float>(i), 0.0f}));
    }

    struct line_times {
        double joined;  // seconds to join the lines
        double deleted; // seconds to delete them again
    };

    // The times to join n signal lines, each from the output of a controller to the first input of the
    // next, and to delete them again one by one in the order they were joined, which leaves the case as
    // it was for the next run.
    line_times join_and_delete_lines()
    {
        std::vector<flumo_item*> lines;
        lines.reserve(controllers.size());
        line_times times{};
        times.joined = seconds([&] {
            for (std::size_t i = 0; i + 1 < controllers.size(); ++i)
                lines.push_back(&model.connect(*controllers[i], 1, *controllers[i + 1], 1));
        });
        times.deleted = seconds([&] {
            for (flumo_item* line : lines)
                model.delete_sig_line(static_cast<flumo_sig_line&>(*line));
        });
        return times;
    }

private:
    static std::string case_at(const fs::path& path)
    {
        fs::remove(path);
        return path.string();
    }

    flumo_model model;
    std::vector<flumo_component*> controllers;
};

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / fmt::format("flumo_bench_control_names_{}", getpid());
    fs::create_directories(dir);
    try {
        std::vector<double> added, added_double, joined, joined_double, deleted, deleted_double;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            added.push_back(add_controls(kItems, dir));
            added_double.push_back(add_controls(2 * kItems, dir));
        }
        controller_chain chain(kItems, dir);
        controller_chain chain_double(2 * kItems, dir);
        for (int repeat = 0; repeat < kJoinRepeats; ++repeat) {
            const auto times = chain.join_and_delete_lines();
            const auto times_double = chain_double.join_and_delete_lines();
            joined.push_back(times.joined);
            deleted.push_back(times.deleted);
            joined_double.push_back(times_double.joined);
            deleted_double.push_back(times_double.deleted);
        }
        fmt::print(stderr, "control names: {} control components added in {:.4f} s, {} in {:.4f} s; {} signal lines "
                           "joined in {:.4f} s, {} in {:.4f} s; deleted in {:.4f} s and {:.4f} s\n",
                   kItems, median(added), 2 * kItems, median(added_double), kItems, median(joined), 2 * kItems,
                   median(joined_double), median(deleted), median(deleted_double));
        fmt::print("control_add_scaling {:.2f} goal<=2.2\n", median(added_double) / median(added));
        fmt::print("signal_join_scaling {:.2f} goal<=2.2\n", median(joined_double) / median(joined));
        fmt::print("signal_delete_scaling {:.2f} goal<=2.2\n", median(deleted_double) / median(deleted));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_control_names: %s\n", error.what());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
