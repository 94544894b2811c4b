/*
 * Wraps the system's monotonic clock, which setting the wall clock does not move, and a sleep.
 */
#include "platform/os/Clock.h"

#include <time.h>

namespace os {

namespace {

std::uint64_t monotonicNanoseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Taken while static objects are set up; process time counts from here.
const std::uint64_t g_processStart = monotonicNanoseconds();

} // namespace

std::uint64_t performanceCounter() { return monotonicNanoseconds(); }

std::uint64_t performanceFrequency() { return 1000000000ull; }

std::uint32_t processClockMs()
{
    return static_cast<std::uint32_t>((monotonicNanoseconds() - g_processStart) / 1000000ull);
}

void sleepMs(std::uint32_t milliseconds)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    ts.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
    // A signal ends nanosleep early with the remaining time stored in ts, so the loop sleeps the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace os
