#pragma once
#include <cstdint>
#include <memory>
#include <optional>

namespace os {

// The local wall-clock time of day as the user's time zone gives it.
struct LocalTime {
    std::int32_t hour = 0;   // 0 … 23
    std::int32_t minute = 0; // 0 … 59
    std::int32_t second = 0; // 0 … 60 (a leap second)
};

// Where the process reads the local time of day: the system's clock and time zone unless a test
// installs another one.
class LocalClock {
public:
    virtual ~LocalClock() = default;

    // None when the time cannot be read or converted.
    virtual std::optional<LocalTime> now() const;

    // The installed clock, the system's when none is installed.
    static const LocalClock& instance();
    // Installs a clock in place of the current one; none puts the system's back.
    static void replaceInstance(std::unique_ptr<LocalClock> clock);
};

} // namespace os
