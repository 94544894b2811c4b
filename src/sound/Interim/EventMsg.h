#pragma once
// Stand-in for the sound system's event notice until it exists: a message about one sound event
// by its handle. Its id carries the sub-type in the second byte.

#include "core/Messaging/Message.h"

#include <cstdint>

namespace Sound {

class EventMsg : public Core::Message {
public:
    static constexpr std::uint32_t kIdBase = 0x04;
    // The event has finished (what the sound library's end-of-event callback also tells).
    static constexpr std::uint32_t kEnded = 2;

    static constexpr std::uint32_t idOf(std::uint32_t subType) { return (subType << 8) | kIdBase; }

    EventMsg(std::uint32_t subType, std::uint32_t handle)
        : Message(idOf(subType)), m_subType(subType), m_handle(handle)
    {
    }

    std::uint32_t subType() const { return m_subType; }
    std::uint32_t handle() const { return m_handle; }

private:
    std::uint32_t m_subType;
    std::uint32_t m_handle;
};

} // namespace Sound
