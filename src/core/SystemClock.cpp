/*
 * Reads the platform's performance counter and its frequency; a tick difference divided by the
 * frequency gives seconds.
 */
#include "core/SystemClock.h"

#include "platform/os/Clock.h"

namespace Core {

std::uint64_t tsWindowsSystemClock::tickCounter() const { return os::performanceCounter(); }

std::uint64_t tsWindowsSystemClock::ticksPerSecond() const { return os::performanceFrequency(); }

} // namespace Core
