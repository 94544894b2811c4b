#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "services/integration/Matchmaking/ProcessRequests.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Client {

// What became of a lobby match request, on the client's message queue: the result kind and, for
// a search, the matches found.
class MessageMatchmaking : public Core::Message {
public:
    static constexpr Core::MessageId kId{9, 63};

    // Result kinds.
    static constexpr std::uint32_t kRegistered = 0;
    static constexpr std::uint32_t kRegisterFailed = 1;
    static constexpr std::uint32_t kDeregistered = 2;
    static constexpr std::uint32_t kDeregisterFailed = 3;
    static constexpr std::uint32_t kSearchDone = 4;
    static constexpr std::uint32_t kSearchFailed = 5;
    static constexpr std::uint32_t kUpdateFailed = 7;
    static constexpr std::uint32_t kParticipantFailed = 9;

    explicit MessageMatchmaking(std::uint32_t code, std::vector<Integration::FoundMatch> matches = {})
        : Core::Message(kId), m_code(code), m_matches(std::move(matches))
    {
    }

    std::uint32_t code() const { return m_code; }
    const std::vector<Integration::FoundMatch>& matches() const { return m_matches; }

    // Posts one to the queue, which keeps its own reference.
    static void post(Core::MessageQueue& queue, std::uint32_t code, std::vector<Integration::FoundMatch> matches = {})
    {
        const auto message = Core::RefPtr<MessageMatchmaking>::adopt(new MessageMatchmaking(code, std::move(matches)));
        queue.post(*message);
    }

private:
    std::uint32_t m_code;
    std::vector<Integration::FoundMatch> m_matches;
};

} // namespace Client
