/*
 * Runs the shared route change first and then tells the route screen, but only if the changed
 * route belongs to the selected convoy or cart train. Each signal carries what kind of change it
 * was, so the GUI can react to it separately.
 */
#include "client/Action/Receive/ActionSv2ClAutoTrade.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"

namespace Client {

namespace {

using Kind = Shared::DbActionAutoTradeChange::Kind;
// Two change kinds beyond the stop commands that the route screen hears of as orders.
constexpr std::uint8_t kOrdersKindA = 6;
constexpr std::uint8_t kOrdersKindB = 7;

constexpr std::uint8_t byteOf(Kind kind) { return static_cast<std::uint8_t>(kind); }

} // namespace

// Shown: the selected convoy's route, or without a selected convoy the selected cart train's.
void ActionSv2ClAutoTradeAdd::execute(Shared::ActionContext& context)
{
    // The base does the change itself, shown or not; signalling before it would let the screen
    // read the old route.
    Shared::DbActionAutoTradeAdd::execute(context);
    const Reaction reaction(client());
    const Database::Convoy* convoy = reaction.selectedConvoy();
    const Database::Trek* trek = reaction.selectedTrek();
    // A selected convoy takes precedence: with both selected, a stop added to the cart train's
    // route is not signalled.
    const bool shown = convoy != nullptr ? Reaction::is(route(), convoy->autoTradeLogic())
                                         : trek != nullptr && Reaction::is(route(), trek->autoTradeLogic());
    if (shown) {
        reaction.signal(GuiSignalId::TradeRoute, RouteSignal::kStopAdded, -1, 0);
    }
}

void ActionSv2ClAutoTradeChange::execute(Shared::ActionContext& context)
{
    Shared::DbActionAutoTradeChange::execute(context);
    const Reaction reaction(client());
    const Database::Convoy* convoy = reaction.selectedConvoy();
    const Database::Trek* trek = reaction.selectedTrek();
    // Unlike for an added stop, either selection is enough here, so a change to the cart train's
    // route is signalled even while a convoy is selected.
    const bool shown = (convoy != nullptr && Reaction::is(route(), convoy->autoTradeLogic())) ||
                       (trek != nullptr && Reaction::is(route(), trek->autoTradeLogic()));
    if (!shown) {
        return;
    }
    switch (kind()) {
    case byteOf(Kind::RemoveStop):
        reaction.signal(GuiSignalId::TradeRoute, RouteSignal::kStopRemoved, -1, 0);
        break;
    case byteOf(Kind::MoveStop):
        reaction.signal(GuiSignalId::TradeRoute, RouteSignal::kStopMoved, -1, 0);
        break;
    case byteOf(Kind::SetFlag1):
    case byteOf(Kind::ClearFlag1):
    case byteOf(Kind::SetFlag2):
    case byteOf(Kind::ClearFlag2):
        // The four flag changes share one signal, and it is the only one here that carries the
        // action's value instead of -1.
        reaction.signal(GuiSignalId::TradeRoute, RouteSignal::kStopFlags, value(), 0);
        break;
    case kOrdersKindA:
    case kOrdersKindB:
        reaction.signal(GuiSignalId::TradeRoute, RouteSignal::kOrders, -1, 0);
        break;
    default:
        // Other kinds have still been applied by the base call above; they just send no signal.
        break;
    }
}

} // namespace Client
