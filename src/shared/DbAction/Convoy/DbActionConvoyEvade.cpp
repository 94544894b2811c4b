/*
 * Replaces the route of a convoy on the sea map with one built from the action's points. An empty
 * list or an unlinked mover leaves the old route.
 */
#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"

#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "shared/Map/NavMap.h"

namespace Shared {

DbActionConvoyEvade::DbActionConvoyEvade(Database::Convoy* convoy, const std::vector<MapPoint>& points)
    : m_convoy(convoy), m_points(points)
{
}

void DbActionConvoyEvade::execute(ActionContext&)
{
    if (!m_convoy || m_points.empty() || !m_convoy->mover().isLinked()) {
        return;
    }
    // Without a target town, a route to any end point is taken.
    if (const Database::Hideout* target = m_convoy->targetTown();
        target != nullptr && target->mapNode.cell() != m_points.back()) {
        return;
    }
    const Core::RefPtr<Database::Route> route = createRoute();
    route->points() = m_points;
    m_convoy->mover().setRoute(route.get(), false);
}

} // namespace Shared
