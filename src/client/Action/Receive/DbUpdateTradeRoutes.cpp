// The convoy-name and trade-route numbers of the client's database-update wrapper.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"

namespace Client {

namespace {

// A stop of the selected route changed its orders.
constexpr std::int32_t kStopOrders = 11;
// The user message of a route that stopped on an error.
constexpr std::uint32_t kMessageRouteError = 21;

// The route is the selected convoy's or the selected cart train's.
bool isSelectedRoute(const Reaction& reaction, const Database::AutoTradeLogic* route)
{
    const Database::Convoy* convoy = reaction.selectedConvoy();
    const Database::Trek* trek = reaction.selectedTrek();
    // Compares the route objects themselves, so a route matches whether a convoy or a cart train
    // drives it. Each null test guards the call after it, and with nothing selected the answer is
    // no, even for a null route.
    return (convoy != nullptr && Reaction::is(route, convoy->autoTradeLogic())) ||
           (trek != nullptr && Reaction::is(route, trek->autoTradeLogic()));
}

// For actions that name a route and not its owner; this way the screens of cart trains are reached
// too.
void routeSignal(const Reaction& reaction, const Database::AutoTradeLogic* route, std::int32_t change)
{
    if (isSelectedRoute(reaction, route)) {
        reaction.signal(GuiSignalId::TradeRoute, change, -1, 0);
    }
}

// The stop number travels in the third argument, where route signals pass -1, so that a screen can
// refresh one stop: a change at stop 2 sends kStopOrders with 2.
void stopSignal(const Reaction& reaction, const Database::AutoTradeLogic* route, std::uint8_t stop)
{
    if (isSelectedRoute(reaction, route)) {
        reaction.signal(GuiSignalId::RouteStop, kStopOrders, stop, 0);
    }
}

// Goes by the convoy instead of the route. It therefore still works after a deletion has been
// applied, when the route can no longer be matched against the selection.
void convoyRouteSignal(const Reaction& reaction, const Database::Convoy* convoy, std::int32_t change)
{
    if (reaction.isSelectedConvoy(convoy)) {
        reaction.signal(GuiSignalId::TradeRoute, change, -1, 0);
    }
}

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionConvoyRename>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::Convoy* convoy = this->convoy();
    if (convoy == nullptr) {
        return;
    }
    // The two updates are independent: the name signal follows the selection, whoever owns the
    // convoy, while the row is refreshed for the local player's convoys even when they are not
    // selected.
    if (reaction.isSelectedConvoy(convoy)) {
        reaction.signal(GuiSignalId::ConvoyName, 0, -1, 0);
    }
    UiProxySet* proxies = reaction.proxies();
    if (proxies != nullptr && reaction.isLocal(convoy)) {
        proxies->convoy().refreshConvoyRow(convoy);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeCreate>::execute(Shared::ActionContext& context)
{
    apply(context);
    convoyRouteSignal(Reaction(client()), convoy(), RouteSignal::kCreated);
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeDelete>::execute(Shared::ActionContext& context)
{
    // May come before the signal, because only the convoy is needed to decide whether the screen
    // is concerned.
    apply(context);
    convoyRouteSignal(Reaction(client()), convoy(), RouteSignal::kDeleted);
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeName>::execute(Shared::ActionContext& context)
{
    apply(context);
    routeSignal(Reaction(client()), route(), RouteSignal::kRenamed);
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeOrder>::execute(Shared::ActionContext& context)
{
    apply(context);
    // Orders, switches and modes of a stop all end in the same signal, which does not say which of
    // the three changed.
    stopSignal(Reaction(client()), route(), stop());
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeSwitch>::execute(Shared::ActionContext& context)
{
    apply(context);
    stopSignal(Reaction(client()), route(), stop());
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeMode>::execute(Shared::ActionContext& context)
{
    apply(context);
    stopSignal(Reaction(client()), route(), stop());
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeRoute>::execute(Shared::ActionContext& context)
{
    apply(context);
    // The list of stops as a whole is refreshed here, not a single stop.
    convoyRouteSignal(Reaction(client()), convoy(), RouteSignal::kStops);
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeError>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    const Database::Convoy* convoy = this->convoy();
    if (convoy == nullptr) {
        return;
    }
    // Sent for any code, including 0, so the screen of a selected convoy also follows when an
    // error is cleared.
    convoyRouteSignal(reaction, convoy, RouteSignal::kStops);
    UiProxySet* proxies = reaction.proxies();
    // Code 0 means no error to announce. Other codes reach the local player only for his own
    // convoys, selected or not, and the message carries the convoy's id but not the code.
    if (proxies != nullptr && code() != 0 && reaction.isLocal(convoy)) {
        proxies->messages().playSignal(kMessageRouteError, convoy->id(), 0, 0, {});
    }
}

template <>
void ActionDbUpdate<Shared::DbActionAutoTradeCopy>::execute(Shared::ActionContext& context)
{
    apply(context);
    // A copy can touch more than one stop, so it refreshes the list of stops instead of sending a
    // signal for each.
    routeSignal(Reaction(client()), route(), RouteSignal::kStops);
}

} // namespace Client
