// Exported helpers of the model library: the 64-bit image test for run-time libraries and the splitting
// of an item's stored keyword text.
#pragma once

#include <string>
#include <vector>

namespace flumo_helper_functions {

// True when the file is a 64-bit image: a portable executable for x86-64 or ARM64, or an ELF file of
// class 64. Throws std::invalid_argument "File <path> does not exist." when nothing is at the path;
// every file that cannot be opened or recognised gives false.
bool is_64bit_dll(const std::string& path);

// Splits a stored keyword text back into its keywords. Keywords are separated by single blanks; a
// keyword in double quotes may hold blanks, and the one character after its closing quote (the
// separator) is skipped. Every token is returned, an empty one too.
std::vector<std::string> split_keywords(std::string text);

} // namespace flumo_helper_functions
