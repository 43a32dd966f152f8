// The process-wide interrupt check of long waits and reads. It is kept by the storage floor, whose waits
// for a case's turn ask it too.
#include "simulation/flumo_interrupt.h"

#include "storage/flumo_wait_check.h"

#include <stdexcept>

void set_interrupt_check(flumo_interrupt_check check)
{
    set_wait_check(check);
}

bool interrupt_requested()
{
    return wait_check_asks_to_stop();
}

void stop_if_interrupted(const std::string& message)
{
    if (interrupt_requested())
        throw std::runtime_error(message);
}
