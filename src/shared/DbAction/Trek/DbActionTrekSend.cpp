/*
 * Moves a trek from its town onto the sea map, at the start of a land route. apply makes its
 * checks before the first change, so a refused send leaves the trek as it was.
 */
#include "shared/DbAction/Trek/DbActionTrekSend.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekSend::DbActionTrekSend(Database::Trek* trek, Database::Town* target, std::int32_t landRoute)
    : m_trek(trek), m_target(target), m_landRoute(landRoute)
{
}

void DbActionTrekSend::apply(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (seaMap == nullptr || !m_trek || m_landRoute < 0) {
        return;
    }
    const DataMgr& data = context.rules();
    if (static_cast<std::size_t>(m_landRoute) >= data.landRoutes.routes.size()) {
        return;
    }
    Database::Route* route = data.landRoutes.routes[static_cast<std::size_t>(m_landRoute)].get();
    // A route needs a start and at least one further point to travel to.
    if (route == nullptr || route->points().size() < 2) {
        return;
    }
    Database::Trek& trek = *m_trek;
    trek.setRecordX(m_target.get());
    trek.setLocation(nullptr);
    trek.recordLoad();
    seaMap->addObject(&trek, route->points().front(), 0.0f);
    trek.mover().setRoute(route, false);
    // The index is kept because DbActionTrekTarget derives the opposite route from it.
    trek.setValueAA(m_landRoute);
}

} // namespace Shared
