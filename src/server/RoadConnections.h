#pragma once
// The town-map work of the server around buildings: the roads that reach a row of workshops or a
// block of farm buildings, a tower led into the wall, the town wall itself, and planned side roads
// turned into streets once a building needs them. Without a server (a world being created) a road
// plan is laid at once; with one it goes out as a road action.
#include <cstdint>

namespace Database {
class Building;
class RoadSegment;
class Town;
struct Pose;
} // namespace Database

namespace Server {

class ServerData;

namespace DbAccess {

// The roads a new business, depot or house needs; answers the group size, the row length or the
// building's type.
std::uint8_t connectBuildingRoads(Database::Building& building, ServerData* server);
// A defence tower of the type at the plot leads the wall along its plot's edges; false when no
// wall road is near enough.
bool attachTowerToWall(std::uint8_t type, const Database::Pose& plot, ServerData* server, Database::Town& town);
// The chain of planned roads from the road up to the next road in use becomes streets; the road,
// or null for an invalid index.
Database::RoadSegment* activateRoadChain(ServerData* server, Database::Town& town, std::uint16_t road);

} // namespace DbAccess

} // namespace Server
