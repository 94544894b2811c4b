#include "core/CoreInternals.h"

namespace Core {

CoreInternals::CoreInternals() { createUpdateDelegate(); }

void CoreInternals::createUpdateDelegate()
{
    m_updateDelegate = RefPtr<UpdateDelegate>::adopt(new UpdateDelegate());
}

} // namespace Core
