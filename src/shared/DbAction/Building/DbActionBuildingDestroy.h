#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A building destroyed with its construction site; both lose their ids on both sides.
// gone Building; gone BuildingConstruction
class DbActionBuildingDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingDestroy;

    DbActionBuildingDestroy();
    DbActionBuildingDestroy(Database::Building* building, Database::BuildingConstruction* construction);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::BuildingConstruction> m_construction;
};

} // namespace Shared
