#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Road/DbActionRoad.h"

#include <cstdint>

namespace Shared {

// A road's end moved: a dead end cut to a point count, then its last point set.
class DbActionRoadExpand : public FieldAction<DbActionRoadExpand, DbActionRoad> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadExpand;

    DbActionRoadExpand() = default;
    DbActionRoadExpand(Database::Town* town, std::uint16_t road, std::uint16_t pointCount, Database::Vector2 end);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        townField(v, self.m_town);
        v.field(self.m_road, self.m_pointCount, self.m_end);
    }

    void apply();
    void execute(ActionContext&) override { apply(); }

    std::uint16_t road() const { return m_road; }

private:
    std::uint16_t m_road = 0;
    std::uint16_t m_pointCount = 0;
    Database::Vector2 m_end;
};

} // namespace Shared
