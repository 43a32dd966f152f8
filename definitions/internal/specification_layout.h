// Slot counts, group names and row records of the specification groups from which the property prototypes are read.
#pragma once

#include "definitions/flumo_def.h"

#include <string>
#include <string_view>
#include <vector>

namespace flumo_definitions {

inline constexpr int toggle_slots = 10;                             // choice texts of one specification row
inline constexpr std::string_view quantity_group = "GLOBAL_QUANTITIE"; // the global quantities of the file

} // namespace flumo_definitions

// The rows of an input specification group ("_HIS", "_CTR" or "_NOD"), one entry per row.
struct flumo_def::input_spec_rows {
    std::vector<std::string> descr, short_descr, spec_code, inp_fld, input_type, table_key, unit, dependency;
    std::vector<std::vector<std::string>> toggles;
    std::vector<int> n_toggles, view_list_mask, view_mask;
    std::vector<float> min_value, max_value, default_value;
};

// The rows of an output or calculated specification group ("_HCS", "_HOS", "_HOV", "_COS", ...).
struct flumo_def::output_spec_rows {
    std::vector<std::string> descr, short_descr, inp_fld, unit;
};

// The rows of "GLOBAL_QUANTITIE".
struct flumo_def::quantity_rows {
    std::vector<std::string> symbol, name, code, unit;
};

