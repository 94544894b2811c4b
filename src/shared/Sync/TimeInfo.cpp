/*
 * Derives elapsed time from the tick counter: at 1000 ticks per second, a start of 500 and a
 * counter of 2000 give 1.5 seconds.
 */
#include "shared/Sync/TimeInfo.h"

#include "platform/kit/TickSource.h"

namespace Shared {

void TimeInfo::update(std::uint64_t startCounter)
{
    const kit::TickSource* clock = kit::TickSource::instance();
    if (clock == nullptr || clock->ticksPerSecond() == 0) {
        return;
    }
    frequency = clock->ticksPerSecond();
    ticks = clock->tickCounter() - startCounter;
    seconds = static_cast<float>(static_cast<long double>(ticks) / static_cast<long double>(frequency));
}

} // namespace Shared
