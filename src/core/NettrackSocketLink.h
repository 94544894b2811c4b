#pragma once
#include "core/NettrackLink.h"
#include "core/NettrackSettings.h"
#include "platform/os/Socket.h"

#include <optional>
#include <string>

namespace Core {

// Finds the tracker by a datagram to the discovery address and feeds it over TCP from the
// address and port its answer came from.
class NettrackSocketLink final : public NettrackLink {
public:
    static constexpr int kDiscoverySends = 3;
    static constexpr std::uint32_t kDiscoveryPauseMs = 10;
    static constexpr int kAnswerAttempts = 6;
    static constexpr std::uint32_t kAnswerWaitMs = 10;
    static constexpr int kSendBufferBytes = 65536;

    explicit NettrackSocketLink(const NettrackSettings& settings);

    bool isConnected() const override { return m_connection.has_value(); }
    bool connect() override;
    void send(std::span<const std::uint8_t> bytes) override;

private:
    std::optional<os::SocketAddress> discover() const;

    std::optional<os::SocketAddress> m_discoveryTarget;
    std::string m_clientName; // empty in this system
    std::optional<os::TcpSocket> m_connection;
};

} // namespace Core
