// The turn saves and upgrades of one case take, and the interrupt check its wait asks.
#include "storage/internal/case_turn.h"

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
    return check != nullptr && check();
}

namespace flumo_storage {

case_turn::case_turn(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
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
            ::close(fd);
            throw;
        }
        if (stop) {
            ::close(fd);
            throw std::runtime_error(fmt::format(fmt::runtime(flumo_storage_messages::turn_wait_interrupted), path));
        }
        std::this_thread::sleep_for(retry_pause);
    }
}

case_turn::~case_turn()
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace flumo_storage
