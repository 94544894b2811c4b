#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Road/DbActionRoad.h"

#include <cstdint>

namespace Shared {

// A dead end (road A) extended onto road B's end and joined to it.
class DbActionRoadExpandMerge : public FieldAction<DbActionRoadExpandMerge, DbActionRoad> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadExpandMerge;

    DbActionRoadExpandMerge() = default;
    DbActionRoadExpandMerge(Database::Town* town, std::uint16_t roadA, std::uint16_t roadB);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        townField(v, self.m_town);
        v.field(self.m_roadA, self.m_roadB);
    }

    void execute(ActionContext& context) override;

    std::uint16_t roadA() const { return m_roadA; }

private:
    std::uint16_t m_roadA = 0;
    std::uint16_t m_roadB = 0;
};

} // namespace Shared
