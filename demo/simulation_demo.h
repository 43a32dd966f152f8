// The demonstration's simulation: the sample pipeline run to its steady state and through a transient run.
#pragma once

#include <string>

// Works on a copy of the sample pipeline in a scratch folder that it removes again; true when every step
// worked.
bool show_simulation(const std::string& program_dir);
