/*
 * Takes the carried storm off the sea map when executed; without a storm nothing happens.
 */
#include "shared/DbAction/Game/DbActionGameStormRemove.h"

namespace Shared {

DbActionGameStormRemove::DbActionGameStormRemove(Database::Storm* storm) : m_storm(storm) {}

void DbActionGameStormRemove::execute(ActionContext&)
{
    if (m_storm) {
        m_storm->unlinkFromSeaMap();
    }
}

} // namespace Shared
