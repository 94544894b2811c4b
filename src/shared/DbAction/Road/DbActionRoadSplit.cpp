#include "shared/DbAction/Road/DbActionRoadSplit.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Roads/RoadPathCommit.h"

namespace Shared {

DbActionRoadSplit::DbActionRoadSplit() : DbActionRoad(kType, nullptr) {}

DbActionRoadSplit::DbActionRoadSplit(Database::Town* town, std::uint16_t road, std::uint16_t edge,
                                     Database::Vector2 point)
    : DbActionRoad(kType, town), m_road(road), m_edge(edge), m_point(point)
{
}

void DbActionRoadSplit::execute(ActionContext&)
{
    Database::TownMap* roads = roadsWith(m_road);
    if (roads == nullptr) {
        return;
    }
    std::size_t edge = m_edge;
    if (roads->splitSegment(m_road, edge, m_point)) {
        DbAccessRoads::reassignBuildingsAfterSplit(m_town->map, static_cast<std::uint16_t>(edge), m_road,
                                                   static_cast<std::uint16_t>(roads->segmentCount() - 1));
    }
}

void DbActionRoadSplit::write(Translation& translation, ActionWriter& out) const
{
    writeTown(translation, out);
    out.u16(m_road);
    out.u16(m_edge);
    out.f32(m_point.x);
    out.f32(m_point.y);
}

void DbActionRoadSplit::read(Translation& translation, ActionReader& in)
{
    readTown(translation, in);
    m_road = in.u16();
    m_edge = in.u16();
    m_point.x = in.f32();
    m_point.y = in.f32();
}

} // namespace Shared
