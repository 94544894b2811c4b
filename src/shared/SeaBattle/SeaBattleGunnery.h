#pragma once
// The gunnery of the real-time sea battle: reloading, broadsides fired one gun per step with a
// lead on a moving target, the flight of the shots under gravity, the hit test, the damage a hit
// does (the server's), the enemy each broadside can reach and the reference points around a ship.
#include "database/Geometry/Vector4.h"

#include <array>
#include <cstdint>

namespace Core {
class MT19937;
}
namespace Database {
class Projectile;
class SeaBattleShip;
} // namespace Database

namespace Shared {

class DataMgr;

struct AmmoData;

// Entry `type` of the ammunition list, the first entry for a type beyond it; none when the list
// is empty.
const AmmoData* seaBattleAmmunition(const DataMgr& rules, std::uint8_t type);

// 0 without a required crew; a ship with under a quarter of it reloads at 0.25 to 0.296875 of
// the rate, any other at the full rate.
float seaBattleReloadFactor(const Database::SeaBattleShip& ship);
// Both broadsides reload by one step, up to 1.
void seaBattleReload(const DataMgr& rules, Database::SeaBattleShip& ship);
// Fires the next gun of each firing broadside into the battle's shot list.
void seaBattleFireGuns(const DataMgr& rules, Database::SeaBattleShip& ship, Core::MT19937& random);
// One step of flight; launched is true in the step the shot leaves the muzzle after a delay.
void seaBattleMoveProjectile(Database::Projectile& shot, bool& launched, float gravity);
// One flight step and the hit test against every ship of the battle but the shooter; true
// when the shot is finished (it hit a ship or fell below the water).
bool seaBattleFlyProjectile(const DataMgr& rules, Database::Projectile& shot, bool& launched);
// The damage of a hit (the server applies it); nothing without ammunition.
void seaBattleApplyHit(const DataMgr& rules, const AmmoData* ammunition, Database::SeaBattleShip& shooter,
                       Database::SeaBattleShip& target);

// The nearest enemy each broadside can reach, or none.
struct SectorTargets {
    Database::SeaBattleShip* side0 = nullptr;
    Database::SeaBattleShip* side1 = nullptr;
};
SectorTargets seaBattleShipSectors(const DataMgr& rules, Database::SeaBattleShip& ship);

// Kinds 0 to 4: beside the stern on either side, off both bows, astern.
Database::Vector4 seaBattleShipPoint(const Database::SeaBattleShip& ship, std::uint32_t kind);
std::array<Database::Vector4, 5> seaBattleShipPoints(const Database::SeaBattleShip& ship);

} // namespace Shared
