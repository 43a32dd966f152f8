// Whether this process holds a POSIX record lock on a file, as another process sees it: the locks by which
// the container library keeps other processes from writing a file it reads.
#pragma once

#include "support/child_report.h"

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace flumo_test {

// "held" when this process holds a record lock within the first terabyte of the file at the path (the
// library's own open-file-description locks lie at the far end of the range, and are left out), else
// "none"; asked by a child process, to which the locks of its parent are another process's.
inline std::string record_lock_on(const std::string& path)
{
    const pid_t self = getpid();
    return in_child([&]() -> std::string {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return "cannot open " + path;
        struct flock asked {};
        asked.l_type = F_WRLCK;
        asked.l_whence = SEEK_SET;
        asked.l_start = 0;
        asked.l_len = off_t{1} << 40;
        if (fcntl(descriptor, F_GETLK, &asked) != 0)
            return "cannot ask";
        return asked.l_type != F_UNLCK && asked.l_pid == self ? "held" : "none";
    });
}

} // namespace flumo_test
