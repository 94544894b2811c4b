/*
 * Applies the rename first, so that the signal and the list entry are refreshed from a record the
 * shared action has already handled.
 */
#include "client/Action/Receive/ActionSv2ClTrekRename.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Trek.h"

namespace Client {

void ActionSv2ClTrekRename::execute(Shared::ActionContext& context)
{
    Shared::DbActionTrekRename::execute(context);
    Database::Trek* trek = this->trek();
    if (trek == nullptr) {
        return;
    }
    const Reaction reaction(client());
    if (reaction.isSelectedTrek(trek)) {
        reaction.signal(GuiSignalId::ConvoyName, 0, -1, 0);
    }
    // The list hears of local trains only; the signal above asks just for the selection.
    UiProxySet* proxies = reaction.proxies();
    if (proxies != nullptr && reaction.isLocal(trek)) {
        proxies->trekList().onTrekChanged(trek);
    }
}

} // namespace Client
