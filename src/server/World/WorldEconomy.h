#pragma once
// The world's economy beyond the towns: the goods it imports, the computer ships it makes and
// orders, the businesses the computer merchants found and the decay of the world's goods pool.
#include <cstdint>

namespace Database {
class EventWorldImport;
class EventWorldShipCreation;
class Town;
class Trader;
class World;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The day's import of the event's good into the towns.
void runWorldImport(RuleContext& context, Database::World& world, Database::EventWorldImport& event);
// The world's creation of computer ships: the next trader in turn orders one at its home yard;
// it sets the record's next due step.
void runShipCreation(ServerData& server, Database::World& world, Database::EventWorldShipCreation& event);
// Whether the town trader or merchant may order a ship at its home yard: the yard stands, and
// no ship of the trader lies up there and no order of the yard is its own.
bool mayOrderComputerShip(Database::Trader& trader);

// Where the month's goods call for a new computer ship and who buys it.
struct ShipDemand {
    Database::Town* town = nullptr;   // none when the month's trade calls for no ship
    Database::Trader* buyer = nullptr; // none when the town has no office of the month's kind
};
ShipDemand findShipDemand(RuleContext& context);
// The computer merchants buy the ship of the month.
void monthlyShipDemand(ServerData& server);
// The computer merchants found the businesses the world lacks; the steps until the next founding.
std::uint32_t foundComputerBusiness(ServerData& server);
// The goods of the world's pool decay.
void decayWorldGoods(Database::World& world);

} // namespace DbAccess

} // namespace Server
