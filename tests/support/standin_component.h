// Where the stand-in component-calculation library and its variants are, and its journal.
#pragma once

#include <string>
#include <vector>

#include "support/installation.h"
#include "support/loaded_library.h"

namespace flumo_test {

// The sample installation's component-calculation library.
inline std::string component_library_path() { return installation() + "Component.dll"; }

// A folder of the variants, ending in '/': "copy" (a good library), "missing", "32bit", "corrupt" and
// "missing_entry" (without ERRORMSG_HCS).
inline std::string component_variant_dir(const std::string& name)
{
    return std::string(FLUMO_COMPONENT_VARIANTS_DIR) + name + "/";
}
inline std::string component_variant_path(const std::string& name) { return component_variant_dir(name) + "Component.dll"; }

// The calls of the loaded stand-in at this path since the last take, one line each.
inline std::vector<std::string> take_component_journal(const std::string& path = component_library_path())
{
    return take_library_journal(path, "standin_component_journal", "standin_component_clear_journal");
}

} // namespace flumo_test
