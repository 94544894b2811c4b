#pragma once
#include "shared/DbAction/Road/DbActionRoad.h"

namespace Shared {

// A dead end (road A) extended onto road B's end and joined to it.
// ref Town (0xFFFFFFFF none); road A u16; road B u16
class DbActionRoadExpandMerge : public DbActionRoad {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadExpandMerge;

    DbActionRoadExpandMerge();
    DbActionRoadExpandMerge(Database::Town* town, std::uint16_t roadA, std::uint16_t roadB);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    std::uint16_t m_roadA = 0;
    std::uint16_t m_roadB = 0;
};

} // namespace Shared
