/*
 * Appends a town to a trade route and gives the new stop the trader's default prices. The
 * constructor copies the prices out of the trader's player data, so the applying side needs no
 * trader, just the route, the town and the two price lists. execute then adds the stop, fills its
 * entries, and lastly refreshes the route's days and resets it, since both must see the finished
 * stop list.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"

#include "database/Trade/AutoTradeStop.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/TradeRouteDays.h"

#include <cmath>

namespace Shared {

DbActionAutoTradeAdd::DbActionAutoTradeAdd(Database::AutoTradeLogic* route, const Database::Trader* trader,
                                           Database::Town* town)
    : m_route(route), m_town(town)
{
    // Without a trader or its player data both price lists stay at 0.
    if (trader != nullptr && trader->playerData) {
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            m_firstDefaults[good] = trader->playerData->priceFactor(0, good);
            m_secondDefaults[good] = trader->playerData->priceFactor(1, good);
        }
    }
}

void DbActionAutoTradeAdd::execute(ActionContext& context)
{
    if (!m_route || !m_town) {
        return;
    }
    Database::AutoTradeStop* stop = m_route->addStop(m_town.get());
    if (stop == nullptr) {
        return;
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        // The entry is read, changed and written back whole, so its amounts stay as addStop left
        // them. The sign is dropped because a negative price marks an office order: a default of
        // -120 is stored as 120.
        Database::OrderEntry entry = stop->entry(good);
        entry.price0 = std::fabs(m_firstDefaults[good]);
        entry.price1 = std::fabs(m_secondDefaults[good]);
        stop->setEntry(good, entry);
    }
    TradeRouteDays::refresh(context.seaMap(), *m_route);
    m_route->reset(true);
}

} // namespace Shared
