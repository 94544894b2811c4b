#pragma once
#include <cstdint>
#include <span>

namespace Core {

// The way to the allocation tracker: finding it, and the stream of bytes to it.
class NettrackLink {
public:
    virtual ~NettrackLink() = default;
    // Looks for the tracker and connects to it; false when none was found. May take a while:
    // the client calls it outside its lock, never at the same time as send.
    virtual bool connect() = 0;
    // Hands one whole frame over without waiting, after a successful connect. False when the
    // frame was not taken (the tracker has not read what came before, or the connection
    // failed); the frame is then left out, never cut.
    virtual bool send(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace Core
