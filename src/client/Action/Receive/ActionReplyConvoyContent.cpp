/*
 * Writes the server's cargo totals into the local player's convoys, and also defines the
 * ContentReply helpers that check a reply and set a total. Records and values are parallel lists:
 * entry i of one belongs to entry i of the other.
 */
#include "client/Action/Receive/ActionReplyConvoyContent.h"

#include "client/Action/Receive/ContentReply.h"
#include "client/Action/Receive/Reaction.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/GoodsContainer.h"

namespace Client {

void ActionReplyConvoyContent::execute(Shared::ActionContext&) { apply(client(), entries()); }

bool ActionReplyConvoyContent::apply(ClientData* client, const Shared::ContentList& entries)
{
    const Reaction reaction(client);
    if (!ContentReply::applies(reaction, entries)) {
        return false;
    }
    UiProxySet* proxies = reaction.proxies();
    for (std::size_t i = 0; i < entries.records.size(); ++i) {
        // A record that is null or no convoy gives null here and is skipped, which leaves the
        // pairing of later entries intact.
        auto* convoy = dynamic_cast<Database::Convoy*>(entries.records[i].get());
        if (convoy == nullptr || convoy->cargo() == nullptr) {
            continue;
        }
        ContentReply::setTotal(*convoy->cargo(), entries.values[i]);
        if (proxies != nullptr) {
            proxies->convoy().refreshConvoyRow(convoy);
        }
    }
    // The wait ends even if every entry was skipped, and it is cleared before the signal so that
    // listeners find it off.
    if (proxies != nullptr && proxies->convoy().waitsForContent()) {
        proxies->convoy().setWaitsForContent(false);
        reaction.signal(GuiSignalId::FleetList, FleetListSignal::kConvoys, -1, 0);
    }
    return true;
}

namespace ContentReply {

bool applies(const Reaction& reaction, const Shared::ContentList& entries)
{
    // Equal lengths are what keep values[i] in range in the loops over records.
    return reaction.client() != nullptr && reaction.isLocal(entries.trader.get()) &&
           entries.records.size() == entries.values.size();
}

namespace {

// The synchronised total is the container's own member, kept for what the server sends.
struct CargoTotal : Database::GoodsContainer {
    // A derived struct may name a protected member through itself, and the pointer still has the
    // base's type, so it works on any GoodsContainer.
    static constexpr std::uint32_t Database::GoodsContainer::*kMember = &CargoTotal::m_synchronisedTotal;
};

} // namespace

void setTotal(Database::GoodsContainer& cargo, std::uint32_t total) { cargo.*CargoTotal::kMember = total; }

} // namespace ContentReply

} // namespace Client
