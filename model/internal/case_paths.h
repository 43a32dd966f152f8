// The files of one case, named from the case path by what replaces its last three characters, the files a
// new case makes, and the refusal of a case path from which those names cannot be cut: one whose names would
// cut a character in two or reach out of its folder.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <unistd.h>

#include "container/internal/text_utilities.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

// The case path with its last three characters replaced by the suffix; a shorter path gets the suffix
// appended to the whole of it.
inline std::string flumo_companion_path(const std::string& case_path, std::string_view suffix)
{
    const std::size_t keep = case_path.size() >= flumo_model_layout::suffix_length
                                 ? case_path.size() - flumo_model_layout::suffix_length
                                 : case_path.size();
    return case_path.substr(0, keep) + std::string(suffix);
}

// Where a new case at the path waits as a copy of the template: beside the file it replaces, which is the
// file that a symbolic link at the path names (so that the link stays and the rename into place stays within
// one folder), under that file's name and this process's id, so that nothing else uses the name.
inline std::string flumo_new_case_staging_path(const std::string& case_path)
{
    return linked_file(case_path) + std::string(flumo_model_layout::new_case_staging_infix) +
           std::to_string(::getpid());
}

// The files that making a case at the path makes beside it, or beside the file a link at it names, whose
// names are longer than the case file's: the template's copy and the journal of the case's first write.
inline std::vector<std::string> flumo_new_case_files(const std::string& case_path)
{
    return {flumo_new_case_staging_path(case_path), container_journal_path(case_path)};
}

// Whether cutting that many bytes off the end of the path leaves its characters whole: the first byte cut
// off is no continuation byte of a UTF-8 character. A shorter path is never cut.
inline bool flumo_cut_keeps_characters(std::string_view path, std::size_t cut)
{
    constexpr unsigned char continuation_mask = 0xC0, continuation = 0x80;
    return path.size() < cut ||
           (static_cast<unsigned char>(path[path.size() - cut]) & continuation_mask) != continuation;
}

// Whether the companion names stay within the case's own file name: a file name shorter than the cut
// (`/data/cases/ab`) would give the other files names in the folder above, under the folder's own name
// (`/data/caseshxo`), where they are another file's and a new case would delete them. A path without a folder
// has its suffix appended when it is shorter, so it stays where it is.
inline bool flumo_cut_stays_in_file_name(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() - slash - 1 >= flumo_model_layout::suffix_length;
}

// Refuses a case path from which the companion names cannot be cut. A file name shorter than the cut: its
// companion names would lie outside its folder. A path that does not end in ".hxi" but in a character of
// several bytes, or in one and a digit or two: the names would cut it in two and be no UTF-8, so that no
// message naming them could be shown as text; and the simulators name the output file from the case path
// themselves, by the same bytes, so that the names cannot be made otherwise here alone. The copies an
// upgrade keeps cut one byte more: the upgrade refuses the paths that cut a character so
// (flumo_cut_keeps_characters), which still open and run. An empty path is left to the callers, which name
// it as such.
inline void flumo_refuse_uncuttable_case_path(const std::string& case_path)
{
    if (!case_path.empty() && !flumo_cut_stays_in_file_name(case_path))
        throw std::invalid_argument(
            fmt::format(fmt::runtime(flumo_model_messages::case_path_name_too_short), case_path));
    if (flumo_cut_keeps_characters(case_path, flumo_model_layout::suffix_length))
        return;
    throw std::invalid_argument(
        fmt::format(fmt::runtime(flumo_model_messages::case_path_splits_character), case_path));
}
