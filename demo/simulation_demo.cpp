// The demonstration's simulation: a copy of the installation's sample case, the pipeline (an upstream
// supplier, a pipe of 20 elements, a downstream supplier), run to its steady state, then through a
// transient run in the background with its progress, and the results printed. The copy stays, with its
// results, for the user to open.
#include "demo/simulation_demo.h"

#include "model/flumo_model.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The status that get_simulation_progress reports, in words: -1 while a background run goes on, else the
// exit code of the last run (0 before any run too).
std::string run_status(int status)
{
    if (status == -1)
        return "running";
    return status == 0 ? "ended normally" : fmt::format("ended with exit code {}", status);
}

} // namespace

bool show_simulation(const std::string& program_dir, const std::string& folder)
{
    try {
        const std::string case_path = fs::absolute(fs::path(folder) / "pipeline.hxi").string();
        fs::copy_file(fs::path(program_dir) / "samples" / "pipeline.hxi", case_path,
                      fs::copy_options::overwrite_existing);
        flumo_model model(case_path, program_dir);
        flumo_component& pipe = model.get_component("P main");
        flumo_component& upstream = model.get_component("S upstream");

        fmt::print("steady state of {}:\n", case_path);
        model.run_steady();
        for (const std::string& message : upstream.get_messages())
            fmt::print("  message of {}: {}\n", upstream.get_complete_name_spec(), message);
        const std::vector<std::vector<float>> head = pipe.get_property("Head").get_series_pipe();
        std::vector<std::string> along;
        for (std::size_t j = 0; j < head.size(); j += 5)
            along.push_back(fmt::format("{:.2f}", head[j].at(0)));
        fmt::print("  head along {} (every 5th of {} grid points, m): {}\n", pipe.get_complete_name_spec(),
                   head.size(), fmt::join(along, ", "));

        // A longer run than the case holds: the changed end time is saved before the run.
        model.get_property("Simulation time").set_scalar(20.0f);
        fmt::print("transient run to {} s in the background:\n",
                   model.get_property("Simulation time").get_scalar_float());
        model.run_unsteady(true);
        while (model.is_simulation_running()) {
            const auto [status, progress] = model.get_simulation_progress();
            fmt::print("  {}, {:.0f}% done\n", run_status(status), progress * 100.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        fmt::print("  {}\n", run_status(model.get_simulation_progress().first));
        model.finalize_unsteady();
        flumo_property& inlet = upstream.get_property("Head 1");
        fmt::print("  {} output times; head at {} between {:.3f} m (t = {} s) and {:.3f} m (t = {} s)\n",
                   model.get_time_steps().size(), upstream.get_complete_name_spec(), inlet.get_extr_min(),
                   inlet.get_extr_tmin(), inlet.get_extr_max(), inlet.get_extr_tmax());
        for (const std::string& message : upstream.get_messages())
            fmt::print("  message of {}: {}\n", upstream.get_complete_name_spec(), message);
        model.close();
        return true;
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        return false;
    }
}
