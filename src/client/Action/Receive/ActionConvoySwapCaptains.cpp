/*
 * Swaps the captains in the client's database first, then signals the GUI for each convoy. Only
 * the first is tested for being the local player's, and the second is skipped if null.
 */
#include "client/Action/Receive/ActionConvoySwapCaptains.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"

namespace Client {

void ActionConvoySwapCaptains::execute(Shared::ActionContext& context)
{
    Shared::DbActionConvoySwapCaptains::execute(context);
    const Reaction reaction(client());
    if (client() == nullptr || !reaction.isLocal(first())) {
        return;
    }
    reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(first()), 0);
    if (second() != nullptr) {
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(second()), 0);
    }
}

} // namespace Client
