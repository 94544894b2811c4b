/*
 * Finds the tracker with UDP datagrams and streams frames to the answering address over TCP,
 * keeping what the system does not take at once. Connect runs the discovery, opens the connection
 * and queues the hello; send accepts a frame only when nothing earlier is left. Both go through
 * m_waiting, the bytes still to be sent.
 */
#include "core/Nettrack/NettrackSocketLink.h"

#include "platform/os/Clock.h"

#include <array>
#include <chrono>

namespace Core {

NettrackSocketLink::NettrackSocketLink(const NettrackSettings& settings)
{
    // An address that does not parse leaves the target unset, and every connect then fails without
    // opening a socket.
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
    udp->allowBroadcast();
    udp->setReceiveTimeoutMs(kAnswerWaitMs);

    const std::array<std::uint8_t, 4> request = NettrackProtocol::discoveryRequest();
    for (int i = 0; i < kDiscoverySends; ++i) {
        // Sent several times because UDP may lose a datagram.
        udp->sendTo(request, *m_discoveryTarget);
        os::sleepMs(kDiscoveryPauseMs);
    }
    std::array<std::uint8_t, 64> answer{};
    for (int attempt = 0; attempt < kAnswerAttempts; ++attempt) {
        const std::optional<os::UdpSocket::Datagram> datagram = udp->receiveFrom(answer);
        // An empty result or a datagram of another size uses up one attempt.
        if (datagram && datagram->size == NettrackProtocol::kDiscoveryAnswerBytes) {
            // The sender's address and port are also where the TCP connection goes.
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
    m_connection = os::TcpSocket::connect(*tracker, kConnectWaitMs);
    if (!m_connection) {
        return false;
    }
    m_connection->setSendBufferSize(kSendBufferBytes);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    // What the system does not take of the hello at once goes out before the first frame.
    m_waiting = NettrackProtocol::helloRecord(m_clientName, seconds);
    return sendWaiting();
}

bool NettrackSocketLink::send(std::span<const std::uint8_t> bytes)
{
    // The connection is tested first because sendWaiting uses it. Any older bytes still left
    // refuse the new frame whole, so frames stay complete and in order.
    if (!m_connection || !sendWaiting() || !m_waiting.empty()) {
        return false;
    }
    m_waiting.assign(bytes.begin(), bytes.end());
    return sendWaiting();
}

bool NettrackSocketLink::sendWaiting()
{
    std::size_t done = 0;
    while (done < m_waiting.size()) {
        const os::TcpSocket::Sent sent = m_connection->sendSome(std::span(m_waiting).subspan(done));
        if (sent.status == os::TcpSocket::Sent::Status::Closed) {
            m_connection.reset();
            // The rest of a broken stream must not lead the next connection.
            m_waiting.clear();
            return false;
        }
        if (sent.status == os::TcpSocket::Sent::Status::WouldBlock) {
            break;
        }
        done += sent.size;
    }
    // If 200 bytes of a 600-byte frame were taken, 400 stay for the next call, and the result is
    // still true because the frame was accepted.
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
}

} // namespace Core
