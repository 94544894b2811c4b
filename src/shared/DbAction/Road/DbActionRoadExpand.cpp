#include "shared/DbAction/Road/DbActionRoadExpand.h"

namespace Shared {

DbActionRoadExpand::DbActionRoadExpand(Database::Town* town, std::uint16_t road, std::uint16_t pointCount,
                                       Database::Vector2 end)
    : m_road(road), m_pointCount(pointCount), m_end(end)
{
    m_town = town;
}

void DbActionRoadExpand::apply()
{
    if (!m_town) {
        return;
    }
    Database::TownMap& roads = m_town->map.roads();
    roads.truncateDeadEnd(m_road, m_pointCount);
    // Bounds and total follow the moved point, so that probes see the new edge.
    roads.moveEndPoint(m_road, m_end);
}

} // namespace Shared
