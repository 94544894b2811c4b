#include "shared/DbAction/Ship/DbActionShipScrap.h"

#include "database/Ship.h"
#include "database/ShipYard.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Ship/ShipPlaces.h"

namespace Shared {

DbActionShipScrap::DbActionShipScrap() : Sv2ClAction(kType) {}

DbActionShipScrap::DbActionShipScrap(Database::Ship* ship, Database::ShipYard* yard)
    : Sv2ClAction(kType), m_ship(ship), m_yard(yard)
{
}

DbActionShipScrap::~DbActionShipScrap() = default;

void DbActionShipScrap::execute(ActionContext&)
{
    if (!m_ship) {
        return;
    }
    Database::Ship& ship = *m_ship;
    if (m_yard) {
        m_yard->removeShip(&ship);
    }
    ShipPlaces::leaveConvoyList(ship);
    ShipPlaces::leaveLaidUpList(ship);
    ship.releaseReferences();
}

void DbActionShipScrap::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_ship.get());
    out.id(m_yard.get());
}

void DbActionShipScrap::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_ship);
    in.id(translation, m_yard);
}

} // namespace Shared
