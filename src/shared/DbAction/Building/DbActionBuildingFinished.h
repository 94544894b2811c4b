#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A construction or repair finished: the site is released and loses its id on both sides.
// gone BuildingConstruction; id Building; id Town; time value s32; byte u8
class DbActionBuildingFinished : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingFinished;

    DbActionBuildingFinished();
    DbActionBuildingFinished(Database::BuildingConstruction* construction, Database::Building* building,
                             Database::Town* town, std::int32_t time, std::uint8_t byte);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Town> m_town;
    std::int32_t m_time = 0;
    std::uint8_t m_byte = 0;
};

} // namespace Shared
