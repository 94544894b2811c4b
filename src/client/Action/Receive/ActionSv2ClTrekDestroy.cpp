/*
 * Tells the list, the selection and the town view that a local train is going while its record can
 * still be read, and only then runs the shared action.
 */
#include "client/Action/Receive/ActionSv2ClTrekDestroy.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Trek.h"

namespace Client {

void ActionSv2ClTrekDestroy::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    // The counted reference keeps the train alive for the whole method.
    const Core::RefPtr<Database::Trek> trek = this->trek();
    if (client() != nullptr && reaction.isLocal(trek.get())) {
        if (UiProxySet* proxies = reaction.proxies()) {
            // With a carried id of 0 the record's own id is used.
            proxies->trekList().onTrekRemoved(carriedTrekId() != 0 ? carriedTrekId() : trek->id());
        }
        Observation* seen = reaction.observation();
        if (seen != nullptr && reaction.isSelectedTrek(trek.get())) {
            seen->observeTrek(nullptr);
            reaction.signal(GuiSignalId::Selection, 0, -1, 0);
        }
        if (reaction.isCurrentTown(trek->location())) {
            reaction.post<MessageTownTrekUpdate>(1, trek.get());
        }
    }
    Shared::DbActionTrekDestroy::execute(context);
}

} // namespace Client
