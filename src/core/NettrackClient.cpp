/*
 * Collects allocation records from several threads in one fixed buffer and ships them as
 * compressed frames over a link. One mutex guards buffer, count, packet and link. The record that
 * takes the count past the threshold runs the flush on its own thread, with the lock held. A flush
 * that cannot connect leaves the buffer as it is, so the next record tries again.
 */
#include "core/NettrackClient.h"

#include "platform/os/Clock.h"

#include <cstring>

namespace Core {

NettrackClient::NettrackClient()
    : m_records(std::make_unique<std::array<NettrackRecord, kRecordCapacity>>())
{
    m_packet.reserve(NettrackProtocol::kPacketBytes);
}

NettrackClient::~NettrackClient() = default;

void NettrackClient::start(std::unique_ptr<NettrackLink> link)
{
    const std::lock_guard guard(m_lock);
    m_link = std::move(link);
    m_count = 0;
    // A null link leaves the client stopped, so flush() can count on a link whenever recording is
    // on.
    m_started.store(m_link != nullptr, std::memory_order_release);
}

void NettrackClient::stop()
{
    std::unique_ptr<NettrackLink> link; // closed after the lock is left
    {
        const std::lock_guard guard(m_lock);
        m_started.store(false, std::memory_order_release);
        m_count = 0;
        link = std::move(m_link);
    }
}

void NettrackClient::record(std::uint32_t address, std::uint32_t size, std::uint32_t context, const char* info)
{
    if (!isStarted()) {
        return;
    }
    const std::lock_guard guard(m_lock);
    // stop() may have run between the first check and the lock; flush() would then use a null
    // link.
    if (!isStarted()) {
        return;
    }
    if (m_count < kRecordCapacity) {
        NettrackRecord& entry = (*m_records)[m_count++];
        entry.address = address;
        entry.size = size;
        entry.context = context;
        // Slots are reused after each flush, so the text of an earlier record has to be cleared.
        entry.info.fill('\0');
        if (info != nullptr) {
            std::strncpy(entry.info.data(), info, kInfoChars);
        }
    }
    // The 152nd record flushes. The test also runs when the buffer is full, so a dropped record
    // still retries the connection.
    if (m_count > kFlushThreshold) {
        flush();
    }
}

std::size_t NettrackClient::pendingRecords() const
{
    const std::lock_guard guard(m_lock);
    return m_count;
}

void NettrackClient::flush()
{
    if (!m_link->isConnected() && !m_link->connect()) {
        return;
    }
    const std::span<const NettrackRecord> records(m_records->data(), m_count);
    std::size_t sent = 0;
    while (sent < records.size()) {
        std::size_t taken = NettrackProtocol::buildPacket(records.subspan(sent), m_packet);
        std::vector<std::uint8_t> frame = NettrackProtocol::framePacket(m_packet, os::processClockMs());
        // A packet that does not compress far enough is sent in smaller pieces, not lost.
        while (!NettrackProtocol::frameHasData(frame) && taken > 1) {
            // If 40 records gave a frame without data, the next tries offer at most 20, 10, 5, 2
            // and 1. The rest stays for the next round, because sent grows by taken alone.
            taken = NettrackProtocol::buildPacket(records.subspan(sent, taken / 2), m_packet);
            frame = NettrackProtocol::framePacket(m_packet, os::processClockMs());
        }
        // Without progress the outer loop would not end.
        if (taken == 0) {
            break;
        }
        m_link->send(frame);
        sent += taken;
    }
    m_count = 0;
}

} // namespace Core
