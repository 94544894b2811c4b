/*
 * Reads the clock through an atomic function pointer, so a replaced source serves the next
 * reading.
 */
#include "platform/net/GetTime.h"

#include <atomic>
#include <chrono>

namespace net {

namespace {

std::uint64_t steadyMilliseconds()
{
    // Set once, during the first call, so readings count up from about 0.
    static const auto s_start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - s_start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::atomic<TimeSource> g_source{&steadyMilliseconds};

} // namespace

std::uint64_t GetTime() { return g_source.load(std::memory_order_acquire)(); }

std::uint32_t GetTimeMS() { return static_cast<std::uint32_t>(GetTime()); }

TimeSource replaceTimeSource(TimeSource source)
{
    // Null is never stored, so GetTime can call what it loads unchecked.
    return g_source.exchange(source != nullptr ? source : &steadyMilliseconds, std::memory_order_acq_rel);
}

} // namespace net
