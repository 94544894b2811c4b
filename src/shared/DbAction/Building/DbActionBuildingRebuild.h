#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A building rebuilt: a new construction site. The variant bytes choose the costs on the server.
// new BuildingConstruction (0 none); id Building; variant flag u8; variant u8
class DbActionBuildingRebuild : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingRebuild;

    DbActionBuildingRebuild();
    DbActionBuildingRebuild(Database::Building* building, std::uint8_t variantFlag, std::uint8_t variant);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::BuildingConstruction* construction() const { return m_construction.get(); }

private:
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Core::RefPtr<Database::Building> m_building;
    std::uint8_t m_variantFlag = 0;
    std::uint8_t m_variant = 0;
};

} // namespace Shared
