/*
 * Cancels a waiting order by its place: the constructor notes the order's orderer and type beside
 * the index, and execute cancels only where it finds that same pair again.
 */
#include "shared/DbAction/Ship/DbActionShipCancel.h"

namespace Shared {

DbActionShipCancel::DbActionShipCancel(Database::ShipYard* yard, std::uint32_t index) : m_yard(yard)
{
    if (yard == nullptr || index >= yard->orders().size() || index >= kNoIndex || !yard->orders()[index]) {
        return;
    }
    const Database::ShipOrder& order = *yard->orders()[index];
    m_orderer = order.orderer;
    m_index = static_cast<std::uint16_t>(index);
    m_shipType = order.flag;
}

bool DbActionShipCancel::matches(std::uint32_t index) const
{
    const Database::ShipYard::Orders& orders = m_yard->orders();
    return index < orders.size() && orders[index] && orders[index]->orderer == m_orderer &&
           orders[index]->flag == m_shipType;
}

void DbActionShipCancel::execute(ActionContext&)
{
    if (!m_yard || m_index == 0) {
        return;
    }
    // The second try allows for the queue having advanced by one order.
    for (std::uint32_t index = m_index; index + 1 >= m_index && index > 0; --index) {
        // With m_index 3 the loop tries 3 and then 2; with 1 it tries only 1, because place 0 ends
        // it.
        if (matches(index)) {
            m_yard->cancelOrder(index);
            return;
        }
    }
}

} // namespace Shared
