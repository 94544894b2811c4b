#pragma once
#include "shared/DbAction/Road/DbActionRoad.h"

namespace Shared {

// A road taken off the map.
// ref Town (0xFFFFFFFF none); road u16
class DbActionRoadRemove : public DbActionRoad {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadRemove;

    DbActionRoadRemove();
    DbActionRoadRemove(Database::Town* town, std::uint16_t road);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    std::uint16_t m_road = 0;
};

} // namespace Shared
