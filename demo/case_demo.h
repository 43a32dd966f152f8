// The demonstration's case: made new, edited, saved, opened again and printed.
#pragma once

#include <string>

// Works in a scratch folder that it removes again; true when every step worked.
bool show_new_case(const std::string& program_dir);
