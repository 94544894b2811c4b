#include "shared/DbAction/Building/DbActionBuildingDamaged.h"

#include "database/Town.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/BuildingSteps.h"
#include "shared/DbAction/Building/HeldId.h"

namespace Shared {

DbActionBuildingDamaged::DbActionBuildingDamaged() : Sv2ClAction(kType) {}

DbActionBuildingDamaged::DbActionBuildingDamaged(Database::Building* building)
    : Sv2ClAction(kType), m_construction(Database::BuildingConstruction::create()), m_building(building)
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
    Database::appendUnique(m_building->town->constructions, m_construction.get());
}

void DbActionBuildingDamaged::write(Translation& translation, ActionWriter& out) const
{
    if (m_construction) {
        out.created(translation, *m_construction);
    } else {
        out.u32(0);
    }
    writeHeldId(translation, out, m_building.get());
}

void DbActionBuildingDamaged::read(Translation& translation, ActionReader& in)
{
    in.createdOrNone(translation, m_construction);
    in.ref(translation, m_building);
}

} // namespace Shared
