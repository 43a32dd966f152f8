// Small file and text helpers that the subsystems share but that are not part of the exported interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when a file or a directory exists at the path (symbolic links are followed). Absence, a missing
// parent directory and a name the system cannot take give false; any other failure of the status query
// raises std::filesystem::filesystem_error.
bool file_exists(std::string path);

// True when the file at the path is large enough to hold `count` records of at least `record_bytes` bytes
// each. A container keeps every value written in its file as it is, so a count that a file read from it
// gives beyond this names records that were never written: a reader asks this before it makes room for
// them. False also when the file's size cannot be had.
bool file_holds(const std::string& path, long long count, long long record_bytes) noexcept;

// Refuses a path that holds a NUL byte with std::invalid_argument, naming what the path is for ("case
// path", say): the operating system sees such a path only up to its first NUL, so every step would act on
// another file than the one the caller named.
void refuse_nul_in_path(std::string_view path, std::string_view what);

// The file that the path names once every symbolic link that the path ends in is followed: the path itself
// when it names no link. A link to a link is followed on, up to the number of links the system follows. A
// relative target is taken from the link's folder. A link whose target is not there gives that target.
std::string linked_file(const std::string& path);

// The journal that the container library writes beside the file at the path while it flushes it: the
// library names it after the file that a symbolic link at the path names.
std::string container_journal_path(const std::string& path);

// The folder that holds the file at the path: "." for a bare file name.
std::string folder_of(const std::string& path);

// Refuses, with std::runtime_error, files whose names are longer than their folders take (pathconf's
// _PC_NAME_MAX): a step that would make such a file fails only when it gets there, after the steps before it
// changed what is on disk. The message names the file of the longest name that its folder refuses, and is
// made from the format: {0} the file's path, {1} the length of its name and {2} the folder's limit, both in
// bytes. A folder that states no limit, or that cannot be asked (one that is not there), leaves it to the
// step that makes the file.
void refuse_file_names_too_long(std::vector<std::string> files, std::string_view format);

// The text with each NUL byte written as \0: a message is read up to its first NUL (what() is a C string,
// and Python takes an exception's text so), so that a text holding one would be shown cut short.
std::string shown_with_nuls(std::string_view text);

// Removes trailing white space (blank, tab, newline, vertical tab, form feed, carriage return) in place.
void rtrim(std::string& text);

// Cuts the text at every delimiter; empty pieces are kept, and an empty text gives no piece at all.
std::vector<std::string> split(std::string_view text, char delimiter);
