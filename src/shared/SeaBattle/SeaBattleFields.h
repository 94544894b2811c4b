#pragma once
// Where the sea-battle rules find their values in the game database's records: the ship's
// crew figures and upgrade level, the captain's battle skill, the player's battle bonuses and a
// shot's delay and hit. Each is read and written here only.
#include <array>
#include <cstdint>

namespace Database {
class Captain;
class Projectile;
class SeaBattleShip;
class Ship;
class Trader;
} // namespace Database

namespace Shared {

// In thousandths of a sailor.
std::int32_t shipCrew(const Database::Ship& ship);
// Marks the ship's crew change bit.
void setShipCrew(Database::Ship& ship, std::int32_t crew);
// Whole sailors.
std::uint32_t shipRequiredCrew(const Database::Ship& ship);
// Chooses the ship type's section and gun group.
std::uint8_t shipUpgradeLevel(const Database::Ship& ship);
// Orders a side's ships in a battle: the greater first.
std::uint8_t shipRanking(const Database::Ship& ship);

std::uint8_t captainBattleSkill(const Database::Captain& captain);

// A human player's research that speeds up his ships in battle by a tenth.
inline constexpr std::uint16_t kBattleSpeedBonusBit = 0x10;
// Only human players have it.
bool hasBattleSpeedBonus(const Database::Trader& owner);
// A human player's damage upgrades raise hull, sail and crew damage.
void applyDamageModifiers(const Database::Trader& owner, std::array<std::uint32_t, 3>& damage);

// Steps before the shot leaves the muzzle.
float shotDelay(const Database::Projectile& shot);
void setShotDelay(Database::Projectile& shot, float delay);
// 0 none; 1 hull or deck, 2 sails and rigging.
std::uint32_t shotHitKind(const Database::Projectile& shot);
Database::SeaBattleShip* shotHitShip(const Database::Projectile& shot);
void setShotHit(Database::Projectile& shot, Database::SeaBattleShip* ship, std::uint32_t kind);

} // namespace Shared
