/*
 * Plays the tracker's side of the connection on two threads that share one port number. One thread
 * logs discovery datagrams and answers them; the other accepts feed connections one at a time,
 * strips the hello record and passes the rest through takeFrames and readPacket. Results collect
 * in members guarded by m_lock, which the accessors copy out, so a test can look while the threads
 * run. Both threads wake at least every kPollMs to check m_stopping, except when a feed is held
 * unread; there m_changed wakes the thread.
 */
#include "core/Nettrack/NettrackTrackerDouble.h"

#include <array>
#include <stdexcept>

namespace nettracktest {

namespace {
constexpr std::uint32_t kPollMs = 20;
constexpr std::size_t kHelloLengthBytes = 2;
}

TrackerDouble::TrackerDouble(bool answering)
    : m_answering(answering)
{
    // The feed is accepted on the port the discovery answer comes from: find a port free for both.
    for (int attempt = 0; attempt < 50 && !m_udp; ++attempt) {
        // Port 0 lets the system choose a TCP port. The UDP socket must then bind to that same
        // address; if another program holds it, the next attempt starts with a new port.
        std::optional<os::TcpListener> listener = os::TcpListener::listen({os::kLoopbackIpv4, 0});
        if (!listener) {
            continue;
        }
        const std::optional<os::SocketAddress> address = listener->localAddress();
        std::optional<os::UdpSocket> udp = os::UdpSocket::open();
        if (address && udp && udp->bind(*address) && udp->setReceiveTimeoutMs(kPollMs)) {
            m_port = address->port;
            m_listener = std::move(listener);
            m_udp = std::move(udp);
        }
    }
    if (!m_udp) {
        throw std::runtime_error("no free loopback port for the tracker double");
    }
    // The threads start last because they use the sockets at once. If the constructor throws
    // above, no thread exists that would need joining.
    m_discoveryThread = std::thread([this] { answerDiscovery(); });
    m_feedThread = std::thread([this] { readFeed(); });
}

TrackerDouble::~TrackerDouble() { stop(); }

// Can be called again, as the destructor does after an explicit stop: joined threads are no longer
// joinable and are skipped.
void TrackerDouble::stop()
{
    {
        // The flag is set under the lock so that readFeed cannot check it, find it false and miss
        // the notification before it starts to wait.
        const std::lock_guard guard(m_lock);
        m_stopping.store(true);
    }
    m_changed.notify_all();
    if (m_discoveryThread.joinable()) {
        m_discoveryThread.join();
    }
    if (m_feedThread.joinable()) {
        m_feedThread.join();
    }
}

void TrackerDouble::answerDiscovery()
{
    std::array<std::uint8_t, 256> buffer{};
    while (!m_stopping.load()) {
        const std::optional<os::UdpSocket::Datagram> datagram = m_udp->receiveFrom(buffer);
        // Without a datagram, usually after the receive timeout, the loop goes back to check
        // m_stopping.
        if (!datagram) {
            continue;
        }
        {
            // The request is logged before m_answering is checked, so a test can see discovery
            // attempts that got no answer.
            const std::lock_guard guard(m_lock);
            m_datagrams.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(datagram->size));
            m_senders.push_back(datagram->from);
        }
        if (m_answering.load()) {
            const std::array<std::uint8_t, 4> answer{0x0D, 0xF0, 0x00, 0x00};
            m_udp->sendTo(answer, datagram->from);
        }
    }
}

