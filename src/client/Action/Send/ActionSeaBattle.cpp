#include "client/Action/Send/ActionSeaBattle.h"

#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

namespace Client {

void ActionSeaBattleShipTarget::applyToShip() const
{
    if (!m_ship) {
        return;
    }
    Database::SeaBattleShip& ship = *m_ship;
    if (m_hasTarget) {
        Shared::seaBattleSetTarget(ship, m_target.get());
        ship.setAutoSteering(ship.tactic() != Shared::kFollowMode);
        return;
    }
    Shared::seaBattleFaceTarget(m_position, ship);
    ship.setTarget(nullptr);
    ship.setTactic(kSteerToPoint);
    ship.setAutoSteering(false);
}

void ActionSeaBattleShipSails::written() const
{
    if (!m_ship) {
        return;
    }
    const std::uint8_t level = m_ship->sailLevel();
    if (m_raise && level < Database::SeaBattleShip::kFullSail) {
        m_ship->setSailLevel(static_cast<std::uint8_t>(level + 1));
    } else if (!m_raise && level > 0) {
        m_ship->setSailLevel(static_cast<std::uint8_t>(level - 1));
    }
}

ActionSeaBattleShipFire::ActionSeaBattleShipFire(const Shared::DataMgr& rules, Database::SeaBattleShip* ship,
                                                 std::int32_t slot)
    : m_shot(Core::makeRef<Shared::ActionDataSeaBattleShipFire>())
{
    if (ship == nullptr) {
        return;
    }
    const Shared::SectorTargets targets = Shared::seaBattleShipSectors(rules, *ship);
    Shared::ActionDataSeaBattleShipFire& shot = *m_shot;
    shot.value = slot;
    shot.ship = ship;
    shot.leftTarget = targets.side0;
    shot.rightTarget = targets.side1;
    shot.leftFired = targets.side0 != nullptr;
    shot.rightFired = targets.side1 != nullptr;
}

} // namespace Client
