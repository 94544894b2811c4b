#pragma once
// One step of the real-time sea battle. The server runs it as the authoritative step of every
// running battle (steering and collisions included) and applies the hits of the finished shots;
// a client runs it on the battle it shows without the authoritative parts, so that shots fly and
// reload on the screen between the server's updates.
#include "core/RefPtr.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Core {
class MT19937;
}
namespace Database {
class Projectile;
class SeaBattle;
} // namespace Database

namespace Shared {

class DataMgr;

using ShotList = std::vector<Core::RefPtr<Database::Projectile>>;

// Shots that left the muzzle in this step are appended to launched; finished (emptied first)
// receives the shots that hit a ship or fell into the water, which leave the battle; cleared
// is only emptied.
void seaBattleStep(const DataMgr& rules, Database::SeaBattle& battle, bool authoritative, ShotList& launched,
                   ShotList& finished, ShotList& cleared, Core::MT19937& random);
// The server's part after a step: the damage of every finished shot that hit a ship.
void seaBattleApplyFinishedShots(const DataMgr& rules, const ShotList& finished);

// How far the player may retreat: always 2 unless he is side B, and when his convoy may not
// retreat; otherwise by the share of the opponent's hull lost: 0 under a tenth, 1 under six
// tenths, else 2.
std::uint32_t seaBattleRetreatLevel(const Database::SeaBattle& battle);
bool anySeaBattleRealTime(std::span<const Core::RefPtr<Database::SeaBattle>> battles);

} // namespace Shared
