/*
 * Passes a day's sample and day values on to the statistics in the player's data.
 */
#include "shared/DbAction/Player/DbActionPlayerStatistics.h"

#include "database/Traders/PlayerData.h"

namespace Shared {

DbActionPlayerStatistics::DbActionPlayerStatistics(Database::Trader* trader, const Database::PlayerSample& sample,
                                                   const Database::PlayerDayValues& dayValues)
    : m_trader(trader), m_sample(sample), m_dayValues(dayValues)
{
}

void DbActionPlayerStatistics::execute(ActionContext&)
{
    // A trader without player data has no statistics to extend, so the action then does nothing.
    if (m_trader && m_trader->playerData) {
        Database::Statistics::addPlayerSample(m_trader->playerData->statistics(), m_sample, m_dayValues);
    }
}

} // namespace Shared
