// PTF template files: text files of property values by name, single values and whole tables, read into
// entries that items and the model apply to their properties.
#pragma once

#include <string>
#include <unordered_map>

#include "items/flumo_prop_template.h"

namespace flumo_helper_functions {

// Reads a PTF template file into its entries by name. A line is split at every TAB. A value line holds
// the name and the value text (further fields are ignored); a line of one field ending in "TABLE" opens a
// table block named by the text before its first colon (or the whole line), whose rows follow until a row
// beginning with "END_TABLE": the first row holds the column descriptions, and every row has as many
// fields (a row's one empty last field, from a trailing TAB, is dropped). A carriage return before the
// line end is no part of the line; lines are numbered from 1 over the whole file. When a name occurs
// twice, the first entry stays.
//
// Failures: nothing at the path, std::invalid_argument "<path> does not exit"; a path that names a
// directory or a file that cannot be read, std::runtime_error "Cannot read PTF file: <path>"; malformed
// lines, std::runtime_error "Parsing error in PTF file" (an empty line outside a table), "Parsing error in
// PTF file,  TABLE keyword not found" (a line of one field that does not end in "TABLE"; std::out_of_range
// with the same text when the line is shorter than "TABLE"), "Parsing error
// in PTF table data" (an empty row, or the end of the file inside a table) and "Parsing error in PTF file,
// table data has different number of columns at line <n>".
std::unordered_map<std::string, flumo_prop_template> load_template(const std::string& path);

} // namespace flumo_helper_functions
