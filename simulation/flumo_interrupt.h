// The caller's interrupt: a test, set once for the whole process, that the waits for a simulator, the
// long reads of its output and a save's wait for its turn at a case ask at least once a second, so that a
// script can stop them (the Python module raises the script's KeyboardInterrupt through it on Ctrl-C).
#pragma once

#include <string>

// True when the caller wants the work stopped. It may throw instead, and what it throws then reaches the
// caller unchanged. It runs on the thread that does the work.
using flumo_interrupt_check = bool (*)();
// Process-wide; none (the default) lets every wait and read run to its end.
void set_interrupt_check(flumo_interrupt_check check);

// Asks the check: true when it asks to stop, false without a check. What the check throws passes on.
bool interrupt_requested();
// Throws when the check asks to stop: std::runtime_error `message`, or what the check throws.
void stop_if_interrupted(const std::string& message);
