// Descriptors that the model library opens on container files beside the container library's handles,
// closed so that no close drops a lock that a handle of this process holds on the file.
//
// The container library keeps other processes off a file it reads or flushes by POSIX record locks, and
// closing any descriptor of a file drops every such lock the process holds on it, whichever descriptor laid
// it. So a descriptor of a file that a handle of this process has open (the case file another model, or
// this one, reads in a span) is not closed but parked, and closed once the last handle of the file has
// closed; an opening of the same file takes a parked descriptor of it back rather than open another, so
// that a file held open for long does not gather them. Every handle of the library opens and closes
// through zunto_file, which counts them here; a connection to the file that does not go through the
// container library (a script's own SQLite, say) is not counted, and its locks are not kept.
//
// Parking keeps the open file description, and with it the locks laid through the descriptor itself
// (open-file-description locks, flock): whoever laid such a lock lets it go before closing.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace file_descriptors {

// Opens the file at the path with the flags, close-on-exec, again when a signal interrupts the opening.
// A descriptor of the same file parked by this process with the same access mode is handed out instead,
// its offset wherever it was. -1, with errno set, when the file cannot be opened.
int open(const std::string& path, int flags);

// Closes the descriptor, or parks it while a container handle of this process has its file open.
void close(int descriptor) noexcept;

// Copies the regular file at the source over the file at the target, or to a new file there, with the
// source's permissions, as std::filesystem::copy_file with overwrite_existing does, and throws
// std::filesystem::filesystem_error "cannot copy file" as it does; both descriptors close as close() does.
void copy_file(const std::string& source, const std::string& target);

// A file as the system knows it, whatever path names it.
struct file_identity {
    std::uint64_t device;
    std::uint64_t inode;
    auto operator<=>(const file_identity&) const = default;
};

// The identity of the file that stat or fstat gave the status of.
file_identity identity_of(const struct stat& status);

// Counts the file at the path as open by a container handle from construction, so that no descriptor of
// it closes while the handle opens, until the handle closes (handle_closed) or, when it never opened,
// until the object goes.
class handle_opening {
public:
    explicit handle_opening(const std::string& path);
    handle_opening(const handle_opening&) = delete;
    handle_opening& operator=(const handle_opening&) = delete;
    ~handle_opening();
    // The handle opened: the count passes to it, and the file at the path now is counted too, should the
    // path have come to name another file meanwhile.
    void opened(int handle) noexcept;

private:
    std::string path;
    std::vector<file_identity> counted; // given back by the destructor when the handle did not open
};

// The container handle closed: the files counted for it are no longer, and the descriptors parked for a
// file that no handle has open any more close.
void handle_closed(int handle) noexcept;

} // namespace file_descriptors
