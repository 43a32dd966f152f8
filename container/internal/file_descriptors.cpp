// Descriptors of container files opened, closed and copied beside the container library's handles: the
// process's count of open handles per file, and the descriptors parked until a file has none.
#include "container/internal/file_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace file_descriptors {

namespace {

// What a copy moves per read: few calls for a case of many megabytes, little memory.
constexpr std::size_t copy_block_bytes = std::size_t{1} << 20;

struct parked_descriptor {
    int descriptor;
    int access;   // O_RDONLY, O_WRONLY or O_RDWR, as it was opened
    pid_t parker; // a process forked since holds a copy of the same description, and hands none out
};

struct held_file {
    int handles = 0;                       // container handles of this process that have it open
    std::vector<parked_descriptor> parked; // closed once handles is 0
};

struct registry {
    std::mutex mutex;
    std::map<file_identity, held_file> files; // only files that a handle has open
    std::unordered_map<int, std::vector<file_identity>> handles; // by library handle, the files counted for it
};

registry& the_registry()
{
    // Never destroyed: handles close, and descriptors with them, until the very end of the process.
    static registry* const instance = new registry;
    return *instance;
}

std::optional<file_identity> identity_at(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identity_of(status);
}

// Under the registry's lock: one handle of the file more, noted among the counted ones to be given back; when
// memory runs out, neither.
void count(registry& files, std::vector<file_identity>& counted, const file_identity& file)
{
    counted.reserve(counted.size() + 1);
    ++files.files[file].handles;
    counted.push_back(file);
}

// Under the registry's lock: one handle of the file fewer, and what was parked for it closes with the last.
void uncount(registry& files, const file_identity& file)
{
    const auto found = files.files.find(file);
    if (found == files.files.end() || --found->second.handles > 0)
        return;
    for (const parked_descriptor& parked : found->second.parked)
        ::close(parked.descriptor);
    files.files.erase(found);
}

int open_retrying(const char* path, int flags, mode_t mode = 0)
{
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// A descriptor of the file at the path that this process parked with the access mode, taken out of parking;
// -1 when there is none.
int take_parked(const std::string& path, int access)
{
    const std::optional<file_identity> file = identity_at(path);
    if (!file)
        return -1;
    registry& files = the_registry();
    const std::lock_guard<std::mutex> lock(files.mutex);
    const auto found = files.files.find(*file);
    if (found == files.files.end())
        return -1;
    std::vector<parked_descriptor>& parked = found->second.parked;
    const pid_t self = ::getpid();
    const auto fits = std::find_if(parked.begin(), parked.end(), [&](const parked_descriptor& p) {
        return p.access == access && p.parker == self;
    });
    if (fits == parked.end())
        return -1;
    const int descriptor = fits->descriptor;
    parked.erase(fits);
    return descriptor;
}

// Under the registry's lock: parks the descriptor when a handle has its file open; false when it must close.
bool park(registry& files, int descriptor) noexcept
{
    struct stat status {};
    const int access = ::fcntl(descriptor, F_GETFL);
    if (access < 0 || ::fstat(descriptor, &status) != 0)
        return false;
    const auto found = files.files.find(identity_of(status));
    if (found == files.files.end())
        return false;
    try {
        found->second.parked.push_back({descriptor, access & O_ACCMODE, ::getpid()});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Closes through close() when the object goes.
struct closing {
    int descriptor;
    ~closing() { file_descriptors::close(descriptor); }
};

} // namespace

file_identity identity_of(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

int open(const std::string& path, int flags)
{
    // Only a plain opening can take a parked descriptor: one that creates or truncates must do so.
    if ((flags & ~(O_ACCMODE | O_CLOEXEC)) == 0) {
        const int parked = take_parked(path, flags & O_ACCMODE);
        if (parked >= 0)
            return parked;
    }
    return open_retrying(path.c_str(), flags);
}

void close(int descriptor) noexcept
{
    if (descriptor < 0)
        return;
    registry& files = the_registry();
    // Asked and closed under the lock: a handle that begins to open the file meanwhile is counted first.
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (!park(files, descriptor))
        ::close(descriptor);
}

void copy_file(const std::string& source, const std::string& target)
{
    const auto fail = [&](int error) {
        throw std::filesystem::filesystem_error("cannot copy file", source, target,
                                                std::error_code(error, std::generic_category()));
    };
    const closing from{open(source, O_RDONLY)};
    if (from.descriptor < 0)
        fail(errno);
    struct stat status {};
    if (::fstat(from.descriptor, &status) != 0)
        fail(errno);
    if (!S_ISREG(status.st_mode))
        fail(EINVAL);
    // Opening the source itself as the target would empty it.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (identity_of(existing) == identity_of(status))
            fail(EEXIST);
        if (!S_ISREG(existing.st_mode))
            fail(EINVAL);
    }
    const closing to{open_retrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, S_IWUSR)};
    if (to.descriptor < 0)
        fail(errno);
    if (::fchmod(to.descriptor, status.st_mode & 07777) != 0)
        fail(errno);
    // Read at offsets: a descriptor taken back from parking is wherever its last user left it.
    std::vector<char> block(copy_block_bytes);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from.descriptor, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno);
        if (got == 0)
            return;
        for (ssize_t put = 0; put < got;) {
            const ssize_t written = ::write(to.descriptor, block.data() + put, static_cast<std::size_t>(got - put));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                fail(errno);
            put += written;
        }
        at += got;
    }
}

handle_opening::handle_opening(const std::string& path) : path(path)
{
    const std::optional<file_identity> file = identity_at(path);
    if (!file)
        return;
    registry& files = the_registry();
    const std::lock_guard<std::mutex> lock(files.mutex);
    count(files, counted, *file);
}

handle_opening::~handle_opening()
{
    if (counted.empty())
        return;
    registry& files = the_registry();
    const std::lock_guard<std::mutex> lock(files.mutex);
    for (const file_identity& file : counted)
        uncount(files, file);
}

void handle_opening::opened(int handle) noexcept
{
    // The path may have come to name another file between the count and the opening; which of the two the
    // handle opened is not known, so both stay counted.
    const std::optional<file_identity> now = identity_at(path);
    registry& files = the_registry();
    const std::lock_guard<std::mutex> lock(files.mutex);
    try {
        if (now && std::find(counted.begin(), counted.end(), *now) == counted.end())
            count(files, counted, *now);
        std::vector<file_identity>& of_handle = files.handles[handle];
        of_handle.insert(of_handle.end(), counted.begin(), counted.end());
        counted.clear();
    } catch (const std::bad_alloc&) {
        // The handle stays open without its counts, which the destructor gives back: its file's locks are
        // then kept no better than before, rather than its opening fail.
    }
}

void handle_closed(int handle) noexcept
{
    registry& files = the_registry();
    const std::lock_guard<std::mutex> lock(files.mutex);
    const auto found = files.handles.find(handle);
    if (found == files.handles.end())
        return;
    for (const file_identity& file : found->second)
        uncount(files, file);
    files.handles.erase(found);
}

} // namespace file_descriptors
