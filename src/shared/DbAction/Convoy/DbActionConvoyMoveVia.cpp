/*
 * Routes a convoy to the via town while its target town is recorded as the goal. From a town it
 * takes the route between towns; from a hideout or at sea it is routed to the via town's cell.
 */
#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyMoveVia::DbActionConvoyMoveVia(Database::Convoy* convoy, Database::Town* via, Database::Town* target)
    : m_convoy(convoy), m_via(via), m_target(target)
{
}

void DbActionConvoyMoveVia::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_convoy || !m_via || seaMap == nullptr) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    // Set even when null, so that an earlier target does not outlast the new move.
    convoy.setTargetTown(m_target.get());
    if (Database::Hideout* location = convoy.location()) {
        const Core::RefPtr<Database::Hideout> from(location);
        ConvoyChanges::setState(convoy, ConvoyChanges::kStateAtSea);
        seaMap->leavePort(&convoy);
        if (from->isTown()) {
            seaMap->routeConvoyBetweenTowns(static_cast<Database::Town*>(from.get()), &convoy, m_via.get());
            return;
        }
    }
    seaMap->routeConvoyTo(&convoy, m_via->mapNode.cell());
}

} // namespace Shared
