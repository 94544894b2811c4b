#pragma once
#include <cstdint>

namespace Database {
class RoadSpline;
} // namespace Database

namespace Client {

class TownView;

// The town scene's builders, called in this order when the view enters a town: the buildings and
// their icons, the road surfaces, (the harbour,) the display carts at the cart buildings, the
// walls at the gates, the town wall with its towers, the quay wall's pieces along its spline,
// (the decorations,) and a siege's troops.
void buildBuildings(TownView& view);
void buildRoadLines(TownView& view);
void buildCartDisplays(TownView& view);
void buildGateWalls(TownView& view);
void buildWallAndTowers(TownView& view);
// The look of the town wall's piece (towers counted) under construction: built before the first
// piece not built, under construction at it, planned after it.
enum class WallStage { Built, UnderConstruction, Planned };
WallStage wallStage(std::uint16_t piece, std::uint16_t progressIndex);
// The wall pieces along the spline; in preview mode the view's preview pieces are reused.
void buildWallPieces(TownView& view, Database::RoadSpline* spline, bool preview);
void buildSiege(TownView& view);

} // namespace Client
