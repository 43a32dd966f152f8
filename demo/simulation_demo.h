// The demonstration's simulation: the sample pipeline run to its steady state and through a transient run.
#pragma once

#include <string>

// Works on a copy of the installation's sample case, "pipeline.hxi" in the folder, and leaves it there with
// its results; true when every step worked.
bool show_simulation(const std::string& program_dir, const std::string& folder);
