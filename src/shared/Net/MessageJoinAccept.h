#pragma once
#include "core/Messaging/Message.h"
#include "shared/DbAction/Net/ClientInfo.h"

#include <cstdint>

namespace Shared {

// The answer to a join request: on the host, the player's answer for the requesting client; on
// a joining client, the host's answer to its own request.
class MessageJoinAccept : public Core::Message {
public:
    static constexpr std::uint32_t kId = 1035;

    MessageJoinAccept(const ClientInfo& info, bool accepted) : Message(kId), m_info(info), m_accepted(accepted) {}

    const ClientInfo& info() const { return m_info; }
    bool accepted() const { return m_accepted; }

private:
    ClientInfo m_info;
    bool m_accepted;
};

} // namespace Shared
