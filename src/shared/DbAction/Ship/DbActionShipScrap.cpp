/*
 * Takes a ship off the yard's offer, its convoy's list and its laid-up list, then drops its
 * references.
 */
#include "shared/DbAction/Ship/DbActionShipScrap.h"

#include "shared/DbAction/Ship/ShipPlaces.h"

namespace Shared {

DbActionShipScrap::DbActionShipScrap(Database::Ship* ship, Database::ShipYard* yard) : m_ship(ship), m_yard(yard) {}

void DbActionShipScrap::execute(ActionContext&)
{
    if (!m_ship) {
        return;
    }
    Database::Ship& ship = *m_ship;
    if (m_yard) {
        m_yard->removeShip(&ship);
    }
    // Both calls find their list through the ship, so they must run before dropReferences.
    ShipPlaces::leaveConvoyList(ship);
    ShipPlaces::leaveLaidUpList(ship);
    ship.dropReferences();
}

} // namespace Shared
