#pragma once
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageId.h"
#include "core/WideString.h"
#include "network/RemotePeer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Client {

// The outcome of a lobby request about matches: its code, and for a search the hosted games
// found.
class MessageMatchmaking : public Core::Message {
public:
    // Category 9, code 63.
    static constexpr std::uint32_t kId = Core::MessageId(9, 63, 0);

    // One hosted game the lobby knows.
    struct Entry {
        std::uint64_t matchId = 0;
        Network::RemotePeer host;
        double value = 0.0;
        Core::WideString gameName;
        Core::WideString text;
        // The match data the host registered (at most 1024 bytes): its colour index (255: none),
        // a 32-bit game value and a flag.
        std::vector<std::uint8_t> data;
        std::vector<Core::WideString> participants;
    };

    explicit MessageMatchmaking(std::int32_t code, std::vector<Entry> entries = {})
        : Message(kId), m_code(code), m_entries(std::move(entries))
    {
    }

    std::int32_t code() const { return m_code; }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::int32_t m_code;
    std::vector<Entry> m_entries;
};

} // namespace Client
