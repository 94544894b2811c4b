#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// The predefined plots of a town map that a building's pose hits are removed.
// id Town; x, y, heading f32
class DbActionTownMapPredefRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapPredefRemove;

    DbActionTownMapPredefRemove();
    DbActionTownMapPredefRemove(Database::Town* town, float x, float y, float heading);

    static constexpr bool kExecuteAtOnce = true;
    bool executeAtOnce() const override { return kExecuteAtOnce; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_heading = 0.0f;
};

} // namespace Shared
