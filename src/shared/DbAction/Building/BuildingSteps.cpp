/*
 * Takes buildings and construction sites out of the lists that hold them and then cuts their own
 * links. The lists are reached through those links, so the cutting comes last. A record that is
 * not in a list is no error, as the search then returns the list's size.
 */
#include "shared/DbAction/Building/BuildingSteps.h"

#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"

namespace Shared::BuildingSteps {

void releaseConstruction(Database::BuildingConstruction& construction, bool keepOrder)
{
    if (construction.town) {
        auto& list = construction.town->constructions;
        const std::size_t at = Database::indexOf(list, &construction);
        if (at != list.size()) {
            keepOrder ? Database::removeOrdered(list, at) : Database::removeUnordered(list, at);
        }
    }
    construction.clear();
}

void removeBuilding(Database::Building& building)
{
    // The lists may hold the last other references; this one keeps the building alive until detach
    // has run.
    const Core::RefPtr<Database::Building> keep(&building);
    if (building.office) {
        auto& list = building.office->buildings;
        const std::size_t at = Database::indexOf(list, &building);
        if (at != list.size()) {
            Database::removeUnordered(list, at);
        }
    }
    if (building.town) {
        building.town->removeBuilding(&building);
    }
    building.detach();
}

void resetHousing(Database::Building& building)
{
    if (building.type == Database::BuildingType::kTraderHousing) {
        // Other building types keep their state bytes.
        building.setStateBytes(0, 0);
    }
}

} // namespace Shared::BuildingSteps
