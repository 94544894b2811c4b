/*
 * Signals a found game's entry index to the session list and passes the entry's data to the net
 * proxy.
 */
#include "client/Action/Receive/ActionNetServer.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"

namespace Client {

void ActionNetServer::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    // This goes out before the proxy has been given the entry.
    reaction.signal(GuiSignalId::SessionList, SessionSignal::kEntry, static_cast<std::int32_t>(entryIndex()), 0);
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->net().onGameFound(entryIndex(), entryCount(), entryId(), peerId(), text(), flag());
    }
}

} // namespace Client
