#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A damaged building gets a repair site.
// new BuildingConstruction (0 none); building: held id (0 none, 0xFFFFFFFF unmapped)
class DbActionBuildingDamaged : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingDamaged;

    DbActionBuildingDamaged();
    explicit DbActionBuildingDamaged(Database::Building* building);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::BuildingConstruction* construction() const { return m_construction.get(); }

private:
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Core::RefPtr<Database::Building> m_building;
};

} // namespace Shared
