// The process-wide interrupt check of long waits and reads.
#include "simulation/flumo_interrupt.h"

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<flumo_interrupt_check> interrupt_check{nullptr};

} // namespace

void set_interrupt_check(flumo_interrupt_check check)
{
    interrupt_check.store(check);
}

bool interrupt_requested()
{
    const flumo_interrupt_check check = interrupt_check.load();
    return check != nullptr && check();
}

void stop_if_interrupted(const std::string& message)
{
    if (interrupt_requested())
        throw std::runtime_error(message);
}
