#pragma once
#include "platform/net/RakNetGUID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

// The first message of a connection, on the peers' control channel: the connecting side asks
// with its GUID and the password, the accepting side answers with its GUID. Form (integers
// little-endian): kind (1 request, 2 answer), protocol version, GUID (8 bytes), password
// length (1 byte, 0 in an answer), password bytes.
struct Hello {
    enum Kind : std::uint8_t { kRequest = 1, kAnswer = 2 };
    enum class Check { ok, malformed, otherVersion };

    static constexpr std::uint8_t kProtocolVersion = 1;
    static constexpr std::size_t kHeaderSize = 11;
    static constexpr std::size_t kMaxPassword = 255;

    Kind kind = kRequest;
    RakNetGUID guid;
    std::string password;

    std::vector<unsigned char> write() const;
    // Reads one hello; anything but an exact, complete form of this version is refused.
    static Check read(const unsigned char* data, std::size_t length, Hello& out);
};

} // namespace net
