#pragma once
// The trek AI: what a land trek standing in a town does while its AI runs. Three kinds of trek are
// driven: a computer convoy's cargo trek (sells inland, buys for the convoy's next port and goes
// back to the convoy), a computer trader's home trek (trades between its home town and the towns
// linked to it by land) and a player's trek on its cart route (sells and buys at the route's stops
// and goes on to the next stop with work).
//
// The trek's flags and notice flags are named in Database::Trek. A cart route's error codes are
// the convoys' (see TradeRoutes.h): 0 cleared, 1 no stop with work can be reached, 2 the trek
// cannot leave.
#include <cstdint>

namespace Database {
class Town;
class Trek;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

inline constexpr std::uint8_t kTrekErrorCleared = 0;
inline constexpr std::uint8_t kTrekErrorNoStop = 1;
inline constexpr std::uint8_t kTrekErrorCannotLeave = 2;

// Sells all the trek carries to the market of the town it stands in.
void trekSellAll(ServerData& server, Database::Trek& trek);
// A home trek's next destination from its owner's home town: among the towns linked to it by land
// that are not under siege, the only one, else the one the trek's goods sell best in, else the one
// with the largest surplus; null when there is none.
Database::Town* trekChooseDestination(ServerData& server, Database::Trek& trek);

// One market trade of a cart route; each answers the amount traded.
std::uint32_t trekSell(std::uint32_t amount, ServerData& server, Database::Trek& trek, Database::Town& town,
                       std::uint32_t good);
std::uint32_t trekBuy(std::uint32_t good, ServerData& server, Database::Trek& trek, Database::Town& town,
                      std::uint32_t amount);

// Whether the trek stands in the town of its route's current stop; when not, that town becomes its
// target. A current index beyond the stops starts over at the first.
bool trekAtCurrentStop(RuleContext& context, Database::Trek& trek);
// The sales, and the purchases by order, at the current stop, for the goods of the owner's rank.
void trekTradeAtStop(ServerData& server, Database::Trek& trek);
void trekBuyAtStop(ServerData& server, Database::Trek& trek);
// At the stop last traded at, buys what the stops from the current one on take within ten days of
// land travel, for the goods automatic at both stops.
void trekBuyAhead(ServerData& server, Database::Trek& trek);
// After trading at the current stop: the next stop the trek can reach (market, no siege, not
// disabled, this town or linked to it by land) that has work becomes current and the trek's target.
// Without one, error 1 is reported and the route stops, unless a stop kept only by a siege has work.
bool selectNextTrekStop(ServerData& server, Database::Trek& trek);
// The route error is shown and sent to the clients; the trek drops its target, and with deactivate
// its route stops.
void reportTrekRouteError(ServerData& server, Database::Trek& trek, std::uint8_t code, bool deactivate);
// The route runs again: the notice goes, and a reported error is taken back.
void clearTrekRouteError(ServerData& server, Database::Trek& trek);

} // namespace DbAccess

} // namespace Server
