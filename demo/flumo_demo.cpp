// The demonstration: reads the sample installation given as the first argument (the program directory),
// prints what its containers and its type definitions hold, makes, saves and reopens a new case, and runs
// a copy of the installation's sample case through a steady and a transient run. Both cases stay in the
// folder given as the second argument (the current folder without one).
#include "container/zunto_file.h"
#include "demo/case_demo.h"
#include "demo/simulation_demo.h"
#include "definitions/flumo_def.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The groups of the installation's sample container, each with its cell, its rows and the elements of
// its cell, read as the model library reads every container file.
bool show_sample_container(const std::string& dir) {
    zunto_file sample(dir + "sample.dat", true);
    try {
        sample.open();
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        return false;
    }
    bool ok = true;
    try {
        std::string group = sample.get_first_groupname();
        for (;;) {
            const std::string cell = sample.get_cel_name(group);
            fmt::print("group {} (cell {}): {} rows\n", group, cell, sample.get_maxdim_index(group));
            for (const std::string& element : sample.get_element_names(cell))
                fmt::print("  {} {} of {} bytes\n", element, sample.get_element_type(element),
                           sample.get_element_size(element));
            // The library reports the end of the group list as a failed inquiry.
            try {
                group = sample.get_next_groupname();
            } catch (const zunto_exception&) {
                break;
            }
        }
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        ok = false;
    }
    sample.close();
    return ok;
}

void print_types(const char* kind, const std::vector<std::string>& names) {
    fmt::print("{} types that can be added ({}):\n", kind, names.size());
    for (const std::string& name : names) fmt::print("  {}\n", name);
}

// The type definitions of the installation: version and the types a case can be given.
bool show_definitions(const std::string& dir) {
    try {
        flumo_def definitions(dir);
        fmt::print("type definitions {} in {}\n", definitions.get_version(), definitions.get_def_dir());
        print_types("physical component", definitions.list_phys_comp_types());
        print_types("control component", definitions.list_ctrl_comp_types());
        print_types("node", definitions.list_node_types());
        return true;
    } catch (const std::exception& e) {
        fmt::print(stderr, "{}\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: flumo_demo <installation folder> [<folder for the cases>]\n";
    if (argc < 2 || argc > 3) {
        fmt::print(stderr, "{}", usage);
        return 2;
    }
    // The library takes the installation folder ending in '/'; one named without it is taken as well.
    std::string dir = argv[1];
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    std::error_code unreadable;
    if (!std::filesystem::is_regular_file(dir + "FlumoDef.dat", unreadable)) {
        fmt::print(stderr, "{} is not an installation folder: it holds no FlumoDef.dat\n{}", argv[1], usage);
        return 2;
    }
    // An empty name is no folder (and no path the file system could make absolute).
    if (argc > 2 && argv[2][0] == '\0') {
        fmt::print(stderr, "the name of the folder for the cases is empty\n{}", usage);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argc > 2 ? argv[2] : ".");
    std::error_code failed;
    if (!std::filesystem::create_directories(folder, failed) && failed) {
        fmt::print(stderr, "cannot make the folder {}: {}\n", folder.string(), failed.message());
        return 1;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        fmt::print(stderr, "cannot write in the folder {}: {}\n", folder.string(), std::strerror(errno));
        return 1;
    }
    bool ok = show_sample_container(dir);
    ok = show_definitions(dir) && ok;
    ok = show_new_case(dir, folder.string()) && ok;
    ok = show_simulation(dir, folder.string()) && ok;
    if (ok)
        fmt::print("the cases demo.hxi and pipeline.hxi stay in {}\n", folder.string());
    return ok ? 0 : 1;
}
