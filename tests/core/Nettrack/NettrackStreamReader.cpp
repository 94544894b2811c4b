/*
 * Decodes the tracker's byte stream in two stages. takeFrames cuts whole frames from the front of
 * a growing buffer and decompresses them; readPacket then turns one unpacked packet into records
 * through a bounds-checked Cursor. Bad data gives no value, while an incomplete frame is left in
 * the buffer for the next call.
 */
#include "core/Nettrack/NettrackStreamReader.h"

#include <lzf.h>

namespace nettracktest {

namespace {

// Reads big-endian numbers from a span it does not own. take and peek16 do not check bounds, so
// callers must ask has first; that also keeps m_at within the size, and the subtraction in has
// from wrapping.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool has(std::size_t n) const { return m_bytes.size() - m_at >= n; }
    std::uint32_t take(std::size_t n)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            value = (value << 8) | m_bytes[m_at++];
        }
        return value;
    }
    std::uint32_t peek16() const { return (std::uint32_t{m_bytes[m_at]} << 8) | m_bytes[m_at + 1]; }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

std::uint32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

} // namespace

std::optional<std::vector<ReadRecord>> readPacket(std::span<const std::uint8_t> packet)
{
    constexpr std::uint32_t kTag = 0xD00F;
    Cursor cursor(packet);
    if (!cursor.has(2) || cursor.take(2) != kTag) {
        return std::nullopt;
    }
    std::vector<ReadRecord> records;
    // A record cannot be mistaken for the closing tag: the low five bits of 0xD0 are 0x10, which
    // fits neither an allocation nor a release. An empty packet, tag followed by tag, gives an
    // empty list.
    while (cursor.has(2) && cursor.peek16() != kTag) {
        ReadRecord record;
        const std::uint32_t flags = cursor.take(1);
        const bool allocation = (flags & 0x07u) == 0x05u;
        // For a release the two size class bits must be zero too, hence the wider mask.
        if (!allocation && (flags & 0x1Fu) != 0x06u) {
            return std::nullopt;
        }
        if (!cursor.has(4)) {
            return std::nullopt;
        }
        record.address = cursor.take(4);
        if (allocation) {
            const std::uint32_t sizeClass = (flags >> 3) & 3u;
            // Class 0 is not valid for an allocation; its width of 0 is rejected below.
            const std::size_t width = sizeClass == 1 ? 1 : sizeClass == 2 ? 2 : sizeClass == 3 ? 4 : 0;
            if (width == 0 || !cursor.has(width)) {
                return std::nullopt;
            }
            record.size = cursor.take(width);
        }
        if ((flags & 0x20u) != 0) {
            if (!cursor.has(4)) {
                return std::nullopt;
            }
            record.context = cursor.take(4);
        }
        if ((flags & 0x40u) != 0) {
            if (!cursor.has(1)) {
                return std::nullopt;
            }
            const std::size_t length = cursor.take(1);
            if (!cursor.has(length)) {
                return std::nullopt;
            }
            for (std::size_t i = 0; i < length; ++i) {
                record.info.push_back(static_cast<char>(cursor.take(1)));
            }
        }
        records.push_back(std::move(record));
    }
    // Also catches a packet that ends without its tag or has bytes after it.
    if (!cursor.has(2) || cursor.take(2) != kTag || !cursor.atEnd()) {
        return std::nullopt;
    }
    return records;
}

std::optional<std::vector<ReadFrame>> takeFrames(std::vector<std::uint8_t>& stream)
{
    std::vector<ReadFrame> frames;
    std::size_t at = 0;
    while (stream.size() - at >= 8) {
        const std::uint32_t length = bigEndian32(stream, at);
        // Subtracting from what is left avoids adding to a length read from the stream. With 12
        // bytes left and a length of 20, only 4 data bytes are there, so the frame waits for more
        // input.
        if (stream.size() - at - 8 < length) {
            break;
        }
        ReadFrame frame;
        frame.clockMs = bigEndian32(stream, at + 4);
        if (length != 0) {
            frame.packet.resize(1500);
            const unsigned int unpacked = lzf_decompress(stream.data() + at + 8, length, frame.packet.data(),
                                                         static_cast<unsigned int>(frame.packet.size()));
            // The result is 0 for corrupt data or for a packet over 1500 bytes. The stream is then
            // left as it was, and frames already read in this call are dropped.
            if (unpacked == 0) {
                return std::nullopt;
            }
            frame.packet.resize(unpacked);
        }
        frames.push_back(std::move(frame));
        at += 8 + length;
    }
    stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

} // namespace nettracktest
