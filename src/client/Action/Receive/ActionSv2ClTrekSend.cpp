/*
 * Posts the train to the observed town's view on both sides of the shared send: once if it stands
 * there beforehand, once if that town is the target. A selected train then signals its journey,
 * and a local one updates the list, the convoy signal and the market trade.
 */
#include "client/Action/Receive/ActionSv2ClTrekSend.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Trek.h"

namespace Client {

void ActionSv2ClTrekSend::execute(Shared::ActionContext& context)
{
    const Core::RefPtr<Database::Trek> trek = this->trek();
    if (!trek) {
        Shared::DbActionTrekSend::execute(context);
        return;
    }
    const Reaction reaction(client());
    // The location is tested before the shared action runs, so this is the town of departure.
    if (reaction.isCurrentTown(trek->location())) {
        reaction.post<MessageTownTrekUpdate>(0, trek.get());
    }
    Shared::DbActionTrekSend::execute(context);
    if (reaction.isCurrentTown(target())) {
        reaction.post<MessageTownTrekUpdate>(0, trek.get());
    }
    const bool selected = reaction.isSelectedTrek(trek.get());
    if (selected) {
        reaction.signal(GuiSignalId::Journey, 0, -1, 0);
    }
    if (!reaction.isLocal(trek.get())) {
        return;
    }
    UiProxySet* proxies = reaction.proxies();
    if (proxies != nullptr) {
        proxies->trekList().onTrekChanged(trek.get());
    }
    reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(trek.get()), 0);
    // Only the two trades that involve a cart are closed; a trade between other parties stays
    // open.
    if (selected && proxies != nullptr) {
        UiProxyTrade& trade = proxies->trade();
        if (trade.isOpen() &&
            (trade.partyPair() == UiProxyTrade::kCartTown || trade.partyPair() == UiProxyTrade::kOfficeCart)) {
            trade.close();
        }
    }
}

} // namespace Client
