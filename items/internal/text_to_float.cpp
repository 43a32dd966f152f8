// Conversion of template texts to floats by the C library's rules, with the failure told apart.
#include "items/internal/text_to_float.h"

#include <cerrno>
#include <cstdlib>

namespace flumo_items_internal {

float_conversion text_to_float(const std::string& text, float& result)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const int saved_errno = errno;
    errno = 0;
    const float value = std::strtof(begin, &end);
    const int conversion_errno = errno;
    errno = saved_errno;
    if (end == begin)
        return float_conversion::invalid;
    if (conversion_errno == ERANGE)
        return float_conversion::out_of_range;
    result = value;
    return float_conversion::ok;
}

} // namespace flumo_items_internal
