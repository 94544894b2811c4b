#pragma once
// The roads of a siege: the camp's road and its kind, the gate roads of a town's rings, road
// paths between road positions and around buildings, and the column's tracks along a path.
#include "database/Geometry/Vector2.h"
#include "server/Battles/DbTownBattle.h"

#include <cstdint>
#include <vector>

namespace Database {
class Building;
class Town;
class TownBattle;
class TownBattleWalker;
} // namespace Database

namespace Server::TownBattleRoads {

using Database::Vector2;
using RoadPosition = DbTownBattle::RoadPosition;

// The town map's ring kinds: the wall's rings 2..4, the main rings 15..17, the outer rings 18..20.
constexpr std::uint32_t kWallRing = 2;
constexpr std::uint32_t kLastWallRing = 4;
constexpr std::uint32_t kMainRing = 15;
constexpr std::uint32_t kOuterRing = 18;
constexpr std::uint32_t kLastOuterRing = 20;
constexpr std::uint32_t kOuterFromWall = 16; // a wall ring's kind + 16: the outer ring of its level

// The camp's town, its road as a road position, and that road's kind (kNoKind without one).
constexpr std::uint32_t kNoKind = 0xFFFFFFFF;
Database::Town* campTown(const Database::TownBattle& battle);
RoadPosition campRoad(const Database::TownBattle& battle);
std::uint32_t campRoadKind(const Database::TownBattle& battle);
// Where the camp's road passes the camp; the centre of its box off the road; the ram without a camp.
Vector2 campPoint(const Database::TownBattle& battle);
// The centre of the camp's box, or the ram's position without a camp.
Vector2 campCentre(const Database::TownBattle& battle);
Vector2 centreOf(const Database::Building& building);

// The ring of a kind from its ring slot, from the inner end outward.
std::vector<Vector2> gatePolyline(const Database::Town& town, std::uint32_t kind);
// The whole road of a ring level: main, wall and outer pieces, from the market outward.
std::vector<Vector2> levelRoad(const Database::Town& town, std::uint32_t kind);

RoadPosition roadPositionAt(const Database::Town& town, Vector2 point);
// The road points from one road position to another (appended).
bool roadPath(const Database::Town& town, RoadPosition from, RoadPosition to, std::vector<Vector2>& points);
// A way from a point to another round the buildings.
bool battlePath(const Database::Town& town, Vector2 from, Vector2 to, std::vector<Vector2>& points);
// From the point to the target: along the roads between their road positions, else round the
// buildings, else straight.
std::vector<Vector2> wayTo(const Database::Town& town, Vector2 from, RoadPosition to, Vector2 target);

// Cuts the distance off the path's end.
void shortenAtEnd(std::vector<Vector2>& path, float distance);
// Moves the points between the first and the last by the offset.
void shiftInnerPoints(std::vector<Vector2>& path, Vector2 offset);
// The column's track at the lateral offset along the path (right of it when positive), within a
// corridor as wide as `width` that the buildings beside the path narrow.
std::vector<Vector2> columnTrack(const Database::Town& town, const std::vector<Vector2>& path, float width,
                                 float lateral);

// The heading of the walker's next segment; its direction when it stands.
Vector2 headingOf(const Database::TownBattleWalker& walker);
// The offset turned into the heading: x to the right of it, y along it.
Vector2 turnInto(Vector2 offset, Vector2 heading);

} // namespace Server::TownBattleRoads
