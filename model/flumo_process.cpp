// The process handle of a background simulation: the zero-time-out running test and the final wait.
#include "model/flumo_process.h"

#include <sys/wait.h>

#include <cerrno>
#include <utility>

flumo_process::flumo_process(pid_t child) : child(child > 0 ? child : 0) {}

flumo_process::flumo_process(flumo_process&& other) noexcept
    : child(std::exchange(other.child, 0)), ended(std::exchange(other.ended, false)),
      exit_code(std::exchange(other.exit_code, -999))
{
}

flumo_process& flumo_process::operator=(flumo_process&& other) noexcept
{
    if (this != &other) {
        child = std::exchange(other.child, 0);
        ended = std::exchange(other.ended, false);
        exit_code = std::exchange(other.exit_code, -999);
    }
    return *this;
}

void flumo_process::collect(bool blocking) const
{
    if (child <= 0 || ended)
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
    collect(false);
    return child > 0 && !ended;
}

int flumo_process::wait() const
{
    collect(true);
    return ended ? exit_code : -999;
}

void flumo_process::release()
{
    child = 0;
    ended = false;
    exit_code = -999;
}
