#include "platform/kit/SystemClock.h"

namespace kit {

namespace {
std::unique_ptr<SystemClock>& clockSlot()
{
    static std::unique_ptr<SystemClock> clock;
    return clock;
}
} // namespace

SystemClock* SystemClock::instance() { return clockSlot().get(); }

void SystemClock::replaceInstance(std::unique_ptr<SystemClock> clock) { clockSlot() = std::move(clock); }

} // namespace kit
