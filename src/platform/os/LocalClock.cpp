/*
 * Reads the local time of day through a replaceable clock object. The replacement lives in one
 * process-wide slot, and lookups fall back to a built-in clock while that slot is empty. Replacing
 * destroys the clock installed before, so references obtained earlier must no longer be used.
 */
#include "platform/os/LocalClock.h"

#include <time.h>

namespace os {

namespace {

std::unique_ptr<LocalClock>& installed()
{
    // Created on first use, so it is ready even when called while other static objects are being
    // set up.
    static std::unique_ptr<LocalClock> clock;
    return clock;
}

} // namespace

std::optional<LocalTime> LocalClock::now() const
{
    const time_t seconds = time(nullptr);
    if (seconds == static_cast<time_t>(-1)) {
        return std::nullopt;
    }
    tm local{};
    // Writes into the caller's structure rather than a shared one, so calls on several threads do
    // not overwrite each other's result.
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    return LocalTime{local.tm_hour, local.tm_min, local.tm_sec};
}

const LocalClock& LocalClock::instance()
{
    static const LocalClock system;
    const std::unique_ptr<LocalClock>& clock = installed();
    return clock ? *clock : system;
}

void LocalClock::replaceInstance(std::unique_ptr<LocalClock> clock) { installed() = std::move(clock); }

} // namespace os
