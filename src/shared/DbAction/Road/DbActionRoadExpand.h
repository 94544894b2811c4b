#pragma once
#include "shared/DbAction/Road/DbActionRoad.h"

namespace Shared {

// A road's end moved: a dead end cut to a point count, then its last point set.
// ref Town (0xFFFFFFFF none); road u16; point count u16; end point x, y f32
class DbActionRoadExpand : public DbActionRoad {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadExpand;

    DbActionRoadExpand();
    DbActionRoadExpand(Database::Town* town, std::uint16_t road, std::uint16_t pointCount, Database::Vector2 end);

    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    std::uint16_t m_road = 0;
    std::uint16_t m_pointCount = 0;
    Database::Vector2 m_end;
};

} // namespace Shared
