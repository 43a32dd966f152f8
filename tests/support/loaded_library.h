// A look into the process's loaded libraries and the journal that a loaded stand-in library keeps.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace flumo_test {

// True when the library at this path is loaded into the process (asked without loading it).
inline bool is_loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// Takes the journal of the loaded stand-in at this path, through its journal and clear calls: the lines
// since the last take.
inline std::vector<std::string> take_library_journal(const std::string& path, const char* journal_call,
                                                     const char* clear_call)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        ADD_FAILURE() << path << " is not loaded";
        return {};
    }
    const auto journal = reinterpret_cast<const char* (*)()>(dlsym(handle, journal_call));
    const auto clear = reinterpret_cast<void (*)()>(dlsym(handle, clear_call));
    std::istringstream text(journal());
    clear();
    dlclose(handle);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

} // namespace flumo_test
