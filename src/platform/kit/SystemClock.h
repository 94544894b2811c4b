#pragma once
#include <cstdint>
#include <memory>

namespace kit {

// The kit's high-resolution clock.
class SystemClock {
public:
    virtual ~SystemClock() = default;
    virtual std::uint64_t tickCounter() const = 0;
    virtual std::uint64_t ticksPerSecond() const = 0;

    static SystemClock* instance();
    static void replaceInstance(std::unique_ptr<SystemClock> clock);
};

} // namespace kit
