/*
 * Completes the arrival through the shared step, then reacts in narrowing circles: a selected
 * train, a local one, and a local one in the current town.
 */
#include "client/Action/Receive/ActionSv2ClTrekArrive.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Trek.h"

namespace Client {

void ActionSv2ClTrekArrive::execute(Shared::ActionContext& context)
{
    Shared::DbActionTrekArrive::execute(context);
    Database::Trek* trek = this->trek();
    if (trek == nullptr) {
        return;
    }
    const Reaction reaction(client());
    // Comes before the test for a local train, so the journey display also follows a selected
    // train of another trader.
    if (reaction.isSelectedTrek(trek)) {
        reaction.signal(GuiSignalId::Journey, 0, -1, 0);
    }
    if (!reaction.isLocal(trek)) {
        return;
    }
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->trekList().onTrekChanged(trek);
    }
    reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(trek), 0);
    if (reaction.isCurrentTown(town())) {
        if (Core::MessageQueue* queue = reaction.messageQueue()) {
            MessageNotice::post(*queue, MessageNotice::kLocalTrekArrived);
        }
    }
}

} // namespace Client
