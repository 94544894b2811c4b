#pragma once
// The town-map work of the server around buildings: the roads that reach a row of workshops or a
// block of farm buildings, a tower led into the wall, the town wall itself, and planned side roads
// turned into streets once a building needs them. Without a server (a world being created) a road
// plan is laid at once; with one it goes out as a road action.
#include "database/Geometry/Vector2.h"
#include "shared/Roads/WallPlanning.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {
class Building;
class RoadSegment;
class Town;
struct Pose;
} // namespace Database

namespace Shared {
class DataMgr;
class RoadPath;
} // namespace Shared

namespace Server {

class ServerData;

namespace DbAccess {

// A link slot's state beside its joined building's index: open, or closed for good.
inline constexpr std::uint16_t kLinkSlotOpen = 0xFFFF;
inline constexpr std::uint16_t kLinkSlotClosed = 0xFFFE;
// The most buildings a farm block counts, and the level its carrier stops at.
inline constexpr std::uint32_t kFarmBlockLimit = 7;
inline constexpr std::uint8_t kFarmBlockTopLevel = 4;
// Road kinds the tower probes may not cross, as a bit per kind number.
inline constexpr std::uint32_t kTowerRefusedKinds = 0x1C7783;

// The roads a new business, depot or house needs; answers the group size, the row length or the
// building's type. The server's rule tables tell the farm goods; without a server nothing is laid
// and the type is answered (a world being created names its rule tables in the overload below).
std::uint8_t connectBuildingRoads(Database::Building& building, ServerData* server);
// The same without a server: the plans are laid on the town map at once.
std::uint8_t connectBuildingRoads(Database::Building& building, const Shared::DataMgr& rules);
// The farm block of the building: its carrier (the first member with a level, else the last one
// met) takes the block size, at most 4, as its level. The number of members, at most 7.
std::uint32_t updateFarmBlock(Database::Building& building);
// A row of four or more reaches the roads beside the building and at the row's end; the row length.
std::uint32_t connectRowRoads(ServerData* server, Database::Building& building);
// A block of four farm buildings gets roads at its open ends, and between them when both meet roads.
void connectFarmBlockRoads(ServerData* server, Database::Building& building);

// A defence tower of the type at the plot leads the wall along its plot's edges; false, with nothing
// laid, when a probe from the plot crosses a road the wall may not join.
bool attachTowerToWall(std::uint8_t type, const Database::Pose& plot, ServerData* server, Database::Town& town);
// Whether a tower of the type at the plot can be led into the wall (what attachTowerToWall asks
// before it lays anything); nothing changes.
bool towerFitsWall(std::uint8_t type, const Database::Pose& plot, const Database::Town& town);

// A planned wall: its pieces (each a spline with its polyline) and its gates.
struct WallPlan {
    std::vector<Shared::DbAccessRoads::WallPart> pieces;
    std::vector<Shared::DbAccessRoads::WallGate> gates;
};
// The wall through the five gate points: its pieces, gates and work are laid out and the cost is
// set (0 when the line is empty or the town's wall work still runs). False when nothing was built.
bool buildTownWall(std::span<const Database::Vector2> line, std::int32_t& cost, ServerData& server,
                   Database::Town& town);
// The same for a wall already planned.
bool buildPlannedWall(const WallPlan& plan, std::int32_t& cost, ServerData& server, Database::Town& town);
// Wall pieces: one per polyline piece of the wall, one per gate on a ring (gates 1 to 3).
std::uint32_t wallPieceCount(const WallPlan& plan);

// The chain of planned roads from the road up to the next road in use becomes streets; the road,
// or null for an invalid index.
Database::RoadSegment* activateRoadChain(ServerData* server, Database::Town& town, std::uint16_t road);

// Lays a road plan: as a road action with a server, on the town map at once without one. The new
// road's id, or none when the plan laid none.
std::uint16_t applyRoadPlan(ServerData* server, Database::Town& town, const Shared::RoadPath& plan);

} // namespace DbAccess

} // namespace Server
