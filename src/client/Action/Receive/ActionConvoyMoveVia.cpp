/*
 * Handles the move by way of a town like a plain move: the same ConvoyDeparture steps stand before
 * and after the shared change.
 */
#include "client/Action/Receive/ActionConvoyMoveVia.h"

#include "client/Action/Receive/ConvoyDeparture.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionConvoyMoveVia::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    const ConvoyDeparture departure(reaction, convoy());
    departure.beforeMove(target());
    Shared::DbActionConvoyMoveVia::execute(context);
    departure.afterMove();
}

} // namespace Client
