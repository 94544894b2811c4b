#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

#include <vector>

namespace Shared {

// Several buildings of a town removed at once.
// town: held id (0 none, 0xFFFFFFFF unmapped); count s32; per building its held id
class DbActionBuildingRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingRemove;
    static constexpr std::uint64_t kIdBytes = 4;

    DbActionBuildingRemove();
    DbActionBuildingRemove(Database::Town* town, std::vector<Core::RefPtr<Database::Building>> buildings);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    const std::vector<Core::RefPtr<Database::Building>>& buildings() const { return m_buildings; }

private:
    Core::RefPtr<Database::Town> m_town;
    std::vector<Core::RefPtr<Database::Building>> m_buildings;
};

} // namespace Shared
