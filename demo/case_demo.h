// The demonstration's case: made new, edited, saved, opened again and printed.
#pragma once

#include <string>

// Makes the case "demo.hxi" in the folder and leaves it there; true when every step worked.
bool show_new_case(const std::string& program_dir, const std::string& folder);
