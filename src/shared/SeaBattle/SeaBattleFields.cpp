/*
 * Gives the sea-battle rules named access to values kept in general-purpose fields of the game
 * records, converting units and types on the way. A projectile's two value words carry the delay
 * and the hit kind, and its second object is the ship it hit. The two words can only be set
 * together, so each setter writes the other one back unchanged.
 */
#include "shared/SeaBattle/SeaBattleFields.h"

#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "database/Traders/UpgradeBonus.h"
#include "database/World/Research.h"
#include "database/World/World.h"

#include <bit>

namespace Shared {

namespace {

// The player's research word: his battle bonuses are bits of it.
const Database::Research* playerResearch(const Database::Trader& owner)
{
    // Computer-run traders and owners without a world have no research here, which the callers
    // treat as having no bonus.
    if (owner.kind != Database::Trader::kHumanPlayer || !owner.world) {
        return nullptr;
    }
    return &owner.world->research();
}

} // namespace

std::int32_t shipCrew(const Database::Ship& ship) { return static_cast<std::int32_t>(ship.valueR()); }

void setShipCrew(Database::Ship& ship, std::int32_t crew) { ship.setValueR(static_cast<std::uint32_t>(crew)); }

std::uint32_t shipRequiredCrew(const Database::Ship& ship) { return ship.valueS(); }

std::uint8_t shipUpgradeLevel(const Database::Ship& ship) { return ship.byteT(); }

std::uint8_t shipRanking(const Database::Ship& ship) { return ship.valueByte(); }

// The whole level of his sea-battle skill, the one he learns by fighting.
std::uint8_t captainBattleSkill(const Database::Captain& captain)
{
    return Database::Captain::levelOf(captain.getSkill(0));
}

bool hasBattleSpeedBonus(const Database::Trader& owner)
{
    const Database::Research* research = playerResearch(owner);
    return research != nullptr && (research->valueC & kBattleSpeedBonusBit) != 0;
}

void applyDamageModifiers(const Database::Trader& owner, std::array<std::uint32_t, 3>& damage)
{
    if (const Database::Research* research = playerResearch(owner)) {
        // Only the low eight bits are passed on as the upgrade set.
        Database::applyUpgradeBonus(static_cast<std::uint8_t>(research->valueC), damage);
    }
}

// The delay is stored as the bit pattern of a float, not as a rounded number, so fractions of a
// step survive.
float shotDelay(const Database::Projectile& shot) { return std::bit_cast<float>(shot.valueA()); }

void setShotDelay(Database::Projectile& shot, float delay)
{
    shot.setValues(std::bit_cast<std::uint32_t>(delay), shot.valueB());
}

std::uint32_t shotHitKind(const Database::Projectile& shot) { return shot.valueB(); }

Database::SeaBattleShip* shotHitShip(const Database::Projectile& shot)
{
    // Null both for a shot that has hit nothing and for a second object of another type.
    return dynamic_cast<Database::SeaBattleShip*>(shot.second());
}

void setShotHit(Database::Projectile& shot, Database::SeaBattleShip* ship, std::uint32_t kind)
{
    shot.setSecond(ship);
    shot.setValues(shot.valueA(), kind);
}

} // namespace Shared
