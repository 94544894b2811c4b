#include "shared/DbAction/Trek/DbActionTrekSend.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekSend::DbActionTrekSend(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionTrekSend::DbActionTrekSend(Database::Trek* trek, Database::Town* target, std::int32_t landRoute,
                                   SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_trek(trek), m_target(target), m_landRoute(landRoute)
{
}

// id Trek; id Town; land route u32
void DbActionTrekSend::write(Translation&, ActionWriter& out) const
{
    out.id(m_trek.get());
    out.id(m_target.get());
    out.u32(static_cast<std::uint32_t>(m_landRoute));
}

void DbActionTrekSend::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trek);
    in.id(translation, m_target);
    m_landRoute = static_cast<std::int32_t>(in.u32());
}

void DbActionTrekSend::apply()
{
    const DataMgr* data = DataMgr::instance();
    if (m_seaMap == nullptr || !m_trek || m_landRoute < 0 || data == nullptr ||
        static_cast<std::size_t>(m_landRoute) >= data->landRoutes.routes.size()) {
        return;
    }
    Database::Route* route = data->landRoutes.routes[static_cast<std::size_t>(m_landRoute)].get();
    if (route == nullptr || route->points().size() < 2) {
        return;
    }
    Database::Trek& trek = *m_trek;
    trek.setRecordX(m_target.get());
    trek.setLocation(nullptr);
    trek.recordLoad();
    m_seaMap->addObject(&trek, route->points().front(), 0.0f);
    trek.mover().setRoute(route, false);
    trek.setValueAA(m_landRoute);
}

} // namespace Shared
