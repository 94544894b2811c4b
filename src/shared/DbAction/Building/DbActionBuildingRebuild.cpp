/*
 * Opens a new site for a building that is rebuilt. The constructor creates the site; apply lists
 * it with the town and links it both ways, or does nothing if site, building or town is null.
 */
#include "shared/DbAction/Building/DbActionBuildingRebuild.h"

#include "database/Towns/Town.h"
#include "shared/DbAction/Building/BuildingSteps.h"

namespace Shared {

DbActionBuildingRebuild::DbActionBuildingRebuild(Database::Building* building, std::uint8_t variantFlag,
                                                 std::uint8_t variant)
    : m_construction(Database::BuildingConstruction::create()), m_building(building), m_variantFlag(variantFlag),
      m_variant(variant)
{
}

void DbActionBuildingRebuild::apply()
{
    if (!m_building || !m_construction || !m_building->town) {
        return;
    }
    BuildingSteps::resetHousing(*m_building);
    // The new site goes to the end, behind those already listed.
    m_building->town->constructions.emplace_back(m_construction.get());
    m_building->construction = m_construction;
    m_construction->building = m_building;
    m_construction->town = m_building->town;
}

} // namespace Shared
