// Saves and upgrades of one case take turns, in this process and in others, through the case file's own
// advisory lock, apart from the container library's locks; a killed process lets it go.
#pragma once

#include <sys/types.h>

#include <string>

namespace flumo_storage {

class case_turn {
public:
    // Waits until no other save or upgrade of the file at the path holds it. A file that cannot be opened
    // is not waited for: what follows reports it. The wait asks the caller's interrupt check
    // (storage/flumo_wait_check.h) several times a second: when it asks to stop, the wait fails with
    // std::runtime_error "Interrupted: waiting for another save of the case file <path> was stopped" (or
    // what the check throws), without the turn.
    explicit case_turn(const std::string& path);
    case_turn(const case_turn&) = delete;
    case_turn& operator=(const case_turn&) = delete;
    ~case_turn();

private:
    // Lets the turn go and closes the descriptor.
    void let_go() noexcept;

    int fd;       // of the case file, holding the turn once taken; -1 when the file could not be opened
    pid_t opener; // the process that opened fd
};

} // namespace flumo_storage
