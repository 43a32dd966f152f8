// version_info: a version of the form major.minor.patch with an optional extra part, used for the type
// definitions and for case files.
#pragma once

#include <string>
#include <string_view>

struct version_info {
    int major = 0;     // first number
    int minor = 0;     // second number
    int patch = 0;     // third number
    std::string extra; // the text after the third number and its separator; empty for a three-part version

    version_info() = default;

    // Reads "major.minor.patch", optionally followed by a separator and an extra text. The extra part is
    // present only when the text holds more than two dots; it is everything after the character that
    // follows the third number, so "4.7.2.1234" gives the extra "1234" and "4.7.2-beta" none. The three
    // numbers may have several digits ("4.10.0.1234"). A text with more than two dots and fewer than six
    // characters throws std::out_of_range "invalid string_view position"; any other text whose first three
    // parts are not decimal numbers throws std::invalid_argument naming the text.
    explicit version_info(std::string_view text);

    // "major.minor.patch", or "major.minor.patch.extra" when the extra text is not empty.
    std::string to_string() const;
};
