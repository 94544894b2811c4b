#pragma once
#include <cstdint>

namespace Network {

// The peer of a payload: who sent a received message, or who is to receive a sent one.
struct PeerAddress {
    std::uint64_t guid = 0;        // 0: none (as a target: every connected peer)
    std::int16_t systemIndex = -1; // always -1
    char address[16] = {};         // dotted IPv4 text, zero-terminated
    std::uint16_t port = 0;

    // Copies at most 15 characters of the text and the terminating zero.
    void setAddress(const char* text);
    void clear();
};

} // namespace Network
