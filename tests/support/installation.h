// Where the tests find the sample installation that the build generates, and the variants of its
// definitions file.
#pragma once

#include <string>

namespace flumo_test {

// The sample program directory, ending in '/': "FlumoDef.dat" and the sample container "sample.dat".
inline std::string installation() { return FLUMO_INSTALLATION_DIR; }

// The sample container of the installation: group "ITEMS" (1-D, 3 cells: Name CHARACTER 8, Count INTEGER,
// Pair INTEGER[2], Labels CHARACTER 4 [3]) with attributes N_items 3 and Version 2, and group "SERIES"
// (2-D {2, growing}, Value REAL, 1 to 6 with the first index fastest).
inline std::string sample_container() { return installation() + "sample.dat"; }

// A program directory holding one variant of the sample definitions (named in the variant table of
// standins/installation/definitions/variants.json), ending in '/'.
inline std::string variant(const std::string& name) { return std::string(FLUMO_DEF_VARIANTS_DIR) + name + "/"; }

// A fixture case built from standins/cases/<name>.json (the path of "<name>.hxi"). Tests copy it before
// they change or run it.
inline std::string fixture_case(const std::string& name)
{
    return std::string(FLUMO_FIXTURE_CASES_DIR) + name + ".hxi";
}

} // namespace flumo_test
