// The test hooks of the stand-in simulators: environment variables that only the stand-ins read, set for
// the life of an object so that a test never leaves one behind for the next.
#pragma once

#include <stdlib.h>

#include <string>

namespace flumo_test {

// Sets FLUMO_STANDIN_<name> (for example "STEADY_EXIT", "UNSTEADY_PACE_MS") while the object lives.
class scoped_hook {
public:
    scoped_hook(const std::string& name, const std::string& value) : variable("FLUMO_STANDIN_" + name)
    {
        setenv(variable.c_str(), value.c_str(), 1);
    }
    ~scoped_hook() { unsetenv(variable.c_str()); }
    scoped_hook(const scoped_hook&) = delete;
    scoped_hook& operator=(const scoped_hook&) = delete;

private:
    std::string variable;
};

} // namespace flumo_test
