/*
 * Takes the yard's first order off its queue, or does nothing without a yard.
 */
#include "shared/DbAction/Ship/DbActionShipCompleted.h"

namespace Shared {

DbActionShipCompleted::DbActionShipCompleted(Database::ShipYard* yard) : m_yard(yard) {}

void DbActionShipCompleted::execute(ActionContext&)
{
    if (m_yard) {
        m_yard->popOrder();
    }
}

} // namespace Shared
