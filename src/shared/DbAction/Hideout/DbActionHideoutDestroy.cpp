/*
 * Unhooks a hideout from its world's list and from its resident, then detaches the rest.
 */
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"

#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Shared {

DbActionHideoutDestroy::DbActionHideoutDestroy(Database::Hideout* hideout) : m_hideout(hideout) {}

void DbActionHideoutDestroy::execute(ActionContext&)
{
    if (!m_hideout) {
        return;
    }
    if (Database::World* world = m_hideout->getWorld()) {
        auto& hideouts = world->pirates().hideouts;
        const std::size_t at = Database::indexOf(hideouts, m_hideout.get());
        // An index at or past the size means the hideout is not listed.
        if (at < hideouts.size()) {
            Database::removeUnordered(hideouts, at);
        }
    }
    if (Database::Trader* resident = m_hideout->getResidentTrader()) {
        resident->hideout.reset();
    }
    // Comes last because the world and the resident are looked up through the hideout.
    m_hideout->detachAll();
}

} // namespace Shared
