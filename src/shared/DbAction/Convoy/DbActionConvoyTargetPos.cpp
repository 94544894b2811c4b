#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionConvoyTargetPos::DbActionConvoyTargetPos() : Sv2ClAction(kType) {}

DbActionConvoyTargetPos::DbActionConvoyTargetPos(Database::Convoy* convoy, Database::SeaMapCell cell)
    : Sv2ClAction(kType), m_convoy(convoy), m_cell(cell)
{
}

// id Convoy; x u16; y u16
void DbActionConvoyTargetPos::write(Translation&, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
}

void DbActionConvoyTargetPos::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
}

void DbActionConvoyTargetPos::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setTargetPosition(m_cell);
    }
}

} // namespace Shared
