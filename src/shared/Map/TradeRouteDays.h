#pragma once
#include <cstdint>

namespace Database {
class AutoTradeRoute;
}

namespace Shared {

// What a side's sea map answers about a trade route: the days one round of it takes. The route
// actions that change the stop list ask the applying side's sea map. The sea map answers from
// its town route cache (it fills the cache, hence not const).
class TradeRouteDays {
public:
    virtual ~TradeRouteDays() = default;
    virtual std::uint32_t tradeRouteDays(const Database::AutoTradeRoute& route) = 0;

    // Stores the route's days as its duration; nothing without a sea map.
    static void refresh(TradeRouteDays* seaMap, Database::AutoTradeRoute& route);

protected:
    TradeRouteDays() = default;
    TradeRouteDays(const TradeRouteDays&) = default;
    TradeRouteDays& operator=(const TradeRouteDays&) = default;
};

} // namespace Shared
