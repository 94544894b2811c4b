/*
 * Runs the shared move between the two halves of one ConvoyDeparture, which gets the target before
 * the database changes.
 */
#include "client/Action/Receive/ActionConvoyMove.h"

#include "client/Action/Receive/ConvoyDeparture.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionConvoyMove::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    const ConvoyDeparture departure(reaction, convoy());
    departure.beforeMove(target());
    Shared::DbActionConvoyMove::execute(context);
    departure.afterMove();
}

} // namespace Client
