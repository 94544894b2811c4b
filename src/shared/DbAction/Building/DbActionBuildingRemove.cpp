#include "shared/DbAction/Building/DbActionBuildingRemove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/BuildingSteps.h"
#include "shared/DbAction/Building/HeldId.h"

namespace Shared {

DbActionBuildingRemove::DbActionBuildingRemove() : Sv2ClAction(kType) {}

DbActionBuildingRemove::DbActionBuildingRemove(Database::Town* town,
                                               std::vector<Core::RefPtr<Database::Building>> buildings)
    : Sv2ClAction(kType), m_town(town), m_buildings(std::move(buildings))
{
}

void DbActionBuildingRemove::execute(ActionContext&)
{
    for (const auto& building : m_buildings) {
        if (building) {
            BuildingSteps::removeBuilding(*building);
        }
    }
}

void DbActionBuildingRemove::write(Translation& translation, ActionWriter& out) const
{
    writeHeldId(translation, out, m_town.get());
    out.s32(static_cast<std::int32_t>(m_buildings.size()));
    for (const auto& building : m_buildings) {
        writeHeldId(translation, out, building.get());
    }
}

void DbActionBuildingRemove::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_town);
    const std::int32_t count = in.s32();
    if (in.failed()) {
        return;
    }
    if (count < 0 || static_cast<std::uint64_t>(count) * kIdBytes > in.remaining()) {
        if (in.checked()) {
            in.refuse(ActionStreamError::CountTooLarge);
            return;
        }
    }
    m_buildings.clear();
    for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<Database::Building> building;
        in.ref(translation, building);
        m_buildings.push_back(std::move(building));
    }
}

} // namespace Shared
