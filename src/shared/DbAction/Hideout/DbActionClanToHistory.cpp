/*
 * Closes a trader's pirate info with the victor and time, then appends it to the world's clan
 * history.
 */
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"

#include "database/SeaMap/PirateInfo.h"
#include "database/World/World.h"

namespace Shared {

DbActionClanToHistory::DbActionClanToHistory(Database::Trader* trader, Database::Dataset* victor, std::int32_t time)
    : m_trader(trader), m_victor(victor), m_time(time)
{
}

void DbActionClanToHistory::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    // The local reference holds the info once the trader has given it up.
    if (const Core::RefPtr<Database::PirateInfo> info = m_trader->takePirateInfo()) {
        info->close(m_victor.get(), static_cast<std::uint32_t>(m_time));
        if (m_trader->world) {
            auto& history = m_trader->world->pirates().clanHistory;
            history.emplace_back(info.get());
            // Each execute adds one entry, so dropping one is enough: a 17th pushes out index 0,
            // the oldest.
            if (history.size() > kHistoryLength) {
                Database::removeOrdered(history, 0);
            }
        }
    }
}

} // namespace Shared
