/*
 * Applies the change first, then takes the world for the elder man test from the client's
 * simulation. Without a client or a simulation the change still takes effect, but nothing is
 * signalled.
 */
#include "client/Action/Receive/ActionSv2ClEventEldermanEventUpdate.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"

namespace Client {

void ActionSv2ClEventEldermanEventUpdate::execute(Shared::ActionContext& context)
{
    Shared::DbActionEventEldermanEventUpdate::execute(context);
    const Simulation* simulation = client() != nullptr ? client()->getSimulation() : nullptr;
    const Reaction reaction(client());
    if (simulation != nullptr && isLocalElderMan(reaction, simulation->world())) {
        reaction.signal(GuiSignalId::ElderEvents, 0, -1, 0);
    }
}

} // namespace Client
