/*
 * Halts a convoy by making the cell its mover is on its target and routing it there.
 */
#include "shared/DbAction/Convoy/DbActionConvoyStop.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyStop::DbActionConvoyStop(Database::Convoy* convoy) : m_convoy(convoy) {}

void DbActionConvoyStop::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_convoy) {
        return;
    }
    const Database::SeaMapCell here = m_convoy->mover().cell();
    m_convoy->setTargetPosition(here);
    // Without a sea map the target still changes, but no route is made.
    if (seaMap != nullptr) {
        seaMap->routeConvoyTo(m_convoy.get(), here);
    }
}

} // namespace Shared
