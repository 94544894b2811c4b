#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector2.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class ConvexPolygon;
class RoadSpline;
class Town;
} // namespace Database

namespace Shared {
struct TownMapData;
}

// Where the five gates of a town's next wall ring stand and how its four wall parts run between
// them: each gate slides outward along a fixed track from the present gate to the largest wall.
namespace Shared::DbAccessRoads {

using Database::Vector2;
using WallSplines = std::vector<Core::RefPtr<Database::RoadSpline>>;

constexpr std::size_t kWallGates = 5;
constexpr std::size_t kWallParts = 4;
// The opening a gate leaves between the two wall parts that meet there.
constexpr float kGateOpening = 24.0f;
// How far the new wall keeps clear of the town's built-up hull.
constexpr float kWallClearance = 16.0f;

struct GateTrack {
    std::uint32_t number = 0; // coast 0 or 1 at the ends, the wall ring type 2..4 between
    std::vector<std::uint16_t> segments;
    std::vector<Vector2> points; // from the present gate outward
    Vector2 normal;              // at the outer end
};

struct WallGate {
    std::uint8_t gate = 0;
    std::int16_t segment = -1; // -1 when not on a known segment
    std::uint16_t index = 0;   // point index within that segment
    Vector2 position;
    Vector2 direction; // the unit vector the wall takes through the gate
};

struct WallPart {
    std::uint8_t part = 0;
    std::vector<Vector2> points; // the spline about 8 units apart
    Core::RefPtr<Database::RoadSpline> spline;
};

using GatePoints = std::array<Vector2, kWallGates>;

// Four new wall splines from the town's gate slots, else from the table; empty and false when
// one is missing.
bool copyWallSplines(const Database::Town& town, const Shared::TownMapData& tables, WallSplines& splines);
// The five gate tracks: the coasts at the wall's ends and the three ring levels between.
bool collectGateTracks(const Database::Town& town, const Shared::TownMapData& tables, std::vector<GateTrack>& tracks);
// Rebuilds the wall parts that meet the gate so that they run through it along the direction.
void placeWallGate(Vector2 direction, Vector2 position, const Database::Town& town, std::uint32_t gate,
                   WallSplines& splines);
// A two-point spline's tangents scaled to its chord.
void fitWallTangents(Database::RoadSpline& spline);
// The gates of the next wall ring, at least `distance` along their tracks.
bool wallGatePositions(const Database::Town& town, const Shared::TownMapData& tables, float distance,
                       GatePoints& gates);
// The gates that move to the given points and the wall parts that change; false when none moves.
bool planWallRing(const Database::Town& town, const Shared::TownMapData& tables, const GatePoints& gates,
                  std::vector<WallPart>& parts, std::vector<WallGate>& moved);
// Counter-clockwise hull from the lowest point; false for fewer than two points.
bool convexHull(std::vector<Vector2>& hull, std::vector<Vector2> points);
// Whether the strip of the half width along the points overlaps the polygon.
bool stripHitsPolygon(const std::vector<Vector2>& points, const Database::ConvexPolygon& polygon,
                      const std::vector<Vector2>& normals, float halfWidth);

} // namespace Shared::DbAccessRoads
