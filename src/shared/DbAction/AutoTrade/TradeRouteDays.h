#pragma once
#include <cstdint>

namespace Database {
class AutoTradeRoute;
}

namespace Shared {

// What the applying side's sea map answers about a trade route: the days one round of it takes.
// The route actions that change the stop list ask it; it is never written to the stream.
class TradeRouteDays {
public:
    virtual ~TradeRouteDays() = default;
    virtual std::uint32_t tradeRouteDays(const Database::AutoTradeRoute& route) const = 0;

    // Stores the route's days as its duration.
    static void refresh(const TradeRouteDays* seaMap, Database::AutoTradeRoute& route);

protected:
    TradeRouteDays() = default;
    TradeRouteDays(const TradeRouteDays&) = default;
    TradeRouteDays& operator=(const TradeRouteDays&) = default;
};

} // namespace Shared
