// The two fixed tables of values that belong to a whole case: the global variables with their places in
// the case file, and the modes and options with their bits in the case's view mask.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "items/flumo_property.h"

// One global variable and where the case file keeps it.
struct globvar_definition {
    std::string display_name;    // name the caller sees; the name of its property
    std::string element_name;    // element of the case file that holds the value
    std::string group_name;      // group that holds the element
    std::string value_type;      // "REAL", "INTEGER", "CHOICE", "TABLE" or "CHAR"
    std::string uk_element_name; // a second name the package keeps with the row; nothing here reads it
    std::string unit_dimension;  // unit dimension of the value; empty: no unit
    int value_count = 0;         // values the element holds per cell; the text width of a CHAR row
    int value_index = 0;         // 1-based position of this variable's value among them
};

// The whole global-variable table.
struct globvar_definitions {
    std::vector<globvar_definition> rows;                                      // the 46 rows, in storage order
    std::unordered_map<std::string, std::string> column_captions;              // TABLE element -> column description
    std::unordered_map<std::string, std::vector<std::string>> choice_lists;    // CHOICE display name -> choices, 1 first
};

// One mode or option and its bit in the view mask.
struct mode_option_definition {
    std::string name;      // name of the option; the name of its property
    int bit = 0;           // bit number in the view mask
    int default_value = 0; // value in a new case, 0 or 1
};

inline constexpr std::size_t mode_option_count = 18;

// Both are built from constants at every call and never fail (short of memory).
globvar_definitions get_globvar_definitions();
std::array<mode_option_definition, mode_option_count> get_mode_option_definitions();

// The property of one mode/option, holding the row's new-case value: what a new case and an opened one
// both hold, before the opened one takes its value from the case.
flumo_property make_mode_option_property(const mode_option_definition& row);

// Empties the map and fills it with one mode/option property per row, each holding the row's new-case
// value; returns the map.
std::unordered_map<std::string, flumo_property>& make_mode_option_properties(
    const std::array<mode_option_definition, mode_option_count>& rows,
    std::unordered_map<std::string, flumo_property>& properties);
