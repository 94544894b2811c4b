/*
 * Declares the action that removes a group of buildings. It holds references to the town and to
 * each building, and writes them by the ids the writer already holds.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/Building/HeldId.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>
#include <vector>

namespace Shared {

// Several buildings of a town removed at once.
class DbActionBuildingRemove : public FieldAction<DbActionBuildingRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingRemove;

    DbActionBuildingRemove() = default;
    DbActionBuildingRemove(Database::Town* town, std::vector<Core::RefPtr<Database::Building>> buildings);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        heldId(v, self.m_town);
        // A 32-bit count, then one id for each building, with 0 for a null entry.
        heldIds<std::int32_t>(v, self.m_buildings);
    }

    void execute(ActionContext& context) override;

    Database::Town* town() const { return m_town.get(); }
    const std::vector<Core::RefPtr<Database::Building>>& buildings() const { return m_buildings; }

private:
    // Travels with the action; the removal itself reaches the town through each building.
    Core::RefPtr<Database::Town> m_town;
    std::vector<Core::RefPtr<Database::Building>> m_buildings;
};

} // namespace Shared
