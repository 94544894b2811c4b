#include "client/Action/Receive/ActionNetServerInfo.h"

#include "client/Action/Receive/EventReactions.h"
#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionNetServerInfo::execute(Shared::ActionContext&)
{
    Reaction::signal(EventSignals::kSessionList, EventSignals::kSessionInfo, -1, 0);
    if (UiProxySet* proxies = Reaction(client()).proxies()) {
        proxies->net().setSessionInfo(static_cast<std::int32_t>(requestNumber()), info());
    }
}

} // namespace Client
