#include "shared/DbAction/Convoy/DbActionConvoyEnterMapAt.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyEnterMapAt::DbActionConvoyEnterMapAt(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionConvoyEnterMapAt::DbActionConvoyEnterMapAt(Database::Convoy* convoy, Database::SeaMapCell cell, SeaMap* seaMap)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_convoy(convoy), m_cell(cell)
{
}

// id Convoy; x u16; y u16
void DbActionConvoyEnterMapAt::write(Translation&, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
}

void DbActionConvoyEnterMapAt::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
}

void DbActionConvoyEnterMapAt::execute(ActionContext&)
{
    if (m_seaMap == nullptr || !m_convoy) {
        return;
    }
    ConvoyChanges::setState(*m_convoy, ConvoyChanges::kStateAtSea);
    m_seaMap->addConvoy(m_convoy.get(), m_cell, 0.0f);
}

} // namespace Shared
