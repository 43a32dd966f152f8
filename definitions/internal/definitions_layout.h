// Fixed widths, slot counts, group and file names of the definitions file, and the texts the type
// definitions promise to their callers.
#pragma once

#include <string_view>

namespace flumo_definitions {

// The definitions file in the program directory, spelt as the installation spells it.
inline constexpr std::string_view def_file_name = "FlumoDef.dat";
// Separator appended to a program directory that lacks one; paths on this platform use '/'.
inline constexpr char directory_separator = '/';

// Text widths at which the readers read; each must be the element's width in the file, because the
// container library is never told a width and a mismatch shifts every later text.
inline constexpr int key_width = 8;          // class sort keys, class names, prefixes, unit keys, signal types
inline constexpr int type_name_width = 48;   // "Type_name"
inline constexpr int mask_width = 10;        // "Default_mask"
inline constexpr int quantity_text_width = 16; // "Glob_outp_quant", "Node_outp_quant"
inline constexpr int unit_dim_width = 12;    // "Unit_dimension", "Table_unit_dim", "Column_unit_dim"
inline constexpr int unit_descr_width = 16;  // "Unit_descr"
inline constexpr int input_field_width = 1;  // "Comp_sp_inp_fld"
inline constexpr int own_width = 0;          // read at the element's own width, as the file defines it

// Slot counts.
inline constexpr int sort_slots = 250;       // "Class_sorts" values of one physical class
inline constexpr int channel_slots = 16;     // per-channel values of a control class
inline constexpr int core_quant_slots = 4;   // "Glob_core_quant" values, one per connection point
inline constexpr int input_field_slots = 36; // input-field codes of a node or control value cell
inline constexpr int table_type_columns = 2; // columns of a two-column table type
inline constexpr int max_species = 20;       // species a case may use
// The fewest bytes the file holds for a row of a counted group: every such row carries at least a number
// or a key. A row count beyond the file's size over this names rows that were never written.
inline constexpr long long smallest_row_bytes = 4;

// Suffixes of the per-type groups.
inline constexpr std::string_view physical_suffix = "_GEN";
inline constexpr std::string_view control_suffix = "_CTR";
inline constexpr std::string_view node_suffix = "_NOD";
inline constexpr std::string_view his_suffix = "_HIS";
inline constexpr std::string_view hcs_suffix = "_HCS";

// Texts promised to callers.
inline constexpr std::string_view not_known = " not know in Flumodef";
inline constexpr std::string_view not_control_or_node = " is not a control component or node";
// Callers rely on this text for a key that is no control class, whatever it says.
inline constexpr std::string_view not_control_class = " is not a physical component";
inline constexpr std::string_view invalid_view_position = "invalid string_view position";
// {0} the definitions file, {1} the attribute, {2} the group, {3} the count.
inline constexpr std::string_view count_negative =
    "{}: attribute {} of group {} is {}; a number of rows cannot be negative";
inline constexpr std::string_view count_beyond_file =
    "{}: attribute {} of group {} is {}, more rows than the file holds";

} // namespace flumo_definitions
