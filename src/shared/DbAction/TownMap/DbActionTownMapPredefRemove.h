/*
 * Carries a town and a pose but does not name the plots, so the side that executes works out from
 * its own map which ones are hit.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The predefined plots of a town map that a building's pose hits are removed.
class DbActionTownMapPredefRemove : public FieldAction<DbActionTownMapPredefRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapPredefRemove;
    static constexpr bool kExecuteAtOnce = true;

    DbActionTownMapPredefRemove() = default;
    DbActionTownMapPredefRemove(Database::Town* town, float x, float y, float heading);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        // These three make up the Pose in execute, in the same order.
        v.field(self.m_x, self.m_y, self.m_heading);
    }

    // Without a town the call returns before it builds the box.
    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_town;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_heading = 0.0f;
};

} // namespace Shared
