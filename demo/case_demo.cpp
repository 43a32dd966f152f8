// The demonstration's case: a new case made in the given folder, a few global variables, modes and units
// set, saved, opened again and printed. The case stays for the user to open.
#include "demo/case_demo.h"

#include "model/flumo_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Prints what a reopened case holds, to show that the set values, modes and units came back from
// the saved file.
void print_case(flumo_model& model)
{
    fmt::print("case {} (saved by simulator {}; definitions {})\n", model.get_case_path(), model.get_model_version(),
               model.get_def_version());
    for (const char* name : {"Density", "Time step", "Simulation time", "Gravitational acceleration"})
        fmt::print("  {:<28} {}\n", name, model.get_property(name).get_scalar_float());
    for (const char* name : {"Fluid name", "Rheology type"})
        fmt::print("  {:<28} {}\n", name, model.get_property(name).get_scalar_str());
    // A mode or option counts as on only when its property reads exactly 1.0; any other value, 0
    // included, leaves it out of the list.
    std::vector<std::string> on;
    for (const mode_option_definition& option : get_mode_option_definitions())
        if (model.get_property(option.name).get_scalar_float() == 1.0f)
            on.push_back(option.name);
    fmt::print("  modes and options on: {}\n", fmt::join(on, ", "));
    // Each unit row is read by its first two entries, joined by a space. Sorting the rows orders
    // them by the first entry, then the second, so the printout does not depend on the order the
    // model returns.
    std::vector<std::vector<std::string>> units = model.get_case_units();
    std::sort(units.begin(), units.end());
    std::vector<std::string> shown;
    for (const auto& unit : units)
        shown.push_back(unit[0] + " " + unit[1]);
    fmt::print("  units: {}\n", fmt::join(shown, ", "));
}

} // namespace

bool show_new_case(const std::string& program_dir, const std::string& folder)
{
    try {
        // The path is made absolute before the case is made, so that the reopening and the printed
        // name both point at the same file.
        const std::string case_path = fs::absolute(fs::path(folder) / "demo.hxi").string();
        fmt::print("making a new case {}\n", case_path);
        {
            // The block ends the first model, closed and destroyed, before the case file is opened
            // again. The reopened model can then only show what the save wrote.
            std::unique_ptr<flumo_model> model(create_new_flumo_case(case_path, program_dir));
            model->get_property("Density").set_scalar(998.2f);
            model->get_property("Time step").set_scalar(0.005f);
            model->get_property("Simulation time").set_scalar(60.0f);
            model->get_property("Fluid name").set_scalar(std::string("Fresh water"));
            model->get_property("Rheology type").set_scalar(std::string("Newtonian"));
            model->switch_to_transient_mode();
            model->switch_control(true);
            model->set_unit("time", "min");
            model->set_unit("pressure_abs", "bar");
            model->save_model_input();
            model->close();
        }
        fmt::print("saved and opened again:\n");
        // A second model on the same path reads the case from disk, not from the first model's
        // memory.
        flumo_model reopened(case_path, program_dir);
        print_case(reopened);
        return true;
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        return false;
    }
}
