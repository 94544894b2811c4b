/*
 * Applies the event before the signal goes out, so a listener that reads the events on hearing it
 * finds them updated.
 */
#include "client/Action/Receive/ActionSv2ClEventEldermanEventCreate.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSv2ClEventEldermanEventCreate::execute(Shared::ActionContext&)
{
    apply();
    const Reaction reaction(client());
    if (isLocalElderMan(reaction, world())) {
        reaction.signal(GuiSignalId::ElderEvents, 0, -1, 0);
    }
}

} // namespace Client
