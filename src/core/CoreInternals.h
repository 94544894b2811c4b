#pragma once
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace kit {
struct SingletonRecord;
}

namespace Core {

// Owns the per-frame tick: the main loop invokes the update delegate once per idle pass,
// before the application update. Resource managers, the folder watcher, the web server and
// the render resources connect their per-frame work to it.
class CoreInternals : public ReferencedObject {
public:
    using UpdateDelegate = Delegate<std::uint32_t>;
    // The argument every per-frame handler receives.
    static constexpr std::uint32_t kFrameTickArgument = 0xFFFFFFFFu;

    CoreInternals();

    UpdateDelegate& updateDelegate() const { return *m_updateDelegate; }
    // One per-frame tick.
    void tick() const { m_updateDelegate->invoke(kFrameTickArgument); }

    static CoreInternals* instance();
    // Makes the object the singleton (adding a reference) and releases any previous one.
    static void replaceInstance(CoreInternals* internals);
    static kit::SingletonRecord& singletonRecord();

private:
    void createUpdateDelegate();

    RefPtr<UpdateDelegate> m_updateDelegate;
};

} // namespace Core
