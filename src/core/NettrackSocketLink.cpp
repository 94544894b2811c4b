/*
 * Locates the tracker with UDP datagrams and then streams to it over TCP. connect() runs the whole
 * sequence: discovery, TCP connection, hello; the connection is kept only when all three succeed.
 * send() uses the kept connection and does nothing before there is one.
 */
#include "core/NettrackSocketLink.h"

#include "platform/os/Clock.h"

#include <array>
#include <chrono>

namespace Core {

NettrackSocketLink::NettrackSocketLink(const NettrackSettings& settings)
{
    // An address that does not parse leaves no target, and every connect() then fails before a
    // socket is opened.
    if (const std::optional<std::uint32_t> address = os::parseIpv4(settings.discoveryAddress)) {
        m_discoveryTarget = os::SocketAddress{*address, settings.discoveryPort};
    }
}

std::optional<os::SocketAddress> NettrackSocketLink::discover() const
{
    if (!m_discoveryTarget) {
        return std::nullopt;
    }
    std::optional<os::UdpSocket> udp = os::UdpSocket::open();
    if (!udp) {
        return std::nullopt;
    }
    // The system refuses datagrams to a broadcast address unless the socket allows them.
    udp->allowBroadcast();
    udp->setReceiveTimeoutMs(kAnswerWaitMs);

    const std::array<std::uint8_t, 4> request = NettrackProtocol::discoveryRequest();
    // Datagrams can get lost, so the request goes out three times, which takes about 30 ms with
    // the pauses.
    for (int i = 0; i < kDiscoverySends; ++i) {
        udp->sendTo(request, *m_discoveryTarget);
        os::sleepMs(kDiscoveryPauseMs);
    }
    std::array<std::uint8_t, 64> answer{};
    // Six waits of 10 ms bound the silence to about 60 ms. The caller is held up that long, and
    // NettrackClient calls this inside its lock.
    for (int attempt = 0; attempt < kAnswerAttempts; ++attempt) {
        const std::optional<os::UdpSocket::Datagram> datagram = udp->receiveFrom(answer);
        // A datagram of another size is passed over but uses up one attempt.
        if (datagram && datagram->size == NettrackProtocol::kDiscoveryAnswerBytes) {
            return datagram->from;
        }
    }
    return std::nullopt;
}

bool NettrackSocketLink::connect()
{
    const std::optional<os::SocketAddress> tracker = discover();
    if (!tracker) {
        return false;
    }
    std::optional<os::TcpSocket> connection = os::TcpSocket::connect(*tracker);
    if (!connection) {
        return false;
    }
    connection->setSendBufferSize(kSendBufferBytes);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    // Without a complete hello the tracker cannot read the stream: try again at the next batch.
    if (!connection->sendAll(NettrackProtocol::helloRecord(m_clientName, seconds))) {
        return false;
    }
    // isConnected() tests only this member, so storing it earlier would let frames go out ahead of
    // the hello.
    m_connection = std::move(connection);
    return true;
}

void NettrackSocketLink::send(std::span<const std::uint8_t> bytes)
{
    if (m_connection) {
        m_connection->sendAll(bytes);
    }
}

} // namespace Core
