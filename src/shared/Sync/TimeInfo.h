#pragma once
#include <cstdint>

namespace Shared {

// A snapshot of the real time elapsed since its owner started, from the system clock's counter.
struct TimeInfo {
    // Reads the counter and its frequency; ticks since the start value (wrapping) and their
    // seconds. Without a clock, or with a counter that reports no frequency, nothing changes.
    void update(std::uint64_t startCounter);

    float seconds = 0.0f;
    std::uint64_t ticks = 0;
    std::uint64_t frequency = 0; // ticks per second
};

} // namespace Shared
