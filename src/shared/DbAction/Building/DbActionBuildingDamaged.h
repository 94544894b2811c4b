/*
 * Declares the action that carries a new repair site and its building to the other side. The site
 * is made when the action is built, and execute only forwards to apply, which does the linking.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "shared/DbAction/Building/HeldId.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A damaged building gets a repair site.
class DbActionBuildingDamaged : public FieldAction<DbActionBuildingDamaged> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingDamaged;

    DbActionBuildingDamaged() = default;
    explicit DbActionBuildingDamaged(Database::Building* building);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The site travels as a record this action creates, the building by the id the writer
        // already holds, so writing does not map the building.
        v.createdOrNone(self.m_construction);
        heldId(v, self.m_building);
    }

    void apply();
    void execute(ActionContext&) override { apply(); }

    Database::BuildingConstruction* construction() const { return m_construction.get(); }

    Database::Building* building() const { return m_building.get(); }

private:
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Core::RefPtr<Database::Building> m_building;
};

} // namespace Shared
