// The fixed names and limits of container file access: the files the container library makes beside a
// file, and how far a symbolic link to one is followed.
#pragma once

#include <string_view>

namespace container_layout {

// The container library writes the journal of a file it flushes beside the file, under the file's name and
// this text, and deletes it when the flush is done.
inline constexpr std::string_view journal_suffix = "-journal";
// The most symbolic links followed from one path: as many as the system follows in one path before it
// gives up (MAXSYMLINKS), so that a loop of links ends.
inline constexpr int links_followed_at_most = 40;

} // namespace container_layout
