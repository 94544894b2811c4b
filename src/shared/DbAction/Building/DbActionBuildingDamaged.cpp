/*
 * Links a new repair site with its building and the building's town. The constructor creates the
 * site, and apply does nothing unless site, building and town are all there.
 */
#include "shared/DbAction/Building/DbActionBuildingDamaged.h"

#include "database/Towns/Town.h"
#include "shared/DbAction/Building/BuildingSteps.h"

namespace Shared {

DbActionBuildingDamaged::DbActionBuildingDamaged(Database::Building* building)
    : m_construction(Database::BuildingConstruction::create()), m_building(building)
{
}

void DbActionBuildingDamaged::apply()
{
    if (!m_building || !m_construction || !m_building->town) {
        return;
    }
    m_building->construction = m_construction;
    BuildingSteps::resetHousing(*m_building);
    m_construction->building = m_building;
    m_construction->town = m_building->town;
    // The town lists the site once, even if it is already there.
    Database::appendUnique(m_building->town->constructions, m_construction.get());
}

} // namespace Shared
