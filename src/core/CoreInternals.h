#pragma once
#include "core/CountedSingleton.h"
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace os {
class Poller;
}

namespace Core {

// Owns the per-frame tick: the main loop invokes the update delegate once per idle pass,
// before the application update. Resource managers, the folder watcher, the web server and
// the render resources connect their per-frame work to it. A loop that has nothing else to do
// between frames asks the wait delegate what the next frame waits for: the per-frame parts
// with system handles (the web server's sockets, the folder watches) add them to the poller.
class CoreInternals : public ReferencedObject, public CountedSingleton<CoreInternals> {
public:
    static constexpr const char* kSingletonName = "CoreInternals";

    using UpdateDelegate = Delegate<std::uint32_t>;
    // The argument every per-frame handler receives.
    static constexpr std::uint32_t kFrameTickArgument = 0xFFFFFFFFu;

    CoreInternals();

    using WaitDelegate = Delegate<os::Poller&>;

    UpdateDelegate& updateDelegate() const { return *m_updateDelegate; }
    WaitDelegate& waitDelegate() const { return *m_waitDelegate; }
    // One per-frame tick.
    void tick() const { m_updateDelegate->invoke(kFrameTickArgument); }
    // Adds what the next frame waits for to the poller.
    void collectWaits(os::Poller& poller) const { m_waitDelegate->invoke(poller); }
    // Between two frames of a loop with nothing else to do: waits until something the
    // per-frame parts wait for is ready, or at most `limitMs` (for their time-outs and the
    // work that has no handle to wait for).
    void waitForWork(os::Poller& poller, std::int32_t limitMs) const;

private:
    void createUpdateDelegate();

    RefPtr<UpdateDelegate> m_updateDelegate;
    RefPtr<WaitDelegate> m_waitDelegate;
};

} // namespace Core
