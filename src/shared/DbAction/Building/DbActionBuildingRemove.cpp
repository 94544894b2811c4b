/*
 * Removes the listed buildings one after another through the shared removal step, skipping null
 * entries.
 */
#include "shared/DbAction/Building/DbActionBuildingRemove.h"

#include "shared/DbAction/Building/BuildingSteps.h"

#include <utility>

namespace Shared {

DbActionBuildingRemove::DbActionBuildingRemove(Database::Town* town,
                                               std::vector<Core::RefPtr<Database::Building>> buildings)
    : m_town(town), m_buildings(std::move(buildings))
{
}

void DbActionBuildingRemove::execute(ActionContext&)
{
    // The action's own list holds the references, so the changes to office and town lists do not
    // disturb this loop.
    for (const auto& building : m_buildings) {
        if (building) {
            BuildingSteps::removeBuilding(*building);
        }
    }
}

} // namespace Shared
