/*
 * Writes an expiry step into flotsam whose step still reads kUnset.
 */
#include "shared/DbAction/Game/DbActionGameFlotsamTimer.h"

namespace Shared {

DbActionGameFlotsamTimer::DbActionGameFlotsamTimer(Database::Flotsam* flotsam, std::int32_t expiry)
    : m_flotsam(flotsam), m_expiry(expiry)
{
}

void DbActionGameFlotsamTimer::execute(ActionContext&)
{
    if (m_flotsam && m_flotsam->timerStep() == kUnset) {
        // An expiry of -1 becomes 0xFFFFFFFF, which is kUnset, so a later timer can still set it.
        m_flotsam->setTimerStep(static_cast<std::uint32_t>(m_expiry));
    }
}

} // namespace Shared
