/*
 * Creates the two delegates behind the per-frame tick and runs the time-limited wait between
 * frames.
 */
#include "core/CoreInternals.h"

#include "platform/os/Poller.h"

namespace Core {

CoreInternals::CoreInternals() { createUpdateDelegate(); }

void CoreInternals::createUpdateDelegate()
{
    m_updateDelegate = RefPtr<UpdateDelegate>::adopt(new UpdateDelegate());
    m_waitDelegate = RefPtr<WaitDelegate>::adopt(new WaitDelegate());
}

void CoreInternals::waitForWork(os::Poller& poller, std::int32_t limitMs) const
{
    // Drops what an earlier wait collected before the delegate's handlers add their handles anew.
    poller.clear();
    collectWaits(poller);
    poller.limitWaitMs(limitMs);
    poller.wait();
}

} // namespace Core
