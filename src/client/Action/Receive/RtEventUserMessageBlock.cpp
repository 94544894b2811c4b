/*
 * Lifts the block on one kind of user message by blocking it again for a time of 0 seconds, and
 * does nothing when the client has no proxies.
 */
#include "client/Action/Receive/RtEventUserMessageBlock.h"

#include "client/Ui/UiProxySet.h"

namespace Client {

float RtEventUserMessageBlock::run(ClientData& client, float)
{
    if (UiProxySet* proxies = client.getUiProxies()) {
        proxies->messages().blockMessage(m_kind, 0.0f);
    }
    return 0.0f;
}

} // namespace Client
