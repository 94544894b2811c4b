#pragma once
#include "platform/net/RakNetGUID.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace net {

// The datagrams a peer sends outside every connection, on the socket of its connections: the
// LAN search (ping and pong) and out-of-band bytes. Each starts with a 7-byte mark no connection
// datagram starts with, then the kind:
//   ping:        mark, 1, time of the sender (8 bytes), only-when-accepting flag (1 byte)
//   pong:        mark, 2, the ping's time (8 bytes), GUID of the answering peer (8 bytes)
//   out-of-band: mark, 3, at most kMaxPayload bytes
// Integers are little-endian.
struct RawDatagram {
    enum Kind : std::uint8_t { kNone = 0, kPing = 1, kPong = 2, kOutOfBand = 3 };

    static constexpr std::size_t kMarkSize = 7;
    static constexpr std::size_t kMaxPayload = 1024;

    Kind kind = kNone;
    std::uint64_t time = 0;
    bool onlyWhenAccepting = false;
    RakNetGUID guid;
    const unsigned char* payload = nullptr; // out-of-band: points into the read bytes
    std::size_t payloadLength = 0;

    // Whether the bytes start with the mark (the peer takes such a datagram, sound or not).
    static bool isMarked(const unsigned char* data, std::size_t length);
    // The datagram, or kind kNone when it is not a complete, exact form.
    static RawDatagram read(const unsigned char* data, std::size_t length);

    static std::vector<unsigned char> ping(std::uint64_t time, bool onlyWhenAccepting);
    static std::vector<unsigned char> pong(std::uint64_t time, RakNetGUID guid);
    static std::vector<unsigned char> outOfBand(const unsigned char* data, std::size_t length);
};

} // namespace net
