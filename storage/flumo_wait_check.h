// The caller's interrupt as the waits of the case storage ask it: a save or an upgrade waiting for its turn
// at a case that another model saves. The library sets it from the interrupt check of
// simulation/flumo_interrupt.h, which keeps its one copy here, below the floor that sets it.
#pragma once

// True when the caller wants the wait stopped; it may throw instead, and what it throws reaches the caller.
using flumo_wait_check = bool (*)();
// Process-wide; none (the default) lets every wait run to its end.
void set_wait_check(flumo_wait_check check);
// Asks the check: true when it asks to stop, false without a check. What the check throws passes on.
bool wait_check_asks_to_stop();
