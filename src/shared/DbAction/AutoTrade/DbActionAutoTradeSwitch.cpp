/*
 * Goes through all goods of one stop and sets one amount of each order to kUnlimited, unless it is
 * negative. A stop that is not found or a side above 1 changes nothing.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeSwitch.h"

#include "database/Trade/AutoTradeStop.h"

namespace Shared {

DbActionAutoTradeSwitch::DbActionAutoTradeSwitch(Database::AutoTradeLogic* route, std::uint8_t stop, std::uint8_t side)
    : m_route(route), m_stop(stop), m_side(side)
{
}

void DbActionAutoTradeSwitch::execute(ActionContext&)
{
    Database::AutoTradeStop* stop = m_route ? m_route->stop(m_stop) : nullptr;
    if (stop == nullptr || m_side > 1) {
        return;
    }
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        Database::OrderEntry entry = stop->entry(good);
        // Refers into the local copy, so the stop changes only through setEntry: 0 or 50 becomes
        // kUnlimited, -5 is not written back.
        std::int32_t& amount = m_side == 0 ? entry.amount1 : entry.amount0;
        if (amount >= 0) {
            amount = kUnlimited;
            stop->setEntry(good, entry);
        }
    }
}

} // namespace Shared
