// Copying the columns two tables share, for values carried from an old item or case to a new one.
#pragma once

#include <string>

#include "items/flumo_table.h"

namespace flumo_storage {

// Every column of `from` that `to` has under the same description takes the values of `from`'s; the other
// columns of `to` keep theirs.
inline void copy_shared_columns(const flumo_table& from, flumo_table& to)
{
    for (const std::string& column : from.get_descriptions()) {
        if (!to.has_description(column))
            continue;
        if (from.is_string_column(column))
            to.set_string_column(column, from.get_string_column(column));
        else
            to.set_float_column(column, from.get_float_column(column));
    }
}

} // namespace flumo_storage
