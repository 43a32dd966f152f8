// The turn saves and upgrades of one case take, and the interrupt check its wait asks.
#include "storage/internal/case_turn.h"

#include "container/internal/file_descriptors.h"
#include "storage/flumo_wait_check.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

std::atomic<flumo_wait_check> wait_check{nullptr};

// How long the wait sleeps between two tries for the turn: short against the length of a save, and many
// times a second for the interrupt check.
constexpr std::chrono::milliseconds retry_pause{10};

} // namespace

void set_wait_check(flumo_wait_check check)
{
    wait_check.store(check);
}

bool wait_check_asks_to_stop()
{
    const flumo_wait_check check = wait_check.load();
    if (check == nullptr)
        return false;
    // The check may run a script's code (a signal handler), which may fork. The child would go on with the
    // call that waits, as a copy of the model that is not its own: a save would write into the parent's
    // case under the parent's save, a run would wait for a simulator it did not start. Its copy of the call
    // ends here instead, before it has changed anything; the parent's goes on.
    const pid_t asking = ::getpid();
    const bool stop = check();
    if (::getpid() != asking)
        throw std::runtime_error(
            fmt::format(fmt::runtime(flumo_storage_messages::forked_within_wait), asking, ::getpid()));
    return stop;
}

namespace flumo_storage {

case_turn::case_turn(const std::string& path) : fd(file_descriptors::open(path, O_RDONLY)), opener(::getpid())
{
    if (fd < 0)
        return;
    // Tried without blocking: a blocked wait could not ask the interrupt check, and the other save may
    // take long (a large case, a slow disk, a model that another process halted).
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return; // a file system without such locks: no turn to wait for
        bool stop = false;
        try {
            stop = wait_check_asks_to_stop();
        } catch (...) {
            let_go();
            throw;
        }
        if (stop) {
            let_go();
            throw std::runtime_error(fmt::format(fmt::runtime(flumo_storage_messages::turn_wait_interrupted), path));
        }
        std::this_thread::sleep_for(retry_pause);
    }
}

case_turn::~case_turn()
{
    let_go();
}

void case_turn::let_go() noexcept
{
    if (fd < 0)
        return;
    // A process forked during the turn holds a copy of the same open file description: its unlock would
    // end the turn of the process that took it. Elsewhere the turn goes explicitly, as the descriptor may
    // stay open, parked, while the container library has the file open in this process.
    if (opener == ::getpid()) {
        ::flock(fd, LOCK_UN);
        file_descriptors::close(fd);
    } else {
        ::close(fd);
    }
    fd = -1;
}

} // namespace flumo_storage
