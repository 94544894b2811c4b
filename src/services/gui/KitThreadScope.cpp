/*
 * Registers the calling thread with the core only when it has no memory router and the core has a
 * memory system; the flag makes the destructor undo only its own registration.
 */
#include "services/gui/KitThreadScope.h"

#include "core/Core.h"
#include "platform/kit/MemoryRouter.h"

namespace NGFxGUI {

KitThreadScope::KitThreadScope()
{
    Core::Core* core = Core::Core::instance();
    if (kit::MemoryRouter::current() == nullptr && core != nullptr && core->memorySystem() != nullptr) {
        core->initThread(false);
        m_registered = true;
    }
}

KitThreadScope::~KitThreadScope()
{
    if (m_registered) {
        if (Core::Core* core = Core::Core::instance()) {
            core->exitThread();
        }
    }
}

} // namespace NGFxGUI
