// Where the tests of the type definitions find the sample installation and the variants of its
// definitions file.
#pragma once

#include <string>

namespace definitions_test {

// The sample program directory, ending in '/'.
inline std::string installation() { return FLUMO_INSTALLATION_DIR; }

// The folder of one variant of the sample definitions, ending in '/' (named in the variant table).
inline std::string variant(const std::string& name) { return std::string(FLUMO_DEF_VARIANTS_DIR) + name + "/"; }

} // namespace definitions_test
