/*
 * Looks at the event's kind and signals before the shared step, while the ending event can still
 * be read. The shared step then runs whether or not a signal was sent.
 */
#include "client/Action/Receive/ActionSv2ClEventWorldDestroy.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Events/EventWorldEldermanEvent.h"

namespace Client {

void ActionSv2ClEventWorldDestroy::execute(Shared::ActionContext& context)
{
    const Database::Event* ending = event();
    const Reaction reaction(client());
    if (ending != nullptr && ending->kind() == Database::EventWorldEldermanEvent::kKind &&
        isLocalElderMan(reaction, world())) {
        reaction.signal(GuiSignalId::ElderEvents, 0, -1, 0);
    }
    Shared::DbActionEventWorldDestroy::execute(context);
}

} // namespace Client