void TrackerDouble::readFeed()
{
    while (!m_stopping.load()) {
        std::optional<os::TcpSocket> connection = m_listener->accept(kPollMs);
        if (!connection) {
            continue;
        }
        {
            const std::lock_guard guard(m_lock);
            ++m_connections;
        }
        // Looked at once per connection, so setReading(false) must come before the client
        // connects. The connection stays open during the wait and closes when the loop is left; it
        // is not added to m_closedConnections.
        if (!m_reading.load()) {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] { return m_stopping.load(); });
            break;
        }
        connection->setReceiveTimeoutMs(kPollMs);
        // Runs without the lock held, because it takes the non-recursive m_lock itself.
        const bool wellFormed = readFeedConnection(*connection);
        const std::lock_guard guard(m_lock);
        // One bad connection marks the whole run; later good ones do not clear it.
        m_malformed = m_malformed || !wellFormed;
        ++m_closedConnections;
        m_changed.notify_all();
    }
}

// Returns false for bytes that cannot be decoded or a feed that ends in mid-record or mid-frame.
// Being stopped from outside counts as well formed.
bool TrackerDouble::readFeedConnection(os::TcpSocket& connection)
{
    std::vector<std::uint8_t> stream;
    bool helloRead = false;
    std::array<std::uint8_t, 4096> buffer{};
    while (!m_stopping.load()) {
        const os::TcpSocket::Received received = connection.receive(buffer);
        if (received.status == os::TcpSocket::Received::Status::Closed) {
            // Bytes left over at this point are an unfinished hello or a cut frame.
            return stream.empty();
        }
        if (received.status == os::TcpSocket::Received::Status::TimedOut) {
            continue;
        }
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received.size));

        if (!helloRead) {
            if (stream.size() < kHelloLengthBytes) {
                continue;
            }
            // The length covers its own two bytes: 00 0D means 13 bytes in all. Until they have
            // arrived, the bytes stay in stream; anything beyond them is already frame data.
            const std::size_t helloLength = (std::size_t{stream[0]} << 8) | stream[1];
            if (stream.size() < helloLength) {
                continue;
            }
            const std::lock_guard guard(m_lock);
            m_hello.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(helloLength));
            stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(helloLength));
            helloRead = true;
        }
        const std::optional<std::vector<ReadFrame>> frames = takeFrames(stream);
        if (!frames) {
            return false;
        }
        const std::lock_guard guard(m_lock);
        for (const ReadFrame& frame : *frames) {
            ++m_frames;
            if (frame.packet.empty()) {
                ++m_emptyFrames;
                continue;
            }
            const std::optional<std::vector<ReadRecord>> records = readPacket(frame.packet);
            if (!records) {
                return false;
            }
            m_records.insert(m_records.end(), records->begin(), records->end());
        }
        m_changed.notify_all();
    }
    return true;
}

std::size_t TrackerDouble::recordCount() const
{
    const std::lock_guard guard(m_lock);
    return m_records.size();
}

// Rises only after the records of that connection have been stored, so once a test sees the new
// count, records() includes them.
std::size_t TrackerDouble::closedConnections() const
{
    const std::lock_guard guard(m_lock);
    return m_closedConnections;
}

std::vector<ReadRecord> TrackerDouble::records() const
{
    const std::lock_guard guard(m_lock);
    return m_records;
}

std::vector<std::vector<std::uint8_t>> TrackerDouble::discoveryDatagrams() const
{
    const std::lock_guard guard(m_lock);
    return m_datagrams;
}

std::vector<os::SocketAddress> TrackerDouble::discoverySenders() const
{
    const std::lock_guard guard(m_lock);
    return m_senders;
}

std::vector<std::uint8_t> TrackerDouble::hello() const
{
    const std::lock_guard guard(m_lock);
    return m_hello;
}

std::size_t TrackerDouble::frames() const
{
    const std::lock_guard guard(m_lock);
    return m_frames;
}

std::size_t TrackerDouble::emptyFrames() const
{
    const std::lock_guard guard(m_lock);
    return m_emptyFrames;
}

bool TrackerDouble::streamWasMalformed() const
{
    const std::lock_guard guard(m_lock);
    return m_malformed;
}

std::size_t TrackerDouble::connections() const
{
    const std::lock_guard guard(m_lock);
    return m_connections;
}

} // namespace nettracktest
