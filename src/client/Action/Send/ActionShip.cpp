/*
 * Turns a position in the shipyard's order list into a cancel request that also carries the
 * order's own value and flag.
 */
#include "client/Action/Send/ActionShip.h"

#include "database/Fleet/ShipOrder.h"

namespace Client {

ActionShipRequestCancel::ActionShipRequestCancel(Database::ShipYard* yard, Database::Trader* player,
                                                 std::uint16_t index)
    : SendRequest(orderOf(yard, player, index))
{
}

Shared::ShipCancelRequest ActionShipRequestCancel::orderOf(Database::ShipYard* yard, Database::Trader* player,
                                                           std::uint16_t index)
{
    // The range check must precede the indexing below; with 3 orders, index 3 already gives an
    // empty request.
    if (yard == nullptr || player == nullptr || index >= yard->orders().size()) {
        return {};
    }
    const auto& order = yard->orders()[index];
    // An empty list entry is refused like another trader's order.
    if (!order || order->orderer.get() != player) {
        return {};
    }
    return {.yard = yard, .trader = player, .orderValue = order->value, .orderIndex = index, .orderFlag = order->flag};
}

} // namespace Client
