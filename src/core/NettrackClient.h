#pragma once
#include "core/NettrackLink.h"
#include "core/NettrackProtocol.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Core {

// The built-in network client: collects the records of every thread and sends them to the
// tracker in compressed batches. Discovery and sending run on the thread whose record fills the
// batch, inside the lock.
class NettrackClient {
public:
    static constexpr std::size_t kRecordCapacity = 835;
    // A record that makes the buffer hold more than this many flushes it.
    static constexpr std::size_t kFlushThreshold = 151;
    static constexpr std::size_t kInfoChars = 63;

    NettrackClient();
    NettrackClient(const NettrackClient&) = delete;
    NettrackClient& operator=(const NettrackClient&) = delete;
    ~NettrackClient();

    // Starts recording with an empty buffer over the link (replacing any previous one).
    void start(std::unique_ptr<NettrackLink> link);
    // Stops recording, drops the records not yet sent and lets the link go.
    void stop();
    bool isStarted() const { return m_started.load(std::memory_order_acquire); }

    // Ignored before start. While no tracker answers and the buffer is full, newer records are
    // dropped.
    void record(std::uint32_t address, std::uint32_t size, std::uint32_t context, const char* info);

    std::size_t pendingRecords() const;

private:
    void flush();

    mutable std::mutex m_lock;
    std::atomic<bool> m_started{false};
    std::unique_ptr<NettrackLink> m_link;
    std::unique_ptr<std::array<NettrackRecord, kRecordCapacity>> m_records;
    std::size_t m_count = 0;
    std::vector<std::uint8_t> m_packet;
};

} // namespace Core
