/*
 * Zeroes the value of the first order in a yard's queue; the order itself stays queued.
 */
#include "shared/DbAction/Ship/DbActionShipLayedDown.h"

namespace Shared {

DbActionShipLayedDown::DbActionShipLayedDown(Database::ShipYard* yard) : m_yard(yard) {}

void DbActionShipLayedDown::execute(ActionContext&)
{
    if (m_yard && !m_yard->orders().empty() && m_yard->orders().front()) {
        m_yard->orders().front()->value = 0;
    }
}

} // namespace Shared
