// The files of one case, named from the case path by what replaces its last three characters.
#pragma once

#include <string>
#include <string_view>

#include "model/internal/model_layout.h"

// The case path with its last three characters replaced by the suffix; a shorter path gets the suffix
// appended to the whole of it.
inline std::string flumo_companion_path(const std::string& case_path, std::string_view suffix)
{
    const std::size_t keep = case_path.size() >= flumo_model_layout::suffix_length
                                 ? case_path.size() - flumo_model_layout::suffix_length
                                 : case_path.size();
    return case_path.substr(0, keep) + std::string(suffix);
}
