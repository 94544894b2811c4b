/*
 * Carries a town and a road index over the wire and removes that road when executed.
 */
#pragma once
#include "shared/DbAction/FieldAction.h"
#include "shared/DbAction/Road/DbActionRoad.h"

#include <cstdint>

namespace Shared {

// A road taken off the map.
class DbActionRoadRemove : public FieldAction<DbActionRoadRemove, DbActionRoad> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::RoadRemove;

    DbActionRoadRemove() = default;
    DbActionRoadRemove(Database::Town* town, std::uint16_t road);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        townField(v, self.m_town);
        v.field(self.m_road);
    }

    // Tests the index against the segment count at the time of execution, so a road outside it
    // changes nothing.
    void execute(ActionContext& context) override;

    std::uint16_t road() const { return m_road; }

private:
    std::uint16_t m_road = 0;
};

} // namespace Shared
