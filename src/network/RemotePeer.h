#pragma once
#include <cstdint>

namespace Network {

// A host found by the LAN search or by a lobby match search.
struct RemotePeer {
    std::uint64_t guid = 0;
    std::int16_t systemIndex = -1;
    char address[16] = {}; // dotted IPv4 text, zero-terminated
    std::uint16_t port = 0;
    std::int64_t ping = 0; // milliseconds
    std::uint32_t matchValue0 = 0; // lobby searches only: the match's two 32-bit values
    std::uint32_t matchValue1 = 0;

    // The same host: GUID, address and port (a second answer differs only in its ping).
    bool isSameHost(const RemotePeer& other) const;
};

} // namespace Network
