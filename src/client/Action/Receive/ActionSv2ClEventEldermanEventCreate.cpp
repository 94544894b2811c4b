#include "client/Action/Receive/ActionSv2ClEventEldermanEventCreate.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSv2ClEventEldermanEventCreate::execute(Shared::ActionContext&)
{
    apply();
    if (isLocalElderMan(Reaction(client()), world())) {
        Reaction::signal(EventSignals::kElderEvents, 0, -1, 0);
    }
}

} // namespace Client
