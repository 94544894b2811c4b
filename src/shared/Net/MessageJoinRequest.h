#pragma once
#include "core/Messaging/Message.h"
#include "shared/DbAction/Net/ClientInfo.h"

#include <cstdint>

namespace Shared {

// A player asks to join the hosted game: his entry, for the host's player to answer.
class MessageJoinRequest : public Core::Message {
public:
    static constexpr std::uint32_t kId = 523;

    explicit MessageJoinRequest(const ClientInfo& info) : Message(kId), m_info(info) {}

    const ClientInfo& info() const { return m_info; }

private:
    ClientInfo m_info;
};

} // namespace Shared
