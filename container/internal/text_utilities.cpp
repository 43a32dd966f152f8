// File existence and size tests, the file a symbolic link names, the refusals of paths holding a NUL and of
// file names longer than their folders take, right trim and split on one character, shared by the subsystems.
#include "container/internal/text_utilities.h"

#include "container/internal/container_layout.h"
#include "container/internal/container_messages.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

bool file_exists(std::string path)
{
    // The operating system sees a path only up to its first NUL, so such a name could only ever test a
    // different path than the caller meant.
    if (path.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (!error)
        return exists;
    if (error == std::errc::filename_too_long)
        return false;
    // Any other failure (a loop of symbolic links, no permission to search a directory): let the
    // standard test raise its own error for it.
    return std::filesystem::exists(path);
}

bool file_holds(const std::string& path, long long count, long long record_bytes) noexcept
{
    if (count <= 0)
        return true;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && record_bytes > 0 &&
           static_cast<std::uintmax_t>(count) <= size / static_cast<std::uintmax_t>(record_bytes);
}

void refuse_nul_in_path(std::string_view path, std::string_view what)
{
    if (path.find('\0') == std::string_view::npos)
        return;
    throw std::invalid_argument(
        fmt::format(fmt::runtime(container_messages::nul_in_path_format), what, shown_with_nuls(path)));
}

std::string linked_file(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path file(path);
    std::error_code failed;
    for (int followed = 0; followed < container_layout::links_followed_at_most && fs::is_symlink(file, failed);
         ++followed) {
        const fs::path target = fs::read_symlink(file, failed);
        if (failed)
            break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}

std::string container_journal_path(const std::string& path)
{
    return linked_file(path) + std::string(container_layout::journal_suffix);
}

std::string folder_of(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

void refuse_file_names_too_long(std::vector<std::string> files, std::string_view format)
{
    const auto name_length = [](const std::string& file) {
        return std::filesystem::path(file).filename().string().size();
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const std::string& a, const std::string& b) { return name_length(a) > name_length(b); });
    for (const std::string& file : files) {
        const long limit = ::pathconf(folder_of(file).c_str(), _PC_NAME_MAX);
        const std::size_t length = name_length(file);
        if (limit >= 0 && length > static_cast<std::size_t>(limit))
            throw std::runtime_error(fmt::format(fmt::runtime(format), file, length, limit));
    }
}

std::string shown_with_nuls(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

void rtrim(std::string& text)
{
    // The white-space set of the C library's default locale, spelled out so that a locale another part of
    // the process sets cannot change what is trimmed.
    const auto is_space = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!text.empty() && is_space(static_cast<unsigned char>(text.back())))
        text.pop_back();
}

std::vector<std::string> split(std::string_view text, char delimiter)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(delimiter, begin);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            return pieces;
        }
        pieces.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}
