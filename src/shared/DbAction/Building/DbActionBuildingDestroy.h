/*
 * Declares the action that removes a building together with its site. The caller names both, as
 * the site is not looked up from the building, and either may be null.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A building destroyed with its construction site; both lose their ids on both sides.
class DbActionBuildingDestroy : public FieldAction<DbActionBuildingDestroy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingDestroy;

    DbActionBuildingDestroy() = default;
    DbActionBuildingDestroy(Database::Building* building, Database::BuildingConstruction* construction);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // Both go through gone, not id, because the records end with this action; the building
        // comes first in the stream.
        v.gone(self.m_building);
        v.gone(self.m_construction);
    }

    void execute(ActionContext& context) override;

    Database::Building* building() const { return m_building.get(); }

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::BuildingConstruction> m_construction;
};

} // namespace Shared
