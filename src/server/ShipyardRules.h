#pragma once
// The rules of the towns' shipyards.
#include <cstdint>

namespace Database {
class Town;
class World;
} // namespace Database

namespace Shared {
struct ShipTypeData;
}

namespace Server {

class ServerData;

namespace DbAccess {

// Whether ships of the type may sail the rivers.
bool isRiverGoing(const Shared::ShipTypeData& type);
// The ship types research has opened to the town, one bit per type.
std::uint16_t researchedShipTypes(ServerData& server, const Database::Town& town);
// The ship types the town's yard may build, one bit per type.
std::uint16_t buildableShipTypes(ServerData& server, const Database::Town& town);
// Every shipyard of the world takes the ship types research and its town allow.
void refreshShipyardTypes(ServerData& server, Database::World& world);

} // namespace DbAccess

} // namespace Server
