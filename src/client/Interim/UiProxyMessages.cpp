#include "client/Interim/UiProxyMessages.h"

#include "client/Action/Receive/RtEventUserMessageBlock.h"
#include "client/ClientData.h"
#include "client/Interim/CallLog.h"
#include "shared/Sync/RtEventList.h"

#include <sstream>

namespace Client {

void UiProxyMessages::setMessageBlock(std::uint32_t kind, float seconds)
{
    std::ostringstream line;
    line << "UiProxyMessages::setMessageBlock(" << kind << ", " << seconds << ")";
    Interim::logCall(line.str());
    if (kind > kLastKind) {
        return;
    }
    if (seconds <= 0.0f) {
        m_blocked[kind] = false;
        return;
    }
    if (m_blocked[kind]) {
        return;
    }
    m_blocked[kind] = true;
    RtEventList* events = m_client != nullptr ? m_client->getRtEvents() : nullptr;
    if (events != nullptr) {
        events->insert(
            Core::RefPtr<RtEventList::Event>::adopt(new RtEventUserMessageBlock(kind, events->now() + seconds)));
    }
}

} // namespace Client
