#pragma once
// A trader's money, rank and daily bookkeeping.
#include <cstdint>

namespace Database {
class Trader;
}

namespace Server {

class ServerData;

namespace DbAccess {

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
void changeMoney(Database::Trader& trader, MoneyCategory category, ServerData& server, std::int32_t amount, bool notify);

} // namespace DbAccess

} // namespace Server
