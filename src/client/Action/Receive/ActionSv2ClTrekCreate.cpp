/*
 * Runs the shared creation first, because the list, the town view and the selection all work on
 * the train it leaves behind.
 */
#include "client/Action/Receive/ActionSv2ClTrekCreate.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/State/StateMgr.h"
#include "database/Fleet/Trek.h"

namespace Client {

void ActionSv2ClTrekCreate::execute(Shared::ActionContext& context)
{
    Shared::DbActionTrekCreate::execute(context);
    Database::Trek* trek = this->trek();
    if (client() == nullptr || trek == nullptr) {
        return;
    }
    const Reaction reaction(client());
    const bool local = reaction.isLocal(trek);
    UiProxySet* proxies = reaction.proxies();
    if (local && proxies != nullptr) {
        proxies->trekList().onTrekCreated(trek);
    }
    // The town message does not ask whose train it is; only a local one in the observed town also
    // becomes the selection.
    if (reaction.isCurrentTown(trek->location())) {
        reaction.post<MessageTownTrekUpdate>(0, trek);
        if (StateMgr* states = client()->getStateMgr(); local && states != nullptr) {
            states->selectTrek(trek);
        }
    }
}

} // namespace Client
