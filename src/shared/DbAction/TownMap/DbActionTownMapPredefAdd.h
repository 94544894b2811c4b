#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A predefined building plot added to a town map, unless the list holds it already.
class DbActionTownMapPredefAdd : public FieldAction<DbActionTownMapPredefAdd> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownMapPredefAdd;

    DbActionTownMapPredefAdd() = default;
    DbActionTownMapPredefAdd(Database::Town* town, float x, float y, float angle, bool firstList);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_town);
        v.field(self.m_x, self.m_y, self.m_angle);
        v.strictBool(self.m_firstList);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Town> m_town;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_angle = 0.0f;
    bool m_firstList = false;
};

} // namespace Shared
