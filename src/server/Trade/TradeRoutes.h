#pragma once
// A convoy's automatic trade route run by the server: at each stop it sells, buys, moves goods to
// and from its owner's office, buys ahead for the stops to come, repairs and sails on. The same
// file holds the daily trade of an office's store keeper.
//
// Activity states (the convoy's mode word) a route convoy goes through: 0 arrived, 1 repairing,
// 2 trading, 3 free. The error codes the clients are told: 0 cleared, 1 route stopped (no stop with
// work), 2 cannot leave (cargo over capacity), 3 route continued after an interruption.
#include <cstdint>
#include <functional>

namespace Database {
class AutoTradeLogic;
class AutoTradeStop;
class Convoy;
class EventTownStoreKeeper;
class GoodsContainer;
class Office;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class ServerData;

namespace DbAccess {

// The order mode of a convoy running its trade route.
inline constexpr std::uint32_t kOrderTradeRoute = 3;
// What selectFollowingStop answers.
inline constexpr std::uint32_t kNoFollowingStop = 0;
inline constexpr std::uint32_t kStayForStop = 1;
inline constexpr std::uint32_t kFollowingStopChosen = 2;
// No further stop is bought ahead for once the voyage to it has taken more days than this.
inline constexpr std::int32_t kBuyAheadDays = 10;

// The convoy or cart train whose route trades at a stop: its cargo, owner and route, the town it
// stands in, and the money-free moves between its cargo and an office of its owner.
class RouteCarrier {
public:
    explicit RouteCarrier(Database::Convoy& convoy) : m_convoy(&convoy) {}
    explicit RouteCarrier(Database::Trek& trek) : m_trek(&trek) {}

    Database::GoodsContainer* cargo() const;
    Database::Trader* owner() const;
    Database::AutoTradeLogic* route() const;
    // Null while it is under way.
    Database::Town* town() const;
    std::uint32_t intoOffice(std::uint32_t amount, Database::Office& office, std::uint32_t good) const;
    std::uint32_t outOfOffice(std::uint32_t amount, Database::Office& office, std::uint32_t good) const;

private:
    Database::Convoy* m_convoy = nullptr;
    Database::Trek* m_trek = nullptr;
};

// How a buy-ahead looks along the route: which later stops it goes on to, the travel days of a leg,
// and whether a later stop's office orders count besides its automatic goods.
struct AheadLegs {
    std::function<bool(const Database::AutoTradeStop& later)> usable;
    std::function<std::int32_t(const Database::Town& from, const Database::Town& to)> days;
    bool officeOrders = true;
};

// The number of goods (counted from good 0) a trader's rank lets its routes trade, at most 20.
std::uint32_t routeGoodsLimit(const Shared::DataMgr& rules, const Database::Trader* trader);

// Whether the convoy's route can run: only a player's convoy whose route has stops (a current
// index outside the list starts over at 0). Any other convoy leaves the route: a town trader's,
// a merchant's or an ownerless one goes back to the computer's own trading (order mode 1), the
// others get no order (mode 0).
bool routeUsable(Database::Convoy& convoy);
// The convoy lies in the town of its route's current stop.
bool atCurrentStop(const Database::Convoy& convoy);
// A stop the convoy may trade at now: its town has a market, an open harbour, no blockade, the
// stop is not disabled and a convoy barred from rivers is not sent up one.
bool stopUsable(const Database::AutoTradeStop* stop, const Database::Convoy& convoy);
// Whether the stop has something to do for the convoy's cargo, or for a cargo of any carrier
// (none without one).
bool stopHasWork(const Database::AutoTradeStop& stop, const Database::Convoy& convoy);
bool stopHasWork(const Database::AutoTradeStop& stop, const Database::GoodsContainer* cargo);
// From the current stop on (itself included), cyclically, the first usable stop with work becomes
// current; its town, or null when there is none.
Database::Town* selectNextStop(Database::Convoy& convoy);
// After trading: the next usable stop with work after the current one becomes current
// (kFollowingStopChosen); when none has work but some stop could be reached later, the convoy
// stays (kStayForStop); else kNoFollowingStop. A route of one stop has no following stop.
std::uint32_t selectFollowingStop(Database::Convoy& convoy);

// The two steps of the route event: on arrival (activity state 0) and after the trading time
// (state 2). due is the event's due step; 0 ends the event.
void routeArrive(Database::Convoy& convoy, ServerData& server, std::uint32_t& due);
void routeTrade(ServerData& server, Database::Convoy& convoy, std::uint32_t& due);

// The trades at the stop the convoy lies at, for the goods below the limit.
void sellAtStop(ServerData& server, Database::Convoy& convoy, const Database::AutoTradeStop& stop,
                std::uint32_t limit);
void buyAtStop(ServerData& server, Database::Convoy& convoy, const Database::AutoTradeStop& stop,
               std::uint32_t limit);
// The same for any carrier standing at the stop; an office order it cannot carry out is reported
// for the route's stop of the given index.
void sellAtStop(ServerData& server, const RouteCarrier& carrier, const Database::AutoTradeStop& stop,
                std::uint32_t limit, std::uint8_t orderStop);
void buyAtStop(ServerData& server, const RouteCarrier& carrier, const Database::AutoTradeStop& stop,
               std::uint32_t limit, std::uint8_t orderStop);
// Buys at this stop what the next stops within kBuyAheadDays of travel will take from the cargo.
void buyAhead(ServerData& server, Database::Convoy& convoy, const Database::AutoTradeStop& stop, std::uint32_t limit);
// The same for any carrier, along the legs given; the stops looked at start with the route's
// current one.
void buyAhead(ServerData& server, const RouteCarrier& carrier, const Database::AutoTradeStop& stop,
              std::uint32_t limit, const AheadLegs& legs);
// One market trade of the route; each answers the amount traded.
std::uint32_t routeBuy(std::uint32_t good, ServerData& server, Database::Convoy& convoy, Database::Town& town,
                       std::uint32_t amount);
std::uint32_t routeSell(std::uint32_t amount, ServerData& server, Database::Convoy& convoy, Database::Town& town,
                        std::uint32_t good);
std::uint32_t routeBuy(std::uint32_t good, ServerData& server, const RouteCarrier& carrier, Database::Town& town,
                       std::uint32_t amount);
std::uint32_t routeSell(std::uint32_t amount, ServerData& server, const RouteCarrier& carrier, Database::Town& town,
                        std::uint32_t good);

// The route stops: no order, free, no target; the clients are told (error 1).
void stopRoute(Database::Convoy& convoy, ServerData& server);
// A route convoy kept from its stop (turned away at a port, after a sea battle) sails for the next
// stop with work; without one a computer's convoy goes back to its own trading, a player's route
// stops and any other convoy is given up.
void continueRoute(ServerData& server, Database::Convoy& convoy);
// A route switched on: the convoy sails for the first usable stop from the current one on.
void resumeRoute(Database::Convoy& convoy, ServerData& server);

// The store keeper's day: sells what the office holds above what it keeps, buys up to the targets
// of its priority goods within its prices, and books the money made or spent as the office's income.
void storeKeeperTrade(ServerData& server, Database::Town& town, Database::EventTownStoreKeeper& event);

} // namespace DbAccess

} // namespace Server
