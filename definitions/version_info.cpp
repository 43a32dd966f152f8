// Reading and printing version texts.
#include "definitions/version_info.h"

#include "container/internal/text_utilities.h"
#include "definitions/internal/definitions_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// The refusal of a text that is not major.minor.patch; each NUL of the text shows as \0.
std::invalid_argument not_a_version(std::string_view text) {
    return std::invalid_argument(fmt::format(
        "Invalid version text \"{}\": expected major.minor.patch in decimal digits", shown_with_nuls(text)));
}

// Reads the decimal number that starts at pos and moves pos past it; refuses a missing or oversized number.
int read_number(std::string_view text, std::size_t& pos) {
    int value = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (end == first || error != std::errc() || *first == '-' || *first == '+')
        throw not_a_version(text);
    pos += std::size_t(end - first);
    return value;
}

void expect_dot(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '.')
        throw not_a_version(text);
    ++pos;
}

} // namespace

version_info::version_info(std::string_view text) {
    const auto dots = std::count(text.begin(), text.end(), '.');
    // The extra part starts after the fourth character position of a one-digit-per-part text; a text too
    // short to have one is refused with the standard library's text for that position.
    if (dots > 2 && text.size() < 6)
        throw std::out_of_range(std::string(flumo_definitions::invalid_view_position));
    std::size_t pos = 0;
    major = read_number(text, pos);
    expect_dot(text, pos);
    minor = read_number(text, pos);
    expect_dot(text, pos);
    patch = read_number(text, pos);
    if (dots > 2) extra = std::string(text.substr(std::min(pos + 1, text.size())));
}

std::string version_info::to_string() const {
    if (extra.empty()) return fmt::format("{}.{}.{}", major, minor, patch);
    return fmt::format("{}.{}.{}.{}", major, minor, patch, extra);
}
