/*
 * Prepares for a sale before the shared step, while the ship still has its old convoy, and updates
 * the screens after it. The trade itself is applied for every trader, but the reactions are for
 * the local player's trades alone. A sale and a purchase then take separate paths, and the
 * shipyard's part of each needs the yard to be in the current town.
 */
#include "client/Action/Receive/ActionSv2ClShipTrade.h"

#include "client/Action/Receive/ConvoyOverloadCheck.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/Town.h"

namespace Client {

void ActionSv2ClShipTrade::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    Database::Ship* ship = this->ship();
    const bool local = reaction.isLocal(trader());
    UiProxySet* proxies = reaction.proxies();
    ConvoyOverloadCheck overload;
    if (sale() && local && ship != nullptr) {
        if (ship->convoy() != nullptr) {
            // The convoy has to be noted before the sale takes the ship out of it; the check after
            // the trade works from what is held here. Rules are passed as null when the context
            // has none.
            overload.hold(ship->convoy(), *ship, context.hasRules() ? &context.rules() : nullptr);
        } else if (proxies != nullptr) {
            // A ship without a convoy can stand in the proxy's list of pending ships, so it is
            // taken out by its id before the sale.
            proxies->convoy().forgetShip(ship->id());
        }
    }
    Shared::DbActionShipTrade::execute(context);
    if (!local) {
        return;
    }
    const Database::ShipYard* yard = this->yard();
    const bool inCurrentTown = ship != nullptr && yard != nullptr && reaction.isCurrentTown(yard->town());
    if (sale()) {
        if (inCurrentTown) {
            reaction.post<MessageShipUpdate>(1, ship);
            reaction.signal(GuiSignalId::ShipSold, 0, Reaction::idOf(ship), 0);
            if (reaction.isSecondShip(ship) && proxies != nullptr) {
                proxies->shipyard().selectConvoy(UiProxyShipyard::kSaleMode, false, true);
            }
            if (reaction.isSelectedShip(ship)) {
                reaction.observation()->observeShip(nullptr);
                // The shipyard's list and the selection each hear of it.
                reaction.signal(GuiSignalId::ShipSelection, 0, -1, 0);
                reaction.signal(GuiSignalId::ShipSelection, 0, -1, 0);
            }
        }
        // Stands outside the town test, since a convoy can be overloaded wherever its ship was
        // sold.
        overload.check(reaction);
        return;
    }
    // Tested after the shared step, when a bought ship already belongs to the local player; one
    // that joined no convoy goes into the pending list.
    if (proxies != nullptr && proxies->convoy().keepsPendingShips() && ship != nullptr && ship->convoy() == nullptr &&
        reaction.isLocal(ship)) {
        proxies->convoy().rebuildPendingShips();
    }
    if (inCurrentTown) {
        reaction.post<MessageShipUpdate>(0, ship);
        if (reaction.isSecondShip(ship) && proxies != nullptr) {
            proxies->shipyard().selectNextOffer(true);
        }
    }
}

} // namespace Client
