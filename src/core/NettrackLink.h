#pragma once
#include <cstdint>
#include <span>

namespace Core {

// The way to the allocation tracker: finding it, and the stream of bytes to it.
class NettrackLink {
public:
    virtual ~NettrackLink() = default;
    virtual bool isConnected() const = 0;
    // Looks for the tracker and connects to it; false when none was found.
    virtual bool connect() = 0;
    // Failed sends are not detected; what they carried is lost.
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace Core
