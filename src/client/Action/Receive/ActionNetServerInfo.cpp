/*
 * Signals the session list that game info has come, then hands the request number and info to the
 * net proxy.
 */
#include "client/Action/Receive/ActionNetServerInfo.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"

namespace Client {

void ActionNetServerInfo::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    reaction.signal(GuiSignalId::SessionList, SessionSignal::kInfo, -1, 0);
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->net().onGameInfo(static_cast<std::int32_t>(requestNumber()), info());
    }
}

} // namespace Client
