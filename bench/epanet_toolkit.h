// The EPANET toolkit library that the owa-epanet package ships, loaded at run time for the benchmarks
// that measure this library side by side with it. bench/run installs the package into a virtual
// environment under the build folder and names the library in FLUMO_EPANET_LIB; calling the library
// directly keeps an interpreter's overhead out of both sides.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

struct epanet_toolkit {
    using project = void*;

    // Toolkit codes of the kinds and options the benchmarks use.
    static constexpr int junction = 0;  // EN_JUNCTION
    static constexpr int pipe = 1;      // EN_PIPE
    static constexpr int lps = 5;       // EN_LPS: flows in litres per second
    static constexpr int hazen_williams = 0; // EN_HW
    static constexpr int node_count = 0;     // EN_NODECOUNT
    static constexpr int link_count = 2;     // EN_LINKCOUNT
    static constexpr int elevation = 0;      // EN_ELEVATION: a junction's elevation, a reservoir's head
    static constexpr int roughness = 2;      // EN_ROUGHNESS

    int (*create)(project*) = nullptr;
    int (*remove)(project) = nullptr;
    int (*init)(project, const char* report, const char* output, int units, int headloss) = nullptr;
    int (*open)(project, const char* input, const char* report, const char* output) = nullptr;
    int (*save)(project, const char* input) = nullptr;
    int (*close)(project) = nullptr;
    int (*add_node)(project, const char* id, int type, int* index) = nullptr;
    int (*add_link)(project, const char* id, int type, const char* from, const char* to, int* index) = nullptr;
    int (*get_count)(project, int object, int* count) = nullptr;
    int (*get_node_value)(project, int index, int property, double* value) = nullptr;
    int (*set_node_value)(project, int index, int property, double value) = nullptr;
    int (*get_link_value)(project, int index, int property, double* value) = nullptr;
    int (*set_link_value)(project, int index, int property, double value) = nullptr;

    // The library named by FLUMO_EPANET_LIB.
    static epanet_toolkit from_environment()
    {
        const char* path = std::getenv("FLUMO_EPANET_LIB");
        if (path == nullptr || *path == '\0')
            throw std::runtime_error("FLUMO_EPANET_LIB names no EPANET toolkit library (bench/run installs one)");
        return epanet_toolkit(path);
    }

    explicit epanet_toolkit(const char* path)
    {
        // The package's build leaves out its dependency on the math library.
        if (dlopen("libm.so.6", RTLD_NOW | RTLD_GLOBAL) == nullptr)
            throw std::runtime_error(std::string("cannot load libm: ") + dlerror());
        void* library = dlopen(path, RTLD_NOW);
        if (library == nullptr)
            throw std::runtime_error(std::string("cannot load the EPANET toolkit: ") + dlerror());
        bind(library, create, "EN_createproject");
        bind(library, remove, "EN_deleteproject");
        bind(library, init, "EN_init");
        bind(library, open, "EN_open");
        bind(library, save, "EN_saveinpfile");
        bind(library, close, "EN_close");
        bind(library, add_node, "EN_addnode");
        bind(library, add_link, "EN_addlink");
        bind(library, get_count, "EN_getcount");
        bind(library, get_node_value, "EN_getnodevalue");
        bind(library, set_node_value, "EN_setnodevalue");
        bind(library, get_link_value, "EN_getlinkvalue");
        bind(library, set_link_value, "EN_setlinkvalue");
    }

    // Codes above 100 are errors; lower ones are warnings.
    static void check(int code, const char* what)
    {
        if (code > 100)
            throw std::runtime_error(fmt::format("EPANET {} failed with code {}", what, code));
    }

private:
    template <typename F>
    static void bind(void* library, F& slot, const char* name)
    {
        slot = reinterpret_cast<F>(dlsym(library, name));
        if (slot == nullptr)
            throw std::runtime_error(std::string("the EPANET toolkit lacks ") + name);
    }
};
