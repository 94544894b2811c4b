#pragma once
#include "platform/kit/TickSource.h"

namespace Core {

// The system clock: the platform's high-resolution counter.
class tsWindowsSystemClock : public kit::TickSource {
public:
    std::uint64_t tickCounter() const override;
    std::uint64_t ticksPerSecond() const override;
};

} // namespace Core
