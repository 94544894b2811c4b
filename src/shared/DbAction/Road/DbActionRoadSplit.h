#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Road/DbActionRoad.h"

#include <cstdint>

namespace Shared {

// A road split in two at a point of an edge; the buildings past it move to the new road.
class DbActionRoadSplit : public FieldAction<DbActionRoadSplit, DbActionRoad> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadSplit;

    DbActionRoadSplit() = default;
    DbActionRoadSplit(Database::Town* town, std::uint16_t road, std::uint16_t edge, Database::Vector2 point);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        townField(v, self.m_town);
        v.field(self.m_road, self.m_edge, self.m_point);
    }

    void execute(ActionContext& context) override;

    std::uint16_t road() const { return m_road; }

private:
    std::uint16_t m_road = 0;
    std::uint16_t m_edge = 0;
    Database::Vector2 m_point;
};

} // namespace Shared
