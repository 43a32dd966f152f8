// Conversion of template texts to floats by the C library's rules, with the failure told apart.
#pragma once

#include <string>

namespace flumo_items_internal {

enum class float_conversion {
    ok,           // a number was read
    invalid,      // the text holds no number
    out_of_range, // the number does not fit a 32-bit float
};

// Leading white space is skipped, the longest prefix that forms a number is taken and the rest is ignored.
// Reports what std::stof would throw for instead of throwing, so the caller can word its own message.
float_conversion text_to_float(const std::string& text, float& result);

} // namespace flumo_items_internal
