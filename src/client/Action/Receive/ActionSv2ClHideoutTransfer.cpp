#include "client/Action/Receive/ActionSv2ClHideoutTransfer.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSv2ClHideoutTransfer::execute(Shared::ActionContext& context)
{
    apply(context);
    Reaction::signal(EventSignals::kHideoutChanged, 0, -1, 0);
}

} // namespace Client
