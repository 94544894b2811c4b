#pragma once
// How the ships of the real-time sea battle sail: placement of both fleets at the start, set-up
// of a ship, speeds from damage, steering under the wind with the rudder, sinking, collisions,
// targets and wanted headings.
#include "database/Geometry/Vector4.h"

#include <cstdint>

namespace Database {
class SeaBattle;
class SeaBattleShip;
} // namespace Database

namespace Shared {

class DataMgr;

// Where a side stands on the world's sea map, in cells (x, y).
struct FleetCentre {
    float x = 0.0f;
    float y = 0.0f;
};

// Each side's ships in formation around its centre, both sides spread apart along the line
// between the centres (or, at one point, along their headings).
void seaBattlePlaceFleets(const DataMgr& tables, FleetCentre centreA, FleetCentre centreB, Database::SeaBattle& battle,
                          float headingA, float headingB);
void seaBattleInitShip(const DataMgr& tables, Database::SeaBattleShip& ship, const Database::Vector4& pose,
                       float heading);
// The smaller speed factor of the hull and the sail damage stages over the type's speeds.
void seaBattleUpdateShipSpeeds(const DataMgr& tables, Database::SeaBattleShip& ship);
// One step of a sailing ship's movement, or of a sinking one's.
void seaBattleSteerShip(const DataMgr& tables, Database::SeaBattleShip& ship);
void seaBattleCollideShips(Database::SeaBattleShip& a, Database::SeaBattleShip& b);
// Mode 3 for a ship of the same owner (followed), 1 for an enemy (attacked).
void seaBattleSetTarget(Database::SeaBattleShip& ship, Database::SeaBattleShip* target);
void seaBattleFaceTarget(const Database::Vector4& point, Database::SeaBattleShip& ship);

// The tactic a ship starts with once it has a target.
inline constexpr std::uint32_t kAttackMode = 1;
inline constexpr std::uint32_t kFollowMode = 3;
// Steps a ship does not steer after a collision.
inline constexpr std::uint8_t kCollisionSteerDelay = 10;

} // namespace Shared
