/*
 * Empties a plan in part or in full while the point list keeps its allocated storage.
 */
#include "shared/Roads/RoadPlan.h"

namespace Shared {

void RoadPlan::reset()
{
    points.clear();
    record.reset();
}

void RoadPlan::clear()
{
    std::vector<Database::Vector2> kept = std::move(points);
    kept.clear();
    *this = RoadPlan();
    points = std::move(kept);
}

} // namespace Shared
