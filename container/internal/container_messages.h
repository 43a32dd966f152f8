// The texts that container file access promises its callers: its messages, the exception of an invalid
// open mode and the text of a failed last-error inquiry.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace container_messages {

// Exact texts; callers and the Python layer see them verbatim.
inline constexpr const char* invalid_access_mode = "Invalid access modified argument";
inline constexpr std::string_view missing_file_format = "Error: {} does not exist";
inline constexpr std::string_view library_failure_separator = ", Error:";
inline constexpr std::string_view zunerr_failure_prefix = "Error in ZUNERR: ";
// The library's last error for an integer attribute that a group lacks: the group, the attribute, the group.
inline constexpr std::string_view missing_attribute_format = "Getiat: group \"{}\" has no attribute \"{}\" (group \"{}\")";
inline constexpr const char* float_result_too_small = "get_float_element: resarray is too small";
inline constexpr const char* int_result_too_small = "get_int_element: resarray is too small";
inline constexpr const char* text_result_too_small = "results vector is too small";
inline constexpr const char* text_table_result_too_small = "get_string_element: results vector is too small";
inline constexpr std::string_view text_write_too_long_format =
    "write_string_elements(): Incorrect buffer size! group={}, element={} num_items={} required size={}, "
    "input strlen={}, actual strlen={}, actual_size={}";
inline constexpr std::string_view text_table_write_too_long_format =
    "write_string_elements(): Incorrect buffer size! Group={}, Element={} input_strlen={}, "
    "expected_size_dim1={}, expected_size_dim2={}, actual strlen={}, actual_size={}";
// A write whose values do not cover what its ranges select: the member, the element, its group, the file,
// the element's own dimensions and value size, the selection ("2 cells", "6 values": two ranges over a
// one-dimensional group select values within cells), the bytes it takes and the bytes the vector holds.
inline constexpr std::string_view values_too_few_format =
    "{}: value vector is too small: element {} of group {} in {} has dimensions {} and values of {} bytes, so "
    "the selection of {} takes {} bytes, and the vector holds {} bytes";
// Text fields handed over as bytes that end in part of a field: the member, the byte count, the element,
// its group, the file and the element's width.
inline constexpr std::string_view partial_field_format =
    "{}: the value vector's {} bytes end in part of a value: element {} of group {} in {} has values of {} bytes";

// A path holding a NUL byte: what the path is for ("case path", say), then the path with the NUL as \0.
inline constexpr std::string_view nul_in_path_format = "The {} \"{}\" holds a NUL byte, which no path can hold";

// Refusals of arguments the library cannot take; the first field is the member's name.
inline constexpr std::string_view step_below_one_format = "{}: index range {{{}, {}, {}}} has a step below 1";
inline constexpr std::string_view negative_count_format =
    "{}: index range {{{}, {}, {}}} selects a negative number of indexes";
inline constexpr std::string_view no_rows_format = "{}: the vector has no rows";
inline constexpr std::string_view ragged_rows_format =
    "{}: row {} of the results vector holds {} entries, fewer than the first row's {}";
inline constexpr std::string_view negative_width_format = "{}: text width {} is negative";
// The member, the width given, the element's width, the element, its group and the file.
inline constexpr std::string_view text_width_mismatch_format =
    "{}: text width {} is not the element's width {}: element {} of group {} in {}";
inline constexpr std::string_view oversized_request_format =
    "{}: the request of {} bytes is larger than one library call can take";

} // namespace container_messages

// Opening with a mode other than 'c', 'r' or 'u'. Callers catch it as a plain std::exception, which has
// no constructor taking a text, hence this small class.
class invalid_access_mode_error : public std::exception {
public:
    const char* what() const noexcept override { return container_messages::invalid_access_mode; }
};

// The text zunto_file::get_last_error() gives for a status and text of the library's error inquiry:
// the text itself on status 0, otherwise "Error in ZUNERR: " and the status.
std::string format_last_error(int status, std::string_view library_text);
