#pragma once
#include <cstdint>
#include <memory>

namespace kit {

// The kit's high-resolution clock: a tick counter and its rate; the installed one serves the process.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual std::uint64_t tickCounter() const = 0;
    virtual std::uint64_t ticksPerSecond() const = 0;

    static TickSource* instance();
    static void replaceInstance(std::unique_ptr<TickSource> clock);
};

} // namespace kit
