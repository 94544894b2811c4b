#pragma once
#include "network/NetMessage.h"

#include <cstdint>

namespace Network {

// An event about one peer, named by its GUID.
class GuidMessage : public NetMessage {
public:
    GuidMessage(std::uint8_t code, std::uint64_t guid) : NetMessage(code), m_guid(guid) {}

    std::uint64_t guid() const { return m_guid; }

private:
    std::uint64_t m_guid;
};

} // namespace Network
