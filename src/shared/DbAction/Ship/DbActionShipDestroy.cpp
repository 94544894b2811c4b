/*
 * Destroys a batch of ships. addShip collects them, turning away nulls, duplicates and ships
 * beyond kMaxShips; execute goes from the last to the first and takes each out of its convoy and
 * laid-up lists before dropping its references. writeShips and readShips carry the batch as a
 * count byte followed by one reference per ship.
 */
#include "shared/DbAction/Ship/DbActionShipDestroy.h"

#include "shared/DbAction/Ship/ShipPlaces.h"

#include <algorithm>

namespace Shared {

DbActionShipDestroy::DbActionShipDestroy(Database::Ship* ship)
{
    addShip(ship);
}

void DbActionShipDestroy::addShip(Database::Ship* ship)
{
    if (ship == nullptr || m_ships.size() >= kMaxShips ||
        std::find(m_ships.begin(), m_ships.end(), ship) != m_ships.end()) {
        return;
    }
    m_ships.emplace_back(ship);
}

void DbActionShipDestroy::execute(ActionContext&)
{
    for (auto it = m_ships.rbegin(); it != m_ships.rend(); ++it) {
        if (Database::Ship* ship = it->get()) {
            ShipPlaces::leaveConvoyList(*ship);
            ShipPlaces::leaveLaidUpList(*ship);
            ship->dropReferences();
        }
    }
}

void DbActionShipDestroy::writeShips(const DbActionShipDestroy& self, Translation& translation, ActionWriter& out)
{
    out.u8(static_cast<std::uint8_t>(self.m_ships.size()));
    for (const Core::RefPtr<Database::Ship>& ship : self.m_ships) {
        out.ref(translation, ship.get());
        if (ship) {
            // The ship leaves the translation only after its reference has been written through
            // it.
            translation.remove(*ship);
        }
    }
}

void DbActionShipDestroy::readShips(DbActionShipDestroy& self, Translation& translation, ActionReader& in)
{
    const std::uint8_t count = in.u8();
    for (std::uint8_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<Database::Ship> ship;
        in.gone(translation, ship);
        // Ships read before a failure stay in the list; the failed one is not added.
        if (in.failed()) {
            return;
        }
        self.m_ships.push_back(std::move(ship));
    }
}

} // namespace Shared
