#include "shared/Map/TradeRouteDays.h"

#include "database/Trade/AutoTradeRoute.h"

namespace Shared {

void TradeRouteDays::refresh(TradeRouteDays* seaMap, Database::AutoTradeRoute& route)
{
    // The route's options word holds its duration in days.
    if (seaMap != nullptr) {
        route.setOptions(seaMap->tradeRouteDays(route));
    }
}

} // namespace Shared
