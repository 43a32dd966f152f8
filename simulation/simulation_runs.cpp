// Stopping a transient simulation that runs in the background and taking up its results once it ended.
// The simulator runs themselves are not in place yet; stopping and finalising serve the model's close.
#include "model/flumo_model.h"

#include <stdexcept>

namespace {

constexpr const char* status_group = "STATUS";
constexpr const char* stop_request = "Unsteady_stopped";
constexpr const char* not_running = "Simulation is not running";
constexpr const char* terminating_error = "Unsteady has encountered a terminating error";

} // namespace

void flumo_model::stop_simulation()
{
    if (!is_simulation_running())
        throw std::runtime_error(not_running);
    // The simulator polls the case file for the request; closing commits it.
    case_file.open();
    std::vector<int> stop{1};
    case_file.write_int_elements(status_group, stop_request, zunto_file::single_elem_uindex, stop);
    case_file.close();
    finalize_unsteady();
}

void flumo_model::finalize_unsteady()
{
    if (process && process.wait() != 0)
        throw std::runtime_error(terminating_error);
    if (!case_file.is_open())
        case_file.open();
    if (!output_file.is_open())
        output_file.open();
    reload_component_indices();
    reload_output();
    load_unsteady_messages();
}
