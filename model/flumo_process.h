// The handle of a child process the model started and may still wait for: a transient simulation run in
// the background.
#pragma once

#include <sys/types.h>

#include <chrono>

// Holds the process id of one child until it is released. The first wait that sees the child end
// collects its exit status (the system forgets the child then), so later tests and waits answer from the
// stored status. Moving hands the child over; the handle cannot be copied, because only one owner may
// collect the child.
//
// The handle keeps which process started the child. A process forked from that one holds a copy of the
// handle in its memory, but the child is not its own: it never waits for it or signals it (the id may even
// name a child of its own), and tells only whether the child still runs, by the child's process
// descriptor. Its waits end when the child ends, without the exit code, which only the starting process
// can collect.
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
    // the signal number when a signal ended it, -999 without a process or when the wait fails. In a
    // process that did not start the child, returns at once: the code collected before the fork, or -999.
    int wait() const;
    // Waits at most `timeout` for the child to end; true when no child runs any more (also without a
    // process). A signal that interrupts the wait does not end it early.
    bool wait_for(std::chrono::milliseconds timeout) const;
    // Sends the signal to the child, unless this process did not start it or has collected it already
    // (the system may have given the id to another process since). True when it was sent.
    bool send_signal(int number) const;
    // Forgets the process (the handle is closed); a child that still runs is left to itself.
    void release();
    pid_t get_pid() const { return child; }

private:
    // This process started the held child, and alone may wait for it and signal it.
    bool started_here() const;
    // Collects the child's status when it has ended; blocking waits for it. Does nothing in a process that
    // did not start the child.
    void collect(bool blocking) const;

    pid_t child = 0;                // process id; 0: none
    pid_t starter = 0;              // the process that started the child (getpid() there); 0: none
    mutable bool ended = false;     // the child's status has been collected
    mutable int exit_code = -999;   // the collected exit code; -999 until collected
};
