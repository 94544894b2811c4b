#pragma once
// The world's economy beyond the towns: the goods it imports, the computer ships it makes and
// orders, the businesses the computer merchants found and the decay of the world's goods pool.
#include <cstdint>

namespace Database {
class EventWorldImport;
class EventWorldShipCreation;
class World;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The day's import of the event's good into the towns.
void runWorldImport(ServerData& server, Database::World& world, Database::EventWorldImport& event);
// The world's creation of computer ships; it sets the record's next due step.
void runShipCreation(Database::World& world, Database::EventWorldShipCreation& event);
// The computer merchants order the ships of the month.
void monthlyShipDemand(ServerData& server);
// The computer merchants found the businesses the world lacks; the steps until the next founding.
std::uint32_t foundComputerBusiness(ServerData& server);
// The goods of the world's pool decay.
void decayWorldGoods(Database::World& world);

} // namespace DbAccess

} // namespace Server
