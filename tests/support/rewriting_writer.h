// Another program that writes other contents over a file in place while this one reads it: a child process
// that copies them over the file as cp does (emptying it first), without emptying it, or in one call.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace flumo_test {

// How a copy goes over the file.
enum class overwrite {
    in_place,   // opened for writing without emptying it, then written in blocks of cp's size
    truncating, // emptied first, then written in blocks, as cp does
    one_call,   // opened without emptying it, then written in a single call
};

inline const char* overwrite_name(overwrite how)
{
    return how == overwrite::in_place ? "in place" : how == overwrite::truncating ? "truncating" : "in one call";
}

// Writes bytes over the file at path as `how` says; true when every byte went.
inline bool write_over(const std::string& path, const std::string& bytes, overwrite how)
{
    constexpr std::size_t block = 128 * 1024; // what cp writes at a time
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | (how == overwrite::truncating ? O_TRUNC : 0), 0666);
    if (fd < 0)
        return false;
    const std::size_t step = how == overwrite::one_call ? std::max<std::size_t>(bytes.size(), 1) : block;
    bool whole = true;
    for (std::size_t at = 0; whole && at < bytes.size(); at += step) {
        const std::size_t n = std::min(step, bytes.size() - at);
        whole = pwrite(fd, bytes.data() + at, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
    return ::close(fd) == 0 && whole;
}

// A child process that, after a delay, writes the copies over the file one after another, pausing between two;
// once through the list (`repeat` false) or round after round until it is stopped. Stopping lets the copy under
// way end, so that the file then holds one copy whole: the last one of the list when the child stopped.
class rewriting_writer {
public:
    rewriting_writer(std::string path, std::vector<std::string> copies, overwrite how, std::chrono::microseconds delay,
                     bool repeat, std::chrono::microseconds pause = std::chrono::microseconds(0))
    {
        int channel[2];
        if (pipe2(channel, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            ::close(channel[1]);
            std::this_thread::sleep_for(delay);
            pollfd stop{channel[0], POLLIN, 0};
            bool whole = true;
            do {
                for (const std::string& copy : copies) {
                    whole = write_over(path, copy, how) && whole;
                    std::this_thread::sleep_for(pause);
                }
            } while (repeat && poll(&stop, 1, 0) == 0);
            _exit(whole ? 0 : 1);
        }
        ::close(channel[0]);
        stop_channel = channel[1];
    }
    rewriting_writer(const rewriting_writer&) = delete;
    rewriting_writer& operator=(const rewriting_writer&) = delete;
    // Stops the child and waits for it; true when it wrote every copy whole.
    bool stop()
    {
        if (pid <= 0)
            return false;
        ::close(stop_channel);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~rewriting_writer()
    {
        if (pid > 0)
            stop();
    }

private:
    pid_t pid = -1;
    int stop_channel = -1;
};

} // namespace flumo_test
