/*
 * Buffers allocation records under one lock and sends them as framed packets once the buffer
 * passes its flush threshold. The thread whose record passes it either flushes over the connected
 * link or, when an attempt is due, runs discovery itself with the lock released. Start and stop
 * swap the link and reset the shared state, and a discovery that returns to find another link
 * leaves that state alone.
 */
#include "core/Nettrack/NettrackClient.h"

#include "platform/os/Clock.h"

#include <cstring>
#include <utility>

namespace Core {

NettrackClient::NettrackClient()
    : m_clock(&os::processClockMs), m_records(std::make_unique<std::array<NettrackRecord, kRecordCapacity>>())
{
    // Packets stay within this size and clearing keeps the capacity, so refilling m_packet does
    // not allocate again.
    m_packet.reserve(NettrackProtocol::kPacketBytes);
}

NettrackClient::~NettrackClient() = default;

void NettrackClient::start(std::unique_ptr<NettrackLink> link)
{
    std::shared_ptr<NettrackLink> previous; // let go after the lock is left
    const std::lock_guard guard(m_lock);
    previous = std::exchange(m_link, std::shared_ptr<NettrackLink>(std::move(link)));
    m_connected = false;
    m_discovering = false;
    m_discoveryTried = false;
    m_count = 0;
    m_dropped = 0;
    // A null link leaves the client stopped, so discover and flush can use m_link without a check.
    m_started.store(m_link != nullptr, std::memory_order_release);
}

void NettrackClient::stop()
{
    std::shared_ptr<NettrackLink> link; // closed after the lock is left
    const std::lock_guard guard(m_lock);
    m_started.store(false, std::memory_order_release);
    m_count = 0;
    m_connected = false;
    m_discovering = false;
    link = std::move(m_link);
}

void NettrackClient::record(std::uint32_t address, std::uint32_t size, std::uint32_t context, const char* info)
{
    if (!isStarted()) {
        return;
    }
    std::unique_lock guard(m_lock);
    // Checked again because stop may have run between the first test and taking the lock.
    if (!isStarted()) {
        return;
    }
    if (m_count < kRecordCapacity) {
        NettrackRecord& entry = (*m_records)[m_count++];
        entry.address = address;
        entry.size = size;
        entry.context = context;
        entry.info.fill('\0');
        if (info != nullptr) {
            // Copies at most 63 characters into the zeroed 64, so the last byte stays zero; a text
            // of 80 characters is cut.
            std::strncpy(entry.info.data(), info, kInfoChars);
        }
    } else {
        ++m_dropped;
    }
    // The 152nd record is the first to get past this. A record dropped from a full buffer gets
    // past it too, so discovery is still retried then.
    if (m_count <= kFlushThreshold) {
        return;
    }
    if (m_connected) {
        flush();
    } else if (!m_discovering && discoveryDue()) {
        discover(guard);
    }
}

std::size_t NettrackClient::pendingRecords() const
{
    const std::lock_guard guard(m_lock);
    return m_count;
}

std::uint64_t NettrackClient::droppedRecords() const
{
    const std::lock_guard guard(m_lock);
    return m_dropped;
}

NettrackClient::Clock NettrackClient::replaceClock(Clock clock)
{
    const std::lock_guard guard(m_lock);
    return std::exchange(m_clock, clock != nullptr ? clock : &os::processClockMs);
}

// A last attempt at 0xFFFFFF00 and a clock now at 0x00000700 differ by 0x800, or 2048 ms, so the
// next attempt is due.
bool NettrackClient::discoveryDue() const
{
    // Unsigned difference: right across the clock's wrap.
    return !m_discoveryTried || m_clock() - m_lastDiscoveryMs >= kDiscoveryIntervalMs;
}

void NettrackClient::discover(std::unique_lock<std::mutex>& guard)
{
    // This reference keeps the link alive through the unlocked connect, even if stop drops m_link.
    // It also means a new link cannot reuse the address, so comparing pointers afterwards is
    // enough.
    const std::shared_ptr<NettrackLink> link = m_link;
    m_discovering = true;
    guard.unlock();
    const bool connected = link->connect();
    guard.lock();
    if (link != m_link) {
        return; // stopped or started anew meanwhile
    }
    m_discovering = false;
    m_discoveryTried = true;
    m_lastDiscoveryMs = m_clock();
    m_connected = connected;
    if (m_connected && m_count > kFlushThreshold) {
        flush();
    }
}

void NettrackClient::flush()
{
    const std::span<const NettrackRecord> records(m_records->data(), m_count);
    std::size_t sent = 0;
    while (sent < records.size()) {
        std::size_t taken = NettrackProtocol::buildPacket(records.subspan(sent), m_packet);
        std::vector<std::uint8_t> frame = NettrackProtocol::framePacket(m_packet, os::processClockMs());
        // A packet that does not compress far enough is sent in smaller pieces, not lost.
        while (!NettrackProtocol::frameHasData(frame) && taken > 1) {
            // If 40 records do not fit, 20 are tried, then 10, down to 1; those left out begin the
            // next packet.
            taken = NettrackProtocol::buildPacket(records.subspan(sent, taken / 2), m_packet);
            frame = NettrackProtocol::framePacket(m_packet, os::processClockMs());
        }
        if (taken == 0) {
            break;
        }
        if (!m_link->send(frame)) {
            // A refused frame is not sent again; its records are counted and the loop moves on.
            m_dropped += taken;
        }
        sent += taken;
    }
    m_dropped += records.size() - sent;
    m_count = 0;
}

} // namespace Core
