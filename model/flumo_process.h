// The handle of a child process the model started and may still wait for: a transient simulation run in
// the background.
#pragma once

#include <sys/types.h>

#include <chrono>

// Holds the process id of one child until it is released. The first wait that sees the child end
// collects its exit status (the system forgets the child then), so later tests and waits answer from the
// stored status. Moving hands the child over; the handle cannot be copied, because only one owner may
// collect the child.
class flumo_process {
public:
    // No process.
    flumo_process() = default;
    // Takes over a child of this process started by the caller.
    explicit flumo_process(pid_t child);
    flumo_process(const flumo_process&) = delete;
    flumo_process& operator=(const flumo_process&) = delete;
    flumo_process(flumo_process&& other) noexcept;
    flumo_process& operator=(flumo_process&& other) noexcept;
    // Releases the handle; a child that still runs is left to itself.
    ~flumo_process() = default;

    // A process is held, running or ended.
    bool is_set() const { return child > 0; }
    explicit operator bool() const { return is_set(); }
    // True while the held child runs: a wait with zero time-out times out. False without a process.
    bool is_running() const;
    // Waits for the child without time limit and returns its exit code: the code it returned, 128 plus
    // the signal number when a signal ended it, -999 without a process or when the wait fails.
    int wait() const;
    // Waits at most `timeout` for the child to end; true when no child runs any more (also without a
    // process). A signal that interrupts the wait does not end it early.
    bool wait_for(std::chrono::milliseconds timeout) const;
    // Forgets the process (the handle is closed); a child that still runs is left to itself.
    void release();
    pid_t get_pid() const { return child; }

private:
    // Collects the child's status when it has ended; blocking waits for it.
    void collect(bool blocking) const;

    pid_t child = 0;                // process id; 0: none
    mutable bool ended = false;     // the child's status has been collected
    mutable int exit_code = -999;   // the collected exit code; -999 until collected
};
