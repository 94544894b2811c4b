#pragma once
#include <cstdint>

namespace Database {
class RoadSpline;
class TownBattle;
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
// The display carts: at the first building of type 32 while the player has carts in the town, at
// the first of type 31 (an ox team with its cart) while the player has a cart train there. Each
// is made when it is wanted and missing and goes when it is no longer wanted.
void updateCartDisplay32(TownView& view);
void updateCartDisplay31(TownView& view);
// The ids of the display carts: a counter of the whole process, 2 further before each use.
std::uint32_t nextDisplayId();
void buildGateWalls(TownView& view);
void buildWallAndTowers(TownView& view);
// The look of the town wall's piece (towers counted) under construction: built before the first
// piece not built, under construction at it, planned after it.
enum class WallStage { Built, UnderConstruction, Planned };
WallStage wallStage(std::uint16_t piece, std::uint16_t progressIndex);
// The wall pieces along the spline; in preview mode the view's preview pieces are reused.
void buildWallPieces(TownView& view, Database::RoadSpline* spline, bool preview);
// The siege of the town on show: its ram and its living soldiers, and the town-battle sound.
void buildSiege(TownView& view);
// The siege's soldiers take the motions their changed states ask for; nothing for a battle of
// another town.
void updateSiege(TownView& view, Database::TownBattle* battle);
// The siege's ram and soldiers leave and the town-battle sound ends; nothing for a battle of
// another town.
void removeSiege(TownView& view, Database::TownBattle* battle);

} // namespace Client
