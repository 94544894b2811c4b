/*
 * Builds a battle ship's gun points from the table of all ship classes and returns the guns to an
 * idle state. Neither setup nor reset touches the ammunition, so the chosen kind outlasts both.
 */
#include "database/Battles/ShipGuns.h"

#include "database/Battles/SeaBattleShip.h"

namespace Database {

ShipGuns::ShipGuns() = default;
ShipGuns::~ShipGuns() = default;

void ShipGuns::setup(std::uint8_t shipClass, std::span<const GunEntry> gunTable)
{
    for (const GunEntry& gun : gunTable) {
        if (gun[3] == static_cast<float>(shipClass)) {
            // Points are added to those already there, so setup expects an empty list. A gun at x
            // 2 gives -2, then 2.
            gunPoints.push_back({-gun[0], gun[1], gun[2], 0.0f});
            gunPoints.push_back({gun[0], gun[1], gun[2], 0.0f});
        }
    }
    sideReload = {kReloaded, kReloaded};
    sideFiring = {kNotFiring, kNotFiring};
}

void ShipGuns::reset()
{
    sideReload = {0.0f, 0.0f};
    sideFiring = {kNotFiring, kNotFiring};
    for (Core::RefPtr<SeaBattleShip>& target : sideTargets) {
        target.reset();
    }
    gunPoints.clear();
}

void ShipGuns::clear()
{
    reset();
    // Swapping with an empty temporary hands it the storage, which is freed with it; clearing
    // alone keeps the capacity.
    std::vector<Vector4>().swap(gunPoints);
}

} // namespace Database
