#pragma once
#include "core/ReferencedObject.h"
#include "network/PeerAddress.h"

#include <cstdint>
#include <memory>

namespace Network {

// One payload exchanged with peers: its bytes, the first of them the message identifier, the
// source and target peers and how it is to be sent. Reference counted.
class Message : public Core::ReferencedObject {
public:
    // Identifiers below kLowestIdentifier are never stored: they become kLowestIdentifier.
    static constexpr std::uint8_t kLowestIdentifier = 126;
    static constexpr std::uint8_t kGuidRequest = 127;   // one byte
    static constexpr std::uint8_t kGuidAnswer = 128;    // then the requester's GUID, 64-bit little-endian
    static constexpr std::uint8_t kSplitFragment = 129;
    static constexpr std::uint8_t kSplitAck = 130;
    static constexpr std::uint8_t kSplitProgress = 132; // then chunk index and last index, 16-bit each
    static constexpr std::uint8_t kFirstApplication = 133;

    static constexpr std::int32_t kDefaultCapacity = 1024;
    static constexpr std::int32_t kDefaultPriority = 2;    // medium
    static constexpr std::int32_t kDefaultReliability = 0; // unreliable

    // Room for capacity bytes after the identifier (the default when 0 or less).
    Message(std::uint8_t identifier, std::int32_t capacity);
    // Every field, and a buffer of the source's capacity holding its used bytes.
    Message(const Message& other);
    Message& operator=(const Message&) = delete;

    // Appends the bytes; with replaceId the first of them overwrites the identifier. A full
    // buffer is replaced by one of length + 2 x capacity bytes. False, changing nothing, when
    // the length is negative or the message would pass 2 GiB.
    bool append(const void* bytes, std::int32_t length, bool replaceId);
    // Room for capacity bytes in all, the identifier's included, keeping the bytes used; a buffer
    // that large already stays. False, changing nothing, past 2 GiB.
    bool reserve(std::int64_t capacity);

    std::uint8_t identifier() const { return m_data[0]; }
    const std::uint8_t* data() const { return m_data.get(); }
    std::int32_t size() const { return m_size; }
    std::int32_t capacity() const { return m_capacity; }
    // 0: sent whole; otherwise through the splitter in chunks of this many bytes.
    std::uint32_t chunkSize() const { return m_chunkSize; }
    void setChunkSize(std::uint32_t chunkSize) { m_chunkSize = chunkSize; }
    const PeerAddress& source() const { return m_source; }
    PeerAddress& source() { return m_source; }
    const PeerAddress& target() const { return m_target; }
    PeerAddress& target() { return m_target; }
    // The peer's packet priority and reliability (net::PacketPriority, net::PacketReliability).
    std::int32_t priority() const { return m_priority; }
    void setPriority(std::int32_t priority) { m_priority = priority; }
    std::int32_t reliability() const { return m_reliability; }
    void setReliability(std::int32_t reliability) { m_reliability = reliability; }

private:
    std::int32_t m_capacity;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::int32_t m_size = 1;
    std::uint32_t m_chunkSize = 0;
    PeerAddress m_source;
    PeerAddress m_target;
    std::int32_t m_priority = kDefaultPriority;
    std::int32_t m_reliability = kDefaultReliability;
};

} // namespace Network
