/*
 * Mirrors target and sail orders on the client's ship record after the request is written, and
 * fills a broadside from the targets its two sides can reach. Without a ship, nothing is changed.
 */
#include "client/Action/Send/ActionSeaBattle.h"

#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

namespace Client {

void ActionSeaBattleShipTarget::written() const
{
    if (!m_payload.ship) {
        return;
    }
    Database::SeaBattleShip& ship = *m_payload.ship;
    if (m_payload.hasTarget) {
        Shared::seaBattleSetTarget(ship, m_payload.target.get());
        // Every tactic but follow turns auto steering on.
        ship.setAutoSteering(ship.tactic() != Shared::kFollowMode);
        return;
    }
    Shared::seaBattleFaceTarget(m_payload.point, ship);
    // A point order drops the old target and auto steering, so no earlier attack stays in force
    // beside it.
    ship.setTarget(nullptr);
    ship.setTactic(kSteerToPoint);
    ship.setAutoSteering(false);
}

void ActionSeaBattleShipSails::written() const
{
    Database::SeaBattleShip* ship = m_payload.ship.get();
    if (ship == nullptr) {
        return;
    }
    const std::uint8_t level = ship->sailLevel();
    // At full sail or at 0 the level stays put, which also keeps the unsigned value from wrapping
    // below 0.
    if (m_payload.raise && level < Database::SeaBattleShip::kFullSail) {
        ship->setSailLevel(static_cast<std::uint8_t>(level + 1));
    } else if (!m_payload.raise && level > 0) {
        ship->setSailLevel(static_cast<std::uint8_t>(level - 1));
    }
}

ActionSeaBattleShipFire::ActionSeaBattleShipFire(const Shared::DataMgr& rules, Database::SeaBattleShip* ship,
                                                 std::int32_t slot)
{
    if (ship == nullptr) {
        return;
    }
    const Shared::SectorTargets targets = Shared::seaBattleShipSectors(rules, *ship);
    Shared::ActionDataSeaBattleShipFire& shot = *m_payload.fire;
    shot.value = slot;
    shot.ship = ship;
    shot.leftTarget = targets.side0;
    shot.rightTarget = targets.side1;
    // Each fired flag follows from its target, so the two agree.
    shot.leftFired = targets.side0 != nullptr;
    shot.rightFired = targets.side1 != nullptr;
}

} // namespace Client
