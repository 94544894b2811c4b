#include "shared/DbAction/Building/DbActionBuildingDestroy.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/BuildingSteps.h"

namespace Shared {

DbActionBuildingDestroy::DbActionBuildingDestroy() : Sv2ClAction(kType) {}

DbActionBuildingDestroy::DbActionBuildingDestroy(Database::Building* building,
                                                 Database::BuildingConstruction* construction)
    : Sv2ClAction(kType), m_building(building), m_construction(construction)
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

void DbActionBuildingDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_building.get());
    out.gone(translation, m_construction.get());
}

void DbActionBuildingDestroy::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_building);
    in.gone(translation, m_construction);
}

} // namespace Shared
