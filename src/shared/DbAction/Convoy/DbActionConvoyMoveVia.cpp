#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyMoveVia::DbActionConvoyMoveVia(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyMoveVia::DbActionConvoyMoveVia(Database::Convoy* convoy, Database::Town* via, Database::Town* target,
                                             SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy), m_via(via), m_target(target)
{
}

// id Convoy; id Town (via); id Town (target)
void DbActionConvoyMoveVia::write(Translation&, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.id(m_via.get());
    out.id(m_target.get());
}

void DbActionConvoyMoveVia::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    in.id(translation, m_via);
    in.id(translation, m_target);
}

void DbActionConvoyMoveVia::execute(ActionContext&)
{
    if (!m_convoy || !m_via || m_seaMap == nullptr) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.setTargetTown(m_target.get());
    if (Database::Hideout* location = convoy.location()) {
        const Core::RefPtr<Database::Hideout> from(location);
        ConvoyChanges::setState(convoy, ConvoyChanges::kStateAtSea);
        m_seaMap->leavePort(&convoy);
        if (from->isTown()) {
            m_seaMap->routeConvoyBetweenTowns(static_cast<Database::Town*>(from.get()), &convoy, m_via.get());
            return;
        }
    }
    m_seaMap->routeConvoyTo(&convoy, m_via->mapNode.cell());
}

} // namespace Shared
