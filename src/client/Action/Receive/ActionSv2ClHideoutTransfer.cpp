/*
 * Applies the transfer, then signals the hideouts without testing whose hideout it was.
 */
#include "client/Action/Receive/ActionSv2ClHideoutTransfer.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"

namespace Client {

void ActionSv2ClHideoutTransfer::execute(Shared::ActionContext& context)
{
    apply(context);
    Reaction(client()).signal(GuiSignalId::Hideouts, 0, -1, 0);
}

} // namespace Client
