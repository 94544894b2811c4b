#pragma once
// The rules of a town's building sites (the road connections are in RoadConnections.h, the
// effects of buildings in BuildingEffects.h).
#include <cstdint>

namespace Database {
class Building;
class BuildingConstruction;
class Town;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The town's occupied area, recomputed from its buildings.
void updateOccupiedArea(ServerData& server, Database::Town& town);

} // namespace DbAccess

} // namespace Server
