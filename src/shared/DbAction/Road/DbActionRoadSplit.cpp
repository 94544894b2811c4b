/*
 * Splits a road at a point and, when the split succeeds, has the buildings reassigned between the
 * old road and the new one.
 */
#include "shared/DbAction/Road/DbActionRoadSplit.h"

#include "shared/Roads/RoadPathCommit.h"

namespace Shared {

DbActionRoadSplit::DbActionRoadSplit(Database::Town* town, std::uint16_t road, std::uint16_t edge,
                                     Database::Vector2 point)
    : m_road(road), m_edge(edge), m_point(point)
{
    m_town = town;
}

void DbActionRoadSplit::execute(ActionContext&)
{
    Database::TownMap* roads = roadsWith(m_road);
    if (roads == nullptr) {
        return;
    }
    std::size_t edge = m_edge;
    if (roads->splitSegment(m_road, edge, m_point)) {
        // The new road is taken to be the last segment, so the count is read after the split: when
        // it goes from 4 to 5, the new index is 4.
        DbAccessRoads::reassignBuildingsAfterSplit(m_town->map, static_cast<std::uint16_t>(edge), m_road,
                                                   static_cast<std::uint16_t>(roads->segmentCount() - 1));
    }
}

} // namespace Shared
