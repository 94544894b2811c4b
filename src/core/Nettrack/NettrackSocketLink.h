#pragma once
#include "core/Nettrack/NettrackLink.h"
#include "core/Nettrack/NettrackSettings.h"
#include "platform/os/Socket.h"

#include <optional>
#include <string>
#include <vector>

namespace Core {

// Finds the tracker by a datagram to the discovery address and feeds it over TCP from the
// address and port its answer came from. Sends never wait: bytes the system does not take at
// once wait here, and a frame finds room only once they are gone.
class NettrackSocketLink final : public NettrackLink {
public:
    static constexpr int kDiscoverySends = 3;
    static constexpr std::uint32_t kDiscoveryPauseMs = 10;
    static constexpr int kAnswerAttempts = 6;
    static constexpr std::uint32_t kAnswerWaitMs = 10;
    // A tracker that answers the discovery but not the connection is given up after this.
    static constexpr std::uint32_t kConnectWaitMs = 2000;
    static constexpr int kSendBufferBytes = 65536;

    explicit NettrackSocketLink(const NettrackSettings& settings);

    bool connect() override;
    bool send(std::span<const std::uint8_t> bytes) override;

private:
    std::optional<os::SocketAddress> discover() const;
    // Hands the system what it takes of the waiting bytes; false when the connection failed
    // (it is closed then).
    bool sendWaiting();

    std::optional<os::SocketAddress> m_discoveryTarget;
    std::string m_clientName; // empty in this system
    std::optional<os::TcpSocket> m_connection;
    std::vector<std::uint8_t> m_waiting; // the rest of the hello or of the last frame
};

} // namespace Core
