/*
 * Moves a ship in two stages: it is first detached from its present convoy and lay-up location,
 * then attached to the target. A convoy takes precedence over a location, and with neither the
 * ship ends up in no place.
 */
#include "shared/DbAction/Ship/DbActionShipTransfer.h"

#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/Ship/ShipPlaces.h"

namespace Shared {

DbActionShipTransfer::DbActionShipTransfer(Database::Ship* ship, Database::Convoy* convoy)
    : m_ship(ship), m_convoy(convoy)
{
}

DbActionShipTransfer::DbActionShipTransfer(Database::Ship* ship, Database::Hideout* location)
    : m_ship(ship), m_location(location)
{
    // Noted here because execute clears the ship's convoy reference.
    if (ship != nullptr && ship->convoy() != nullptr) {
        m_previousConvoyId = ship->convoy()->id();
    }
}

void DbActionShipTransfer::execute(ActionContext&)
{
    if (!m_ship) {
        return;
    }
    Database::Ship& ship = *m_ship;
    if (ship.convoy() != nullptr) {
        // The list is found through the ship's convoy, so the reference may be cleared only
        // afterwards.
        ShipPlaces::leaveConvoyList(ship);
        ship.setConvoy(nullptr);
    }
    if (Database::Hideout* location = ship.layUpLocation()) {
        // The cast to Town is valid only behind this check, and the yard is reached through the
        // town.
        if (location->isTown()) {
            if (Database::ShipYard* yard = static_cast<Database::Town*>(location)->shipYard.get()) {
                yard->removeShip(&ship);
            }
        }
        ShipPlaces::leaveLaidUpList(ship);
        ship.setLayUpLocation(nullptr);
    }
    if (m_convoy) {
        m_convoy->addShip(&ship);
        ship.setConvoy(m_convoy.get());
        ship.setOwner(m_convoy->owner());
    } else if (m_location) {
        if (m_location->dataPart) {
            // A ship laid up again where it already lay left this list above, so the plain append
            // does not list it twice.
            m_location->dataPart->laidUpShips.emplace_back(&ship);
        }
        ship.setLayUpLocation(m_location.get());
    }
}

} // namespace Shared
