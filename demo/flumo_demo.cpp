// The demonstration: reads the sample installation given as the first argument (the program directory)
// and prints what its containers and its type definitions hold.
#include "definitions/flumo_def.h"
#include "zunto.h"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <vector>

namespace {

// The groups of the container library's sample file, with their cell counts.
bool show_sample_container(const std::string& dir) {
    std::string path = dir + "sample.dat";
    int handle = 0;
    if (Crezun(&handle, path.c_str(), path.c_str(), ' ', 'r') != 0) {
        char text[ZUNTO_ERROR_BUF];
        Zunerr(0, text);
        fmt::print(stderr, "{}\n", text);
        return false;
    }
    char group[ZUNTO_NAME_BUF], cell[ZUNTO_NAME_BUF];
    for (int rc = Inqfst(&handle, group, cell); rc == 0; rc = Inqnxt(&handle, group, cell)) {
        int max = 0;
        Inqmxi(&handle, group, &max);
        fmt::print("group {} (cell {}): {} cells\n", group, cell, max);
    }
    Clszun(&handle);
    return true;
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
    std::string dir = argc > 1 ? argv[1] : "";
    bool ok = show_sample_container(dir);
    ok = show_definitions(dir) && ok;
    return ok ? 0 : 1;
}
