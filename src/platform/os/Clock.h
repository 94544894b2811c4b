#pragma once
#include <cstdint>

namespace os {

// High-resolution counter: monotonic ticks and their frequency (ticks per second).
std::uint64_t performanceCounter();
std::uint64_t performanceFrequency();

// Milliseconds since the process started, from a steady clock (never goes back).
std::uint32_t processClockMs();

void sleepMs(std::uint32_t milliseconds);

} // namespace os
