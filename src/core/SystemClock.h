#pragma once
#include "platform/kit/SystemClock.h"

namespace Core {

// The system clock: the platform's high-resolution counter.
class tsWindowsSystemClock : public kit::SystemClock {
public:
    std::uint64_t tickCounter() const override;
    std::uint64_t ticksPerSecond() const override;
};

} // namespace Core
