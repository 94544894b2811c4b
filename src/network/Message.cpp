/*
 * Manages a message's byte buffer: creation, copying, and growth on append or reserve. m_size
 * counts the bytes in use, identifier included, and must not pass m_capacity; both growth paths
 * copy just those bytes into a new buffer before the old one goes.
 */
#include "network/Message.h"

#include <cstring>
#include <limits>

namespace Network {

// Buffers are not cleared: only the bytes up to the size are ever read.
Message::Message(std::uint8_t identifier, std::int32_t capacity)
    : m_capacity(capacity > 0 && capacity < std::numeric_limits<std::int32_t>::max() ? capacity + 1
                                                                                      : kDefaultCapacity + 1),
      m_data(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(m_capacity)))
{
    // The extra byte in the capacity is this identifier's: asking for 10 allocates 11. The largest
    // 32-bit value takes the default instead, as adding one would overflow.
    m_data[0] = identifier >= kLowestIdentifier ? identifier : kLowestIdentifier;
}

Message::Message(const Message& other)
    : Core::ReferencedObject(),
      m_capacity(other.m_capacity),
      m_data(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(other.m_capacity))),
      m_size(other.m_size),
      m_chunkSize(other.m_chunkSize),
      m_source(other.m_source),
      m_target(other.m_target),
      m_priority(other.m_priority),
      m_reliability(other.m_reliability)
{
    std::memcpy(m_data.get(), other.m_data.get(), static_cast<std::size_t>(other.m_size));
}

// With size 1 and 4 bytes, replaceId makes the size 4, not 5. The bytes must lie outside this
// message, whose buffer may be freed before they are copied.
bool Message::append(const void* bytes, std::int32_t length, bool replaceId)
{
    if (length < 0 || (length > 0 && bytes == nullptr)) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::int64_t added = length;
    if (replaceId) {
        --added;
    }
    const std::int64_t needed = static_cast<std::int64_t>(m_size) + added;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    if (needed > kLimit) {
        return false;
    }
    // Tested with the full length, so with replaceId it may grow one byte early. Capacity 11, size
    // 1 and length 20 give 42; past the 32-bit limit the exact need is used.
    if (m_capacity < static_cast<std::int64_t>(m_size) + length) {
        std::int64_t grown = static_cast<std::int64_t>(length) + 2 * static_cast<std::int64_t>(m_capacity);
        if (grown > kLimit) {
            grown = needed;
        }
        auto data = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(grown));
        std::memcpy(data.get(), m_data.get(), static_cast<std::size_t>(m_size));
        m_data = std::move(data);
        m_capacity = static_cast<std::int32_t>(grown);
    }
    if (replaceId) {
        m_data[0] = in[0];
        ++in;
    }
    std::memcpy(m_data.get() + m_size, in, static_cast<std::size_t>(added));
    m_size = static_cast<std::int32_t>(needed);
    return true;
}

// Allocates exactly the capacity asked for, without append's spare room; a negative request
// changes nothing and gives true.
bool Message::reserve(std::int64_t capacity)
{
    if (capacity > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    if (capacity <= m_capacity) {
        return true;
    }
    auto data = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(capacity));
    std::memcpy(data.get(), m_data.get(), static_cast<std::size_t>(m_size));
    m_data = std::move(data);
    m_capacity = static_cast<std::int32_t>(capacity);
    return true;
}

} // namespace Network
