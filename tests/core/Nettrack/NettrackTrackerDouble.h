#pragma once
// A small allocation tracker on loopback for the tests: it answers the discovery datagram on
// 127.0.0.1, accepts the feed on the same port over TCP and reads the records out of it.
#include "core/Nettrack/NettrackStreamReader.h"
#include "platform/os/Socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nettracktest {

class TrackerDouble {
public:
    // Listens on a free loopback port; answers discovery only while `answering` is set.
    explicit TrackerDouble(bool answering = true);
    TrackerDouble(const TrackerDouble&) = delete;
    TrackerDouble& operator=(const TrackerDouble&) = delete;
    ~TrackerDouble();

    std::uint16_t port() const { return m_port; }
    void setAnswering(bool answering) { m_answering.store(answering); }
    // Without reading, the feed is accepted and held until stop, its bytes left unread.
    void setReading(bool reading) { m_reading.store(reading); }

    // Stops both threads and waits for them.
    void stop();

    std::vector<ReadRecord> records() const;
    std::vector<std::vector<std::uint8_t>> discoveryDatagrams() const;
    std::vector<os::SocketAddress> discoverySenders() const;
    std::vector<std::uint8_t> hello() const;
    std::size_t frames() const;
    std::size_t emptyFrames() const;
    bool streamWasMalformed() const;
    std::size_t connections() const;
    std::size_t recordCount() const;
    std::size_t closedConnections() const;

private:
    void answerDiscovery();
    void readFeed();
    bool readFeedConnection(os::TcpSocket& connection);

    std::uint16_t m_port = 0;
    std::optional<os::UdpSocket> m_udp;
    std::optional<os::TcpListener> m_listener;
    std::atomic<bool> m_answering;
    std::atomic<bool> m_reading{true};
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<ReadRecord> m_records;
    std::vector<std::vector<std::uint8_t>> m_datagrams;
    std::vector<os::SocketAddress> m_senders;
    std::vector<std::uint8_t> m_hello;
    std::size_t m_frames = 0;
    std::size_t m_emptyFrames = 0;
    std::size_t m_connections = 0;
    std::size_t m_closedConnections = 0;
    bool m_malformed = false;

    std::thread m_discoveryThread;
    std::thread m_feedThread;
};

} // namespace nettracktest
