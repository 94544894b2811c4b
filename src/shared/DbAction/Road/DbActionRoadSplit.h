#pragma once
#include "shared/DbAction/Road/DbActionRoad.h"

namespace Shared {

// A road split in two at a point of an edge; the buildings past it move to the new road.
// ref Town (0xFFFFFFFF none); road u16; edge u16; point x, y f32
class DbActionRoadSplit : public DbActionRoad {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadSplit;

    DbActionRoadSplit();
    DbActionRoadSplit(Database::Town* town, std::uint16_t road, std::uint16_t edge, Database::Vector2 point);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    std::uint16_t m_road = 0;
    std::uint16_t m_edge = 0;
    Database::Vector2 m_point;
};

} // namespace Shared
