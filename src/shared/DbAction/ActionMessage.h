#pragma once
#include "core/Messaging/Message.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Shared {

// One action stream between the client and the server, as a message on the other side's queue:
// the client's requests for the server (kind 0, id 11) or one batch of the server's actions for
// a client (kind 1, id 267). The payload is the stream alone, without any framing of its own.
class ActionMessage : public Core::Message {
public:
    enum class Kind : std::uint32_t { ClientRequests = 0, ServerActions = 1 };

    // 11 + 256 × kind.
    static constexpr std::uint32_t kClientRequestsId = 11;
    static constexpr std::uint32_t kServerActionsId = 267;

    explicit ActionMessage(Kind kind, std::vector<std::uint8_t> payload = {})
        : Message(kClientRequestsId + 256 * static_cast<std::uint32_t>(kind)), m_payload(std::move(payload))
    {
    }

    std::vector<std::uint8_t>& payload() { return m_payload; }
    const std::vector<std::uint8_t>& payload() const { return m_payload; }

private:
    std::vector<std::uint8_t> m_payload;
};

} // namespace Shared
