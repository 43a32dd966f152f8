// Starting the package's simulators as child processes: the launcher that every simulator run goes
// through, the wait for a simulator, and the failure that carries the launcher's text.
#pragma once

#include <chrono>
#include <exception>
#include <string>

#include "model/flumo_process.h"

// A simulator that could not be started or that ended with an exit code other than 0, as the steady and
// transient runs report it: the launcher's text, in an exception that is deliberately not a
// std::runtime_error, so that callers can tell a failed simulator from a refused run.
class flumo_simulator_error : public std::exception {
public:
    explicit flumo_simulator_error(std::string message);
    const char* what() const noexcept override;

private:
    std::string message; // the launcher's text, unchanged
};

// Starts `executable` (a full path) with `arguments`: the text that follows the quoted executable path and
// one blank on the command line. The arguments are split as the package's simulators split their command
// line: blanks separate, double quotes group (a quote that is never closed still makes an argument), and
// the resulting argument vector is handed to the executable directly, never to a shell. The child gets
// /dev/null as standard input, inherits no descriptor above 2 but `kept_descriptor` (as descriptor 3, when
// it is not -1: a lock held through it then lasts as long as the child) and starts with the default action
// for SIGPIPE and no blocked signals; environment and working directory are the caller's.
//
// detached: returns the running child's handle at once; its exit code is not looked at. Otherwise waits
// for the child (see wait_for_simulator) and returns an empty handle when it ended with exit code 0.
//
// Failures, all std::runtime_error and all before or after the child ran, never leaving a child behind:
// an executable path longer than 260 characters, a command line of 32768 characters or more, a start the
// system refuses ("CreateProcess failed: ", its error number, " = ", its text, "path=" and the path), and
// for the waited-for form an exit code other than 0 ("Process exit code: ", the code, a line feed; a
// child ended by a signal reports 128 plus the signal number).
flumo_process start_process(const std::string& executable, const std::string& arguments, bool detached,
                            int kept_descriptor = -1);

// Waits for a simulator, without time limit or for at most `limit`, in slices of at most 100 ms; between
// the slices it asks the interrupt check (simulation/flumo_interrupt.h). When the check asks to stop (or
// throws), the simulator is ended within a second (asked to terminate, then killed) and collected, and the
// wait fails with std::runtime_error "Interrupted: the simulator <name> was terminated" (or the check's
// exception). The first form returns the exit code as flumo_process::wait does, the second true when the
// simulator has ended.
int wait_for_simulator(const flumo_process& child, const std::string& name);
bool wait_for_simulator(const flumo_process& child, const std::string& name, std::chrono::milliseconds limit);

// Ends a simulator that still runs: asks it to terminate, gives it `grace` to do so, then kills it, and
// collects it. Both waits honour the interrupt check as wait_for_simulator does; a killed simulator that
// the system has not let go of when an interrupt comes stays held, for a later wait to collect. Returns the
// exit code as flumo_process::wait does. A simulator that this process did not start (it is a forked copy
// of the one that did) is never signalled: only its end is waited for.
int end_simulator(const flumo_process& child, const std::string& name, std::chrono::milliseconds grace);
