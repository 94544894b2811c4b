#include "shared/DbAction/Road/DbActionRoadExpand.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionRoadExpand::DbActionRoadExpand() : DbActionRoad(kType, nullptr) {}

DbActionRoadExpand::DbActionRoadExpand(Database::Town* town, std::uint16_t road, std::uint16_t pointCount,
                                       Database::Vector2 end)
    : DbActionRoad(kType, town), m_road(road), m_pointCount(pointCount), m_end(end)
{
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

void DbActionRoadExpand::write(Translation& translation, ActionWriter& out) const
{
    writeTown(translation, out);
    out.u16(m_road);
    out.u16(m_pointCount);
    out.f32(m_end.x);
    out.f32(m_end.y);
}

void DbActionRoadExpand::read(Translation& translation, ActionReader& in)
{
    readTown(translation, in);
    m_road = in.u16();
    m_pointCount = in.u16();
    m_end.x = in.f32();
    m_end.y = in.f32();
}

} // namespace Shared
