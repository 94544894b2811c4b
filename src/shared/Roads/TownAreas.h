#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>

namespace Database {
class Town;
class TownMapContents;
} // namespace Database

namespace Shared {
struct TownMapData;
}

// The fixed shapes of a town map, laid at the town's creation: market area and market ring,
// lock areas, street area and sea area, and the predefined building plots.
namespace Shared::DbAccessRoads {

// The town-map square: x 0..768, y -768..0.
constexpr float kTownMapSize = 768.0f;

void createTownAreas(Database::Town& town, const Shared::TownMapData& tables);
// The street area from the coasts to the wall gates and along the attached gate splines.
void rebuildStreetArea(Database::Town& town, const Shared::TownMapData& tables);
// The sea between the two coasts and the town-map border.
void createSeaArea(Database::Town& town, const Shared::TownMapData& tables);
// The nearest edge of the town-map square (0: y = 0, 1: x = 768, 2: y = -768, 3: x = 0) and
// the point on it.
int nearestMapBorder(Database::Vector2 point, Database::Vector2& border);
// Plots at the town's predefined sites, the outermost first.
void createPredefinedSiteLots(Database::Town& town, const Shared::TownMapData& tables);
// Plot roads that reach into the market area become streets.
void promoteMarketLotRoads(Database::TownMapContents& map);

} // namespace Shared::DbAccessRoads
