// The process handle of a background simulation: the zero-time-out running test and the final wait.
#include "model/flumo_process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

namespace {

// A descriptor that becomes readable when the child ends, or -1 where the system offers none.
int open_process_descriptor(pid_t child)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    errno = ENOSYS;
    return -1;
#endif
}

// Whether a process that this one did not start still runs: its process descriptor turns readable when it
// ends, whoever collects it. Where the system offers no such descriptor, it counts as running.
bool runs_elsewhere(pid_t pid)
{
    const int descriptor = open_process_descriptor(pid);
    if (descriptor < 0)
        return errno != ESRCH; // ESRCH: gone, and collected by the process that started it
    pollfd entry{descriptor, POLLIN, 0};
    const bool running = poll(&entry, 1, 0) == 0;
    close(descriptor);
    return running;
}

} // namespace

flumo_process::flumo_process(pid_t child) : child(child > 0 ? child : 0), starter(child > 0 ? getpid() : 0) {}

flumo_process::flumo_process(flumo_process&& other) noexcept
    : child(std::exchange(other.child, 0)), starter(std::exchange(other.starter, 0)),
      ended(std::exchange(other.ended, false)), exit_code(std::exchange(other.exit_code, -999))
{
}

flumo_process& flumo_process::operator=(flumo_process&& other) noexcept
{
    if (this != &other) {
        child = std::exchange(other.child, 0);
        starter = std::exchange(other.starter, 0);
        ended = std::exchange(other.ended, false);
        exit_code = std::exchange(other.exit_code, -999);
    }
    return *this;
}

bool flumo_process::started_here() const
{
    return starter == getpid();
}

void flumo_process::collect(bool blocking) const
{
    // A forked copy of the starting process gets no status: waitpid fails there, or, worse, collects a
    // child of its own that has the same id.
    if (child <= 0 || ended || !started_here())
        return;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(child, &status, blocking ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return; // still running
    ended = true;
    if (result < 0)
        exit_code = -999; // not our child any more (collected elsewhere): nothing to wait for
    else if (WIFEXITED(status))
        exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exit_code = 128 + WTERMSIG(status);
}

bool flumo_process::is_running() const
{
    if (child <= 0 || ended)
        return false;
    if (!started_here())
        return runs_elsewhere(child);
    collect(false);
    return !ended;
}

int flumo_process::wait() const
{
    collect(true);
    return ended ? exit_code : -999;
}

bool flumo_process::send_signal(int number) const
{
    if (child <= 0 || ended || !started_here())
        return false;
    return ::kill(child, number) == 0;
}

bool flumo_process::wait_for(std::chrono::milliseconds timeout) const
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + timeout;
    if (!is_running())
        return true;
    const int descriptor = open_process_descriptor(child);
    bool running = true;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (descriptor >= 0) {
            pollfd entry{descriptor, POLLIN, 0};
            // A signal ends poll early; the loop goes on with the time that is left.
            (void)poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        } else {
            // Without a process descriptor: look again every few milliseconds.
            std::this_thread::sleep_for(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(5)));
        }
        running = is_running();
        if (!running || clock::now() >= deadline)
            break;
    }
    if (descriptor >= 0)
        close(descriptor);
    return !running;
}

void flumo_process::release()
{
    child = 0;
    starter = 0;
    ended = false;
    exit_code = -999;
}
