#pragma once
// What the server thread takes of the client's requests in a whole game: the first request type of
// each request message, read from the server's queue.
#include "core/Messaging/MessageQueue.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace AppTest {

class RequestWatch {
public:
    explicit RequestWatch(Core::MessageQueue& serverQueue)
        : m_connection(
              serverQueue.connect(Shared::ActionMessage::kClientRequestsId, this, &RequestWatch::onRequests))
    {
    }
    std::vector<std::uint8_t> firstTypes() const
    {
        std::lock_guard lock(m_mutex);
        return m_firstTypes;
    }
    bool saw(Shared::Cl2SvActionType type) const
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_firstTypes.begin(), m_firstTypes.end(), static_cast<std::uint8_t>(type)) !=
               m_firstTypes.end();
    }

private:
    void onRequests(const Core::Message& message)
    {
        const auto& requests = static_cast<const Shared::ActionMessage&>(message);
        std::lock_guard lock(m_mutex);
        if (!requests.payload().empty()) {
            m_firstTypes.push_back(requests.payload().front());
        }
    }

    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_firstTypes;
    Core::MessageQueue::ConnectionRef m_connection;
};

} // namespace AppTest
