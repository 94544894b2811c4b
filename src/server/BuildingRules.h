#pragma once
// The rules of a town's building effects (the building sites are in BuildingSites.h, the road
// connections in RoadConnections.h).
#include <cstdint>

namespace Database {
class Building;
class BuildingConstruction;
class Town;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// What a finished building of its type does for its town and office.
void applyBuildingEffect(ServerData& server, Database::Building& building);
// The construction site takes the goods it still needs from the town's market; true when it has
// all it needs.
bool takeSiteGoods(ServerData& server, Database::BuildingConstruction& site);

} // namespace DbAccess

} // namespace Server
