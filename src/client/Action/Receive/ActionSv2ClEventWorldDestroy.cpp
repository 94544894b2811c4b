#include "client/Action/Receive/ActionSv2ClEventWorldDestroy.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Events/EventWorldEldermanEvent.h"

namespace Client {

void ActionSv2ClEventWorldDestroy::execute(Shared::ActionContext& context)
{
    const Database::Event* ending = event();
    if (ending != nullptr && ending->kind() == Database::EventWorldEldermanEvent::kKind &&
        isLocalElderMan(Reaction(client()), world())) {
        Reaction::signal(EventSignals::kElderEvents, 0, -1, 0);
    }
    Shared::DbActionEventWorldDestroy::execute(context);
}

} // namespace Client
