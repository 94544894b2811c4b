#include "shared/DbAction/Building/DbActionBuildingRebuild.h"

#include "database/Town.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/BuildingSteps.h"

namespace Shared {

DbActionBuildingRebuild::DbActionBuildingRebuild() : Sv2ClAction(kType) {}

DbActionBuildingRebuild::DbActionBuildingRebuild(Database::Building* building, std::uint8_t variantFlag,
                                                 std::uint8_t variant)
    : Sv2ClAction(kType), m_construction(Database::BuildingConstruction::create()), m_building(building),
      m_variantFlag(variantFlag), m_variant(variant)
{
}

void DbActionBuildingRebuild::apply()
{
    if (!m_building || !m_construction || !m_building->town) {
        return;
    }
    BuildingSteps::resetHousing(*m_building);
    m_building->town->constructions.emplace_back(m_construction.get());
    m_building->construction = m_construction;
    m_construction->building = m_building;
    m_construction->town = m_building->town;
}

void DbActionBuildingRebuild::write(Translation& translation, ActionWriter& out) const
{
    if (m_construction) {
        out.created(translation, *m_construction);
    } else {
        out.u32(0);
    }
    out.id(m_building.get());
    out.u8(m_variantFlag);
    out.u8(m_variant);
}

void DbActionBuildingRebuild::read(Translation& translation, ActionReader& in)
{
    in.createdOrNone(translation, m_construction);
    in.id(translation, m_building);
    m_variantFlag = in.u8();
    m_variant = in.u8();
}

} // namespace Shared
