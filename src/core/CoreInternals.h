#pragma once
#include "core/CountedSingleton.h"
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {

// Owns the per-frame tick: the main loop invokes the update delegate once per idle pass,
// before the application update. Resource managers, the folder watcher, the web server and
// the render resources connect their per-frame work to it.
class CoreInternals : public ReferencedObject, public CountedSingleton<CoreInternals> {
public:
    static constexpr const char* kSingletonName = "CoreInternals";

    using UpdateDelegate = Delegate<std::uint32_t>;
    // The argument every per-frame handler receives.
    static constexpr std::uint32_t kFrameTickArgument = 0xFFFFFFFFu;

    CoreInternals();

    UpdateDelegate& updateDelegate() const { return *m_updateDelegate; }
    // One per-frame tick.
    void tick() const { m_updateDelegate->invoke(kFrameTickArgument); }

private:
    void createUpdateDelegate();

    RefPtr<UpdateDelegate> m_updateDelegate;
};

} // namespace Core
