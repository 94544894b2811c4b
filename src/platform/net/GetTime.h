#pragma once
#include <cstdint>

namespace net {

// The peer's clock: milliseconds of a steady clock since its first reading.
std::uint64_t GetTime();
// The same clock in 32 bits (wraps after 49 days; compare with a signed difference).
std::uint32_t GetTimeMS();

// Test seam: installs another source of the clock (null puts the steady clock back) and returns
// the previous one.
using TimeSource = std::uint64_t (*)();
TimeSource replaceTimeSource(TimeSource source);

} // namespace net
