/*
 * Hands the stored cell to the convoy as its target; without a convoy nothing happens.
 */
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"


namespace Shared {

DbActionConvoyTargetPos::DbActionConvoyTargetPos(Database::Convoy* convoy, Database::SeaMapCell cell)
    : m_convoy(convoy), m_cell(cell)
{
}

void DbActionConvoyTargetPos::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setTargetPosition(m_cell);
    }
}

} // namespace Shared
