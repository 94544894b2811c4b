#include "shared/DbAction/Convoy/DbActionConvoyMove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyMove::DbActionConvoyMove(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyMove::DbActionConvoyMove(Database::Convoy* convoy, Database::Town* target, Database::SeaMapCell cell,
                                       SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy), m_target(target), m_cell(cell)
{
}

// ref Convoy; id Town (0 none); x u16; y u16
void DbActionConvoyMove::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
    out.id(m_target.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
}

void DbActionConvoyMove::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_convoy);
    in.id(translation, m_target);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
}

void DbActionConvoyMove::execute(ActionContext&)
{
    if (!m_convoy || m_seaMap == nullptr) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    if (Database::Hideout* location = convoy.location()) {
        const Core::RefPtr<Database::Hideout> from(location);
        ConvoyChanges::setState(convoy, ConvoyChanges::kStateAtSea);
        m_seaMap->leavePort(&convoy);
        if (m_target) {
            convoy.setTargetTown(m_target.get());
            if (from->isTown()) {
                m_seaMap->routeConvoyBetweenTowns(static_cast<Database::Town*>(from.get()), &convoy, m_target.get());
            } else {
                m_seaMap->routeConvoyTo(&convoy, m_target->mapNode.cell());
            }
            return;
        }
    } else if (m_target) {
        convoy.setTargetTown(m_target.get());
        m_seaMap->routeConvoyTo(&convoy, m_target->mapNode.cell());
        return;
    }
    convoy.setTargetPosition(m_cell);
    m_seaMap->routeConvoyTo(&convoy, m_cell);
}

} // namespace Shared
