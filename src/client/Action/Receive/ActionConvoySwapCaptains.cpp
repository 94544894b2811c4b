#include "client/Action/Receive/ActionConvoySwapCaptains.h"

#include "client/Action/Receive/ConvoySignals.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Convoy.h"

namespace Client {

void ActionConvoySwapCaptains::execute(Shared::ActionContext& context)
{
    Shared::DbActionConvoySwapCaptains::execute(context);
    const Reaction reaction(client());
    if (client() == nullptr || !reaction.isLocal(first())) {
        return;
    }
    Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kOneChanged, Reaction::idOf(first()), 0);
    if (second() != nullptr) {
        Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kOneChanged, Reaction::idOf(second()), 0);
    }
}

} // namespace Client
