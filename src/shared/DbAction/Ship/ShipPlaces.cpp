/*
 * Keeps the ship lists of convoys and locations in step with the ship actions. The two leave
 * functions find the list through the ship's own reference and do not change that reference, so a
 * caller must run them before clearing or replacing it.
 */
#include "shared/DbAction/Ship/ShipPlaces.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/RecordArray.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"

namespace Shared::ShipPlaces {

void layUp(Database::Ship& ship, Database::Hideout& location)
{
    // A location without a data part has no list, but the ship still gets its location.
    if (Database::HideoutData* data = location.dataPart.get()) {
        Database::appendUnique(data->laidUpShips, &ship);
    }
    ship.setLayUpLocation(&location);
}

void leaveLaidUpList(Database::Ship& ship)
{
    Database::Hideout* location = ship.layUpLocation();
    if (location != nullptr && location->dataPart) {
        Database::removeRecord(location->dataPart->laidUpShips, &ship);
    }
}

void leaveConvoyList(Database::Ship& ship)
{
    if (Database::Convoy* convoy = ship.convoy()) {
        convoy->removeShip(&ship);
    }
}

void clearBusy(Database::Ship& ship)
{
    if (ship.valueQ() != 0) {
        ship.setValueQ(0);
    }
}

} // namespace Shared::ShipPlaces
