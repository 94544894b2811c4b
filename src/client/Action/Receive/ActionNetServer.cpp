#include "client/Action/Receive/ActionNetServer.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionNetServer::execute(Shared::ActionContext&)
{
    Reaction::signal(EventSignals::kSessionList, EventSignals::kSessionEntry, static_cast<std::int32_t>(entryIndex()),
                     0);
    if (UiProxySet* proxies = Reaction(client()).proxies()) {
        proxies->net().setSessionEntry(entryIndex(), entryCount(), entryId(), peerId(), text(), flag());
    }
}

} // namespace Client
