#include "client/Action/Send/ActionShip.h"

#include "database/Fleet/ShipOrder.h"

namespace Client {

ActionShipRequestCancel::ActionShipRequestCancel(Database::ShipYard* yard, Database::Trader* player,
                                                 std::uint16_t index)
{
    if (yard == nullptr || player == nullptr || index >= yard->orders().size()) {
        return;
    }
    const auto& order = yard->orders()[index];
    if (!order || order->orderer.get() != player) {
        return;
    }
    m_yard = yard;
    m_player = player;
    m_orderValue = order->value;
    m_index = index;
    m_orderByte = order->flag;
}

} // namespace Client
