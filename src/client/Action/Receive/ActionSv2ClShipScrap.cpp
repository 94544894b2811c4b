/*
 * Moves the shipyard proxy to its next offer while the ship still exists; the shared step follows
 * whatever the tests gave.
 */
#include "client/Action/Receive/ActionSv2ClShipScrap.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSv2ClShipScrap::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    if (ship() != nullptr && yard() != nullptr && reaction.isSecondShip(ship()) && proxies != nullptr) {
        proxies->shipyard().selectNextOffer(true);
    }
    Shared::DbActionShipScrap::execute(context);
}

} // namespace Client
