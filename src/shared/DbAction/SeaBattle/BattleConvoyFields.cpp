/*
 * Sets a convoy's battle values and edits the convoy list of a location. That list and the
 * convoy's own location are separate: the functions here change just the list, and their callers
 * set the location.
 */
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"

#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"

namespace Shared {

void setConvoyBattleState(Database::Convoy& convoy, std::uint32_t state)
{
    // The battle state is kept in the convoy's mode, whereas setConvoyOrder uses its state.
    if (convoy.mode() != state) {
        convoy.setMode(state);
    }
}

void setConvoyOrder(Database::Convoy& convoy, std::uint32_t order)
{
    if (convoy.state() != order) {
        convoy.setState(order);
    }
}

void setConvoyBattleEndTime(Database::Convoy& convoy, std::uint32_t time) { convoy.setValueK(time); }

bool isOnSeaMap(const Database::Convoy& convoy) { return convoy.mover().isLinked(); }

void addToLocation(Database::Hideout& location, Database::Convoy& convoy)
{
    Database::HideoutData* data = location.dataPart.get();
    // indexOf gives the list's size for a convoy not in it, so this prevents a second entry.
    if (data != nullptr && Database::indexOf(data->convoys, &convoy) == data->convoys.size()) {
        data->convoys.push_back(Core::RefPtr<Database::Convoy>(&convoy));
    }
}

void leaveLocationList(Database::Convoy& convoy)
{
    // The list is found through the convoy's location, so call this before clearing the location.
    Database::Hideout* location = convoy.location();
    Database::HideoutData* data = location != nullptr ? location->dataPart.get() : nullptr;
    if (data == nullptr) {
        return;
    }
    const std::size_t index = Database::indexOf(data->convoys, &convoy);
    if (index < data->convoys.size()) {
        Database::removeOrdered(data->convoys, index);
    }
}

} // namespace Shared
