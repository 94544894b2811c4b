/*
 * Extends dead-end road A with the two end points of road B, then merges the ends of B and A,
 * provided both roads pass their checks.
 */
#include "shared/DbAction/Road/DbActionRoadExpandMerge.h"

#include <array>

namespace Shared {

DbActionRoadExpandMerge::DbActionRoadExpandMerge(Database::Town* town, std::uint16_t roadA, std::uint16_t roadB)
    : m_roadA(roadA), m_roadB(roadB)
{
    m_town = town;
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
    // Copied out before road A changes, so the piece does not depend on B's storage during the
    // edit.
    const std::array<Database::Vector2, 2> piece = {b->points().front(), b->points().back()};
    roads->extendSegment(m_roadA, piece);
    roads->mergeEnds(m_roadB, m_roadA);
}

} // namespace Shared
