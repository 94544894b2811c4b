#include "shared/DbAction/Road/DbActionRoadExpandMerge.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <array>

namespace Shared {

DbActionRoadExpandMerge::DbActionRoadExpandMerge() : DbActionRoad(kType, nullptr) {}

DbActionRoadExpandMerge::DbActionRoadExpandMerge(Database::Town* town, std::uint16_t roadA, std::uint16_t roadB)
    : DbActionRoad(kType, town), m_roadA(roadA), m_roadB(roadB)
{
}

void DbActionRoadExpandMerge::execute(ActionContext&)
{
    Database::TownMap* roads = roadsWith(m_roadA);
    if (roads == nullptr || !roads->isDeadEnd(m_roadA) || roadsWith(m_roadB) == nullptr) {
        return;
    }
    const Database::RoadSegment* b = roads->presentSegment(m_roadB);
    if (b == nullptr || b->points().size() < 2) {
        return;
    }
    const std::array<Database::Vector2, 2> piece = {b->points().front(), b->points().back()};
    roads->extendSegment(m_roadA, piece);
    roads->mergeEnds(m_roadB, m_roadA);
}

void DbActionRoadExpandMerge::write(Translation& translation, ActionWriter& out) const
{
    writeTown(translation, out);
    out.u16(m_roadA);
    out.u16(m_roadB);
}

void DbActionRoadExpandMerge::read(Translation& translation, ActionReader& in)
{
    readTown(translation, in);
    m_roadA = in.u16();
    m_roadB = in.u16();
}

} // namespace Shared
