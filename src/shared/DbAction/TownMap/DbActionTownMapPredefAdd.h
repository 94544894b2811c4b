#pragma once
#include "core/RefPtr.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A predefined building plot added to a town map, unless the list holds it already.
// id Town; x, y, angle f32; list flag bool (1: the first list)
class DbActionTownMapPredefAdd : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapPredefAdd;

    DbActionTownMapPredefAdd();
    DbActionTownMapPredefAdd(Database::Town* town, float x, float y, float angle, bool firstList);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Town> m_town;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_angle = 0.0f;
    bool m_firstList = false;
};

} // namespace Shared
