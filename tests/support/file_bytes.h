// The bytes a file holds, read whole: what the tests compare a file with after a call that must leave it
// alone, or copy over it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace flumo_test {

// Every byte of the file at the path; empty when it cannot be read.
inline std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace flumo_test
