/*
 * Undoes a building and its site, each only if present. The site leaves its town's list first,
 * without keeping that list's order, then the building is removed.
 */
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"

#include "shared/DbAction/Building/BuildingSteps.h"

namespace Shared {

DbActionBuildingDestroy::DbActionBuildingDestroy(Database::Building* building,
                                                 Database::BuildingConstruction* construction)
    : m_building(building), m_construction(construction)
{
}

void DbActionBuildingDestroy::execute(ActionContext&)
{
    if (m_construction) {
        BuildingSteps::releaseConstruction(*m_construction, false);
    }
    if (m_building) {
        BuildingSteps::removeBuilding(*m_building);
    }
}

} // namespace Shared
