#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"

#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "shared/Map/NavMap.h"

namespace Shared {

DbActionConvoyEvade::DbActionConvoyEvade(Database::Convoy* convoy, const std::vector<MapPoint>& points)
    : m_convoy(convoy)
{
    m_points.reserve(points.size());
    for (const MapPoint point : points) {
        m_points.push_back({point.x, point.y});
    }
}

void DbActionConvoyEvade::execute(ActionContext&)
{
    if (!m_convoy || m_points.empty() || !m_convoy->mover().isLinked()) {
        return;
    }
    const Database::SeaMapCell end{m_points.back().x, m_points.back().y};
    if (const Database::Hideout* target = m_convoy->targetTown(); target != nullptr && target->mapNode.cell() != end) {
        return;
    }
    const Core::RefPtr<Database::Route> route = createRoute();
    for (const Point& point : m_points) {
        route->points().push_back({point.x, point.y});
    }
    m_convoy->mover().setRoute(route.get(), false);
}

} // namespace Shared
