// The ship and shipyard numbers of the client's database-update wrapper.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

// Speeches of a new ship of the local player: kFirstShipSpeech + its type, below kSpokenTypes.
constexpr std::uint32_t kFirstShipSpeech = 22;
// Types 0 to 6 have a speech, which gives the numbers 22 to 28; a ship of type 7 or above arrives
// in silence.
constexpr std::uint8_t kSpokenTypes = 7;

// The cast to Town is valid only after isTown has confirmed the kind of location. Null and other
// hideouts give null, which the callers pass on to isCurrentTown or test themselves.
Database::Town* townOf(Database::Hideout* location)
{
    return location != nullptr && location->isTown() ? static_cast<Database::Town*>(location) : nullptr;
}

// The yard's orders signal and the town message for an order of the yard in the current town.
void shipyardOrdersChanged(const Reaction& reaction, const Database::ShipYard* yard)
{
    // Changes to yards in other towns are dropped, since the orders screen and the town message
    // concern the town on view.
    if (yard != nullptr && reaction.isCurrentTown(yard->town())) {
        reaction.signal(GuiSignalId::ShipyardOrders, 0, -1, 0);
        reaction.post<MessageTownSyncUpdate>(1, yard->town());
    }
}

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionCreateShip>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::Ship* ship = this->ship();
    Database::Town* town = townOf(location());
    // The reactions below need a town, for its index or for the view, so a ship created at a
    // location that is not a town causes none of them.
    if (ship == nullptr || town == nullptr) {
        return;
    }
    if (reaction.isCurrentTown(town)) {
        reaction.post<MessageShipUpdate>(0, ship);
    }
    UiProxySet* proxies = reaction.proxies();
    // Only a ship of the local player without a convoy belongs in the pending list, and the list
    // is rebuilt only while the convoy proxy says that it keeps one.
    if (proxies != nullptr && proxies->convoy().keepsPendingShips() && ship->convoy() == nullptr &&
        reaction.isLocal(ship)) {
        proxies->convoy().rebuildPendingShips();
    }
    // The action's flag suppresses the speech but not the map message or the pending list. With
    // the flag clear, a new ship of type 3 in the player's ownership plays speech 22 + 3 = 25.
    if (!flag() && reaction.isLocal(owner()) && ship->type() < kSpokenTypes) {
        if (UiProxyVideo* video = reaction.video()) {
            video->playEventSpeech(kFirstShipSpeech + ship->type(), town->index);
        }
    }
}

template <>
void ActionDbUpdate<Shared::DbActionShipUpgrade>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::Ship* ship = this->ship();
    if (ship == nullptr) {
        return;
    }
    // The shipyard screen is handled apart from the map message below: the signal and the new
    // selection depend on the ship alone, not on the town it is in.
    if (reaction.isSecondShip(ship)) {
        reaction.signal(GuiSignalId::ShipUpgraded, 0, -1, 0);
        if (UiProxySet* proxies = reaction.proxies()) {
            proxies->shipyard().selectShip(UiProxyShipyard::kUpgradeMode, false);
        }
    }
    const Database::Convoy* convoy = ship->convoy();
    // A ship can be in the town in two ways: laid up there, or in a convoy located there. Either
    // is enough, and the "or" keeps it to a single message. The convoy may be null, so it is
    // tested before its location is read.
    if (reaction.isCurrentTown(townOf(ship->layUpLocation())) ||
        (convoy != nullptr && reaction.isCurrentTown(townOf(convoy->location())))) {
        reaction.post<MessageShipUpdate>(2, ship);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionShipBuild>::execute(Shared::ActionContext& context)
{
    apply(context);
    shipyardOrdersChanged(Reaction(client()), yard());
}

template <>
void ActionDbUpdate<Shared::DbActionShipCompleted>::execute(Shared::ActionContext& context)
{
    apply(context);
    shipyardOrdersChanged(Reaction(client()), yard());
}

template <>
void ActionDbUpdate<Shared::DbActionShipLayedDown>::execute(Shared::ActionContext& context)
{
    // Only the orders signal follows here. The town message that shipyardOrdersChanged adds for
    // building and completing is not sent.
    apply(context);
    const Reaction reaction(client());
    if (yard() != nullptr && reaction.isCurrentTown(yard()->town())) {
        reaction.signal(GuiSignalId::ShipyardOrders, 0, -1, 0);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionShipCancel>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    const Database::Town* town = reaction.currentTown();
    // Compares the action's yard with the yard of the town on view instead of asking the yard for
    // its town, so the yard is not dereferenced here. With no current town there is nothing to
    // refresh.
    if (town != nullptr && Reaction::is(yard(), town->shipYard.get())) {
        reaction.signal(GuiSignalId::ShipyardOrders, 0, -1, 0);
    }
}

} // namespace Client
