/*
 * Raises the world's flag for convoy speeds and recalculates the convoys of the human players.
 */
#include "shared/DbAction/Reply/DbActionReplyConvoySpeed.h"

#include "database/Fleet/Convoy.h"
#include "database/Traders/Trader.h"

namespace Shared {

DbActionReplyConvoySpeed::DbActionReplyConvoySpeed(Database::World* world) : m_world(world) {}

void DbActionReplyConvoySpeed::execute(ActionContext&)
{
    if (!m_world) {
        return;
    }
    // Raised before the loop and without regard to it, so it is set even when no convoy is
    // recalculated.
    m_world->raiseStateFlag(Database::World::kConvoySpeedsFlag);
    for (const Core::RefPtr<Database::Trader>& trader : m_world->traders()) {
        // Convoys of other traders are not recalculated here.
        if (!trader || trader->kind != Database::Trader::kHumanPlayer) {
            continue;
        }
        for (const Core::RefPtr<Database::Convoy>& convoy : trader->convoys) {
            if (convoy) {
                convoy->recalculate();
            }
        }
    }
}

} // namespace Shared
