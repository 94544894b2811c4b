#pragma once
// A trader's money, rank and daily bookkeeping.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace Database {
class Trader;
}

namespace Shared {
struct RankRequirement;
}

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// An amount of money worked out in 64 bits, kept within the 32 bits money is held in.
inline std::int32_t clampMoney(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// What a money change is booked as in the player's day values: 1 payments and refunds, 2 and 6
// ship and crew costs, 3 to 5 market trades; 0 books nothing.
enum class MoneyCategory : std::uint32_t {
    Unbooked = 0,
    Payments = 1,
    ShipCosts = 2,
    TradeC = 3,
    TradeD = 4,
    TradeE = 5,
    MoreShipCosts = 6,
};

// Every money change of a request or an event: a non-zero amount is added (kept within the
// 32-bit range both ways) and booked under its category; with notify the trader's player hears
// the sound of the change, also for 0.
void changeMoney(Database::Trader& trader, MoneyCategory category, RuleContext& context, std::int32_t amount,
                 bool notify);

// The player's company value and status block, and the rank they reach. With a row (a rank
// granted), the row's own requirements stand in for the company's figures. The rank rises over
// every row the figures meet, never falls; reaching rank 6 asks once for the world's discovery
// event. Nothing for a trader without player data or world.
void updateTraderRank(const Shared::RankRequirement* row, ServerData& server, Database::Trader& trader);

// The lowest slot of the player's custom names that none of the trader's convoys and cart trains
// is named by; the number of names when all are taken; 0 without player data or names.
std::uint32_t freeNameSlot(const Database::Trader& trader);

// The day's wages and upkeep of the convoys and cart trains out in the world: booked straight to
// the ship-cost day value and taken from the money, both kept within the 32-bit range; a convoy
// or cart train running its trade route counts its share as the route's wages.
void payDailyWages(RuleContext& context, Database::Trader& trader);

// The player's figures of the day (the company, the fleet, the offices and the day's money)
// queued as the day's statistics sample.
void sendPlayerStatistics(ServerData& server, Database::Trader& trader);

// The family's day: the plague of the home town may take a member; otherwise a married player's
// fertility follows the home town's mood, and a child may be born.
void updateFamily(ServerData& server, Database::Trader& trader);

// A member of the family dies: the spouse, or a child picked at random.
void familyMemberDies(ServerData& server, Database::Trader& trader, bool spouse);

// A found treasure map starts the treasure hunt in the home town; when no hunt starts, the map is
// told to the mission logics instead.
void startTreasureMission(ServerData& server, Database::Trader& trader, std::uint8_t mapNumber);

} // namespace DbAccess

} // namespace Server
