#pragma once
// The computer's seamanship in a real-time sea battle: for every battle ship it steers (the
// opponent's and the player's ships he does not steer by hand) it picks targets, sets the wanted
// heading and the sails, runs broadsides at its target and fires at enemies that come abeam. The
// whole step is stepRealtimeSeaBattle (WorldRules.h); the shared battle step then turns and
// moves the ships towards what was set here.
#include "database/Geometry/Vector4.h"

#include <cstdint>

namespace Database {
class Convoy;
class SeaBattle;
class SeaBattleShip;
} // namespace Database

namespace Server {

class RuleContext;

namespace DbAccess {

// The ship's orders as the side's commander gives them.
inline constexpr std::uint32_t kTacticFreeAttack = 0;
inline constexpr std::uint32_t kTacticLeaderAttack = 1;
inline constexpr std::uint32_t kTacticLeaderAttackToo = 2;
inline constexpr std::uint32_t kTacticEscort = 3;
inline constexpr std::uint32_t kTacticFlee = 4;
inline constexpr std::uint32_t kTacticReset = 5;

// Within this horizontal distance a ship may turn to run broadsides at its target.
inline constexpr float kCloseRange = 80.0f;
// Beyond this distance a broadside run is given up.
inline constexpr float kBroadsideRunRange = 150.0f;

// Makes for the target (its attack slot, or a broadside run at close range); drops a target that
// has sunk. index is the ship's place in the battle's list.
void steerToTarget(RuleContext& context, Database::SeaBattleShip& ship, std::uint32_t index);
// Runs from the enemies, circling the side's reference ship once too far from it.
void steerFlight(RuleContext& context, Database::SeaBattleShip& ship);
// Makes for the escort station, an attack slot at the leader.
void steerEscort(Database::SeaBattleShip& ship, std::uint32_t index);
// The enemy that threatens the leader most becomes the target (possibly none) until the
// re-target step; false, with the re-target step 0, without a live leader.
bool pickEscortTarget(RuleContext& context, Database::SeaBattleShip& ship, std::uint32_t battleStep);
// The enemy nearest to the live leader becomes the target; false without a live leader.
bool pickLeaderTarget(Database::SeaBattleShip& ship);
// The side's free attackers share out the enemies; fleeing ships give up their target.
void planSideTargets(RuleContext& context, Database::SeaBattle& battle, const Database::Convoy* side);
// Chooses the ship's attack slot about the target anew and answers its position.
Database::Vector4 pickAttackSlot(Database::SeaBattleShip& target, Database::SeaBattleShip& ship);
// Sets the close-range flag when the target is near and the broadside facing it is nearly loaded.
void checkCloseRange(Database::SeaBattleShip& ship);
// Turns a broadside to the (led) target and fires it when it bears; answers the steering point.
Database::Vector4 aimBroadside(Database::SeaBattleShip& ship, RuleContext& context);
// Steers clear of ships too near and fires a loaded broadside at an enemy abeam.
void avoidAndFire(Database::SeaBattleShip& ship, RuleContext& context);
// The side fires at the ship fired at; the clients are told.
void fireBroadside(Database::SeaBattleShip& ship, RuleContext& context, Database::SeaBattleShip* firedAt,
                   std::uint32_t side);

} // namespace DbAccess

} // namespace Server
