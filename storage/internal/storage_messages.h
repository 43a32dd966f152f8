// The texts that opening and saving a case promise their callers.
#pragma once

#include <string_view>

namespace flumo_storage_messages {

inline constexpr std::string_view save_while_running = "Simulation is running; cannot save model input.";
// The line on the standard error stream and the exception text spell the code's name differently.
inline constexpr std::string_view delete_failed_line = "Error deleting file: {}. Return code={}";
inline constexpr std::string_view delete_failed = "Error deleting file: {}. Returncode={}";
// The installed simulator carries no readable version record.
inline constexpr std::string_view no_version_record = "Error in GetFileVersionInfoSizeA";

// Refusals before a save writes anything.
inline constexpr std::string_view text_too_wide = "{} \"{}\" is longer than the {} characters the case file holds";
inline constexpr std::string_view too_many_units =
    "The user unit system has {} dimensions, more than the {} the case file holds";

} // namespace flumo_storage_messages
