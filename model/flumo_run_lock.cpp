// The run claim on a case file: an open-file-description lock on one byte.
#include "model/flumo_run_lock.h"

#include "container/internal/file_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace {

// Far past any data, and far from the bytes the container library locks (about 1 GiB in).
constexpr off_t claim_byte = std::numeric_limits<off_t>::max() - 1;
constexpr off_t hold_byte = std::numeric_limits<off_t>::max() - 2;

struct flock lock_range(short type, off_t byte)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range; // l_pid stays 0, as these locks require
}

struct flock claim_range(short type)
{
    return lock_range(type, claim_byte);
}

bool same_file(int fd, const struct stat& other)
{
    struct stat own {};
    return ::fstat(fd, &own) == 0 && own.st_dev == other.st_dev && own.st_ino == other.st_ino;
}

} // namespace

flumo_run_lock::~flumo_run_lock()
{
    close();
}

bool flumo_run_lock::inherited() const noexcept
{
    return fd >= 0 && opener != ::getpid();
}

void flumo_run_lock::forget_inherited() noexcept
{
    if (!inherited())
        return;
    // Closed, not parked: a copy kept open here would keep the other process's claim and hold after it
    // ends, and record locks, which a close drops, are each process's own.
    ::close(fd);
    fd = -1;
    opener = 0;
    held = false;
    holding = false;
}

bool flumo_run_lock::watch(const std::string& path)
{
    forget_inherited();
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return false;
    if (fd >= 0 && same_file(fd, target))
        return true;
    drop_descriptor();
    fd = file_descriptors::open(path, O_RDWR);
    // Without write access the claim cannot be laid, but others' claims can still be seen.
    if (fd < 0)
        fd = file_descriptors::open(path, O_RDONLY);
    opener = ::getpid();
    return fd >= 0;
}

bool flumo_run_lock::acquire(const std::string& path)
{
    if (!watch(path))
        return true;
    if (held)
        return true;
    struct flock range = claim_range(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) {
        held = true;
        return true;
    }
    return errno != EAGAIN && errno != EACCES;
}

void flumo_run_lock::release() noexcept
{
    forget_inherited();
    if (!held)
        return;
    struct flock range = claim_range(F_UNLCK);
    ::fcntl(fd, F_OFD_SETLK, &range);
    held = false;
}

void flumo_run_lock::close() noexcept
{
    drop_descriptor();
    read_from_known = false;
}

void flumo_run_lock::drop_descriptor() noexcept
{
    // Both are let go explicitly: the descriptor may stay open, parked, while the container library has the
    // file open in this process, and with it every lock laid through it.
    release();
    let_go();
    file_descriptors::close(fd);
    fd = -1;
    opener = 0;
}

bool flumo_run_lock::taken_elsewhere(const std::string& path) const
{
    return locked_elsewhere(path, claim_byte);
}

bool flumo_run_lock::locked_elsewhere(const std::string& path, std::int64_t byte) const
{
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return false;
    // Asked through this object's own descriptor, the question leaves out the locks it holds itself. A copy
    // inherited from another process would leave out that process's locks too: asked afresh instead.
    const bool own = fd >= 0 && !inherited() && same_file(fd, target);
    const int asking = own ? fd : file_descriptors::open(path, O_RDONLY);
    if (asking < 0)
        return false;
    struct flock range = lock_range(F_WRLCK, static_cast<off_t>(byte));
    const bool taken = ::fcntl(asking, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    if (!own)
        file_descriptors::close(asking);
    return taken;
}

void flumo_run_lock::hold(const std::string& path)
{
    read_from_known = false;
    if (!watch(path))
        return;
    struct stat own {};
    if (::fstat(fd, &own) == 0) {
        read_from_known = true;
        read_from_device = static_cast<std::uint64_t>(own.st_dev);
        read_from_inode = static_cast<std::uint64_t>(own.st_ino);
    }
    struct flock range = lock_range(F_RDLCK, hold_byte);
    holding = holding || ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

bool flumo_run_lock::hold_again(const std::string& path)
{
    forget_inherited();
    if (!still_read_from(path))
        return false;
    if (!read_from_known || holding || !watch(path))
        return true;
    struct flock range = lock_range(F_RDLCK, hold_byte);
    holding = ::fcntl(fd, F_OFD_SETLK, &range) == 0;
    return true;
}

void flumo_run_lock::let_go() noexcept
{
    forget_inherited();
    if (!holding)
        return;
    struct flock range = lock_range(F_UNLCK, hold_byte);
    ::fcntl(fd, F_OFD_SETLK, &range);
    holding = false;
}

bool flumo_run_lock::held_elsewhere(const std::string& path) const
{
    return locked_elsewhere(path, hold_byte);
}

bool flumo_run_lock::still_read_from(const std::string& path) const
{
    if (!read_from_known)
        return true;
    struct stat target {};
    return ::stat(path.c_str(), &target) == 0 &&
           read_from_file(static_cast<std::uint64_t>(target.st_dev), static_cast<std::uint64_t>(target.st_ino));
}
