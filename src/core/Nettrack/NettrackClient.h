#pragma once
#include "core/Nettrack/NettrackLink.h"
#include "core/Nettrack/NettrackProtocol.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Core {

// The built-in network client: collects the records of every thread and sends them to the
// tracker in compressed batches. Sending never waits for the tracker: while it does not read,
// its records are dropped and counted. Discovery runs on the thread whose record fills the
// batch, outside the lock, at most once per discovery interval; meanwhile the other threads
// go on recording.
class NettrackClient {
public:
    static constexpr std::size_t kRecordCapacity = 835;
    // A record that makes the buffer hold more than this many flushes it.
    static constexpr std::size_t kFlushThreshold = 151;
    static constexpr std::size_t kInfoChars = 63;
    // Milliseconds from the end of one discovery that found no tracker to the next attempt.
    static constexpr std::uint32_t kDiscoveryIntervalMs = 2000;

    // Milliseconds of a steady clock; tests replace it.
    using Clock = std::uint32_t (*)();

    NettrackClient();
    NettrackClient(const NettrackClient&) = delete;
    NettrackClient& operator=(const NettrackClient&) = delete;
    ~NettrackClient();

    // Starts recording with an empty buffer and no records dropped over the link (replacing
    // any previous one); the first full batch looks for the tracker at once.
    void start(std::unique_ptr<NettrackLink> link);
    // Stops recording, drops the records not yet sent and lets the link go (a discovery under
    // way on another thread lets it go when it ends).
    void stop();
    bool isStarted() const { return m_started.load(std::memory_order_acquire); }

    // Ignored before start. While no tracker answers and the buffer is full, newer records are
    // dropped.
    void record(std::uint32_t address, std::uint32_t size, std::uint32_t context, const char* info);

    std::size_t pendingRecords() const;
    // Records lost since start: the buffer was full, or the tracker did not take their frame.
    std::uint64_t droppedRecords() const;

    // Returns the previous clock; null puts the process clock back.
    Clock replaceClock(Clock clock);

private:
    bool discoveryDue() const;
    // Unlocks around the link's connect.
    void discover(std::unique_lock<std::mutex>& guard);
    void flush();

    mutable std::mutex m_lock;
    std::atomic<bool> m_started{false};
    std::shared_ptr<NettrackLink> m_link; // shared with a discovery under way
    bool m_connected = false;
    bool m_discovering = false;
    bool m_discoveryTried = false;
    std::uint32_t m_lastDiscoveryMs = 0;
    Clock m_clock;
    std::unique_ptr<std::array<NettrackRecord, kRecordCapacity>> m_records;
    std::size_t m_count = 0;
    std::uint64_t m_dropped = 0;
    std::vector<std::uint8_t> m_packet;
};

} // namespace Core
