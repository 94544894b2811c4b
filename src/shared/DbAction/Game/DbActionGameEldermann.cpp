/*
 * Records a trader as the world's elder man and marks his player data.
 */
#include "shared/DbAction/Game/DbActionGameEldermann.h"

#include "database/Traders/PlayerData.h"

namespace Shared {

DbActionGameEldermann::DbActionGameEldermann(Database::World* world, Database::Trader* trader,
                                             std::int32_t nextElection)
    : m_world(world), m_trader(trader), m_nextElection(nextElection)
{
}

void DbActionGameEldermann::execute(ActionContext&)
{
    if (!m_world || !m_trader) {
        return;
    }
    m_world->setSpecialRecord(m_trader.get());
    // A trader without player data is still recorded; only the status is skipped. The next
    // election is not applied here.
    if (Database::PlayerData* player = m_trader->playerData.get()) {
        player->setElderManStatus();
    }
}

} // namespace Shared
