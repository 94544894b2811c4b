/*
 * Applies one edit to a trade route, chosen by the kind byte, with its arguments packed into a
 * single 32-bit value. Edits of the stop list are followed by a refresh of the route's days; flag
 * edits leave the days alone.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"

#include "database/Trade/AutoTradeStop.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/TradeRouteDays.h"

namespace Shared {

DbActionAutoTradeChange::DbActionAutoTradeChange(Database::AutoTradeLogic* route, std::int32_t value, Kind kind)
    : m_route(route), m_value(value), m_kind(static_cast<std::uint8_t>(kind))
{
}

void DbActionAutoTradeChange::execute(ActionContext& context)
{
    if (!m_route) {
        return;
    }
    // Unsigned, so that the value splits into plain bytes. For MoveStop, 0x0302 gives low 2 and
    // second 3: the stop at index 2 moves to index 3. The other kinds ignore the second byte.
    const auto bits = static_cast<std::uint32_t>(m_value);
    const std::size_t low = bits & 0xFF;
    const std::size_t second = (bits >> 8) & 0xFF;
    // Looked up for the flag kinds, which skip a null stop. After removeStop or moveStop this
    // pointer must not be relied on, as the list has changed.
    Database::AutoTradeStop* stop = m_route->stop(low);
    switch (static_cast<Kind>(m_kind)) {
    case Kind::RemoveStop:
        m_route->removeStop(low);
        TradeRouteDays::refresh(context.seaMap(), *m_route);
        break;
    case Kind::MoveStop:
        m_route->moveStop(low, second);
        TradeRouteDays::refresh(context.seaMap(), *m_route);
        break;
    case Kind::SetFlag1:
    case Kind::ClearFlag1:
        if (stop != nullptr) {
            // The set and clear kinds share a branch; the comparison is true for the set kind and
            // false for the clear kind.
            stop->setFlagA(static_cast<Kind>(m_kind) == Kind::SetFlag1);
        }
        break;
    case Kind::SetFlag2:
    case Kind::ClearFlag2:
        if (stop != nullptr) {
            stop->setFlagB(static_cast<Kind>(m_kind) == Kind::SetFlag2);
        }
        break;
    default:
        break;
    }
}

} // namespace Shared
