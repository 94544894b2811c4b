/*
 * Sends a convoy to a town or, without one, to a cell. A convoy in a place is first set to at sea
 * and taken out of port; one already at sea is only given its new goal and route.
 */
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyMove::DbActionConvoyMove(Database::Convoy* convoy, Database::Town* target, Database::SeaMapCell cell)
    : m_convoy(convoy), m_target(target), m_cell(cell)
{
}

void DbActionConvoyMove::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (!m_convoy || seaMap == nullptr) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    if (Database::Hideout* location = convoy.location()) {
        // Held because the start is still needed after leavePort.
        const Core::RefPtr<Database::Hideout> from(location);
        ConvoyChanges::setState(convoy, ConvoyChanges::kStateAtSea);
        seaMap->leavePort(&convoy);
        if (m_target) {
            convoy.setTargetTown(m_target.get());
            // The route between towns needs a town at both ends, so a start from a hideout is
            // routed by cell.
            if (from->isTown()) {
                seaMap->routeConvoyBetweenTowns(static_cast<Database::Town*>(from.get()), &convoy, m_target.get());
            } else {
                seaMap->routeConvoyTo(&convoy, m_target->mapNode.cell());
            }
            return;
        }
    } else if (m_target) {
        convoy.setTargetTown(m_target.get());
        seaMap->routeConvoyTo(&convoy, m_target->mapNode.cell());
        return;
    }
    convoy.setTargetPosition(m_cell);
    seaMap->routeConvoyTo(&convoy, m_cell);
}

} // namespace Shared
