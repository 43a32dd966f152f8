// Saves and upgrades of one case take turns, in this process and in others, through the case file's own
// advisory lock, apart from the container library's locks; a killed process lets it go.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace flumo_storage {

class case_turn {
public:
    // Waits until no other save or upgrade of the file at the path holds it. A file that cannot be opened
    // is not waited for: what follows reports it.
    explicit case_turn(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    case_turn(const case_turn&) = delete;
    case_turn& operator=(const case_turn&) = delete;
    ~case_turn()
    {
        if (fd >= 0)
            ::close(fd);
    }

private:
    int fd;
};

} // namespace flumo_storage
