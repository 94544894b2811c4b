/*
 * Writes the server's cargo totals into the local player's cart trains, tells the trek list of
 * each one changed and ends the list's wait. The check and the write are the ContentReply helpers,
 * shared with the convoy reply.
 */
#include "client/Action/Receive/ActionReplyTrekContent.h"

#include "client/Action/Receive/ContentReply.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/GoodsContainer.h"

namespace Client {

void ActionReplyTrekContent::execute(Shared::ActionContext&) { apply(client(), entries()); }

bool ActionReplyTrekContent::apply(ClientData* client, const Shared::ContentList& entries)
{
    const Reaction reaction(client);
    if (!ContentReply::applies(reaction, entries)) {
        return false;
    }
    UiProxySet* proxies = reaction.proxies();
    for (std::size_t i = 0; i < entries.records.size(); ++i) {
        auto* trek = dynamic_cast<Database::Trek*>(entries.records[i].get());
        // Skipping an entry keeps index i in step with its value.
        if (trek == nullptr || trek->cargo() == nullptr) {
            continue;
        }
        ContentReply::setTotal(*trek->cargo(), entries.values[i]);
        if (proxies != nullptr) {
            proxies->trekList().onTrekChanged(trek);
        }
    }
    // Without a pending wait the totals are still stored, but no list signal is sent.
    if (proxies != nullptr && proxies->trekList().waitsForContent()) {
        proxies->trekList().setWaitsForContent(false);
        reaction.signal(GuiSignalId::FleetList, FleetListSignal::kTreks, -1, 0);
    }
    return true;
}

} // namespace Client
