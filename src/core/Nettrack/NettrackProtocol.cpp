/*
 * Turns records into the bytes the tracker reads. Each record becomes an item of variable length,
 * items are gathered between two tags into a packet, and the packet is LZF-compressed behind a
 * header with its length and a clock value. Nothing here keeps state between calls; the caller
 * owns the vectors that are filled or returned.
 */
#include "core/Nettrack/NettrackProtocol.h"

#include <algorithm>
#include <cstring>
#include <lzf.h>

namespace Core {

namespace {

// Writes the lowest bytes of the value, highest first: 0x1234 in 2 bytes uses shifts 8 and 0 and
// gives 12 34.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Sizes 254, 255 and 65535 give classes 1, 2 and 3, which encodeRecord writes in one, two and four
// bytes.
int sizeClass(std::uint32_t size)
{
    if (size < 0xFFu) {
        return 1;
    }
    if (size < 0xFFFFu) {
        return 2;
    }
    return 3;
}

} // namespace

std::array<std::uint8_t, 4> NettrackProtocol::discoveryRequest()
{
    // Shifting fixes the byte order whatever the host's own order is.
    return {static_cast<std::uint8_t>(kDiscoveryRequest), static_cast<std::uint8_t>(kDiscoveryRequest >> 8),
            static_cast<std::uint8_t>(kDiscoveryRequest >> 16), static_cast<std::uint8_t>(kDiscoveryRequest >> 24)};
}

std::size_t NettrackProtocol::encodeRecord(const NettrackRecord& record, std::vector<std::uint8_t>& out)
{
    const std::size_t start = out.size();
    const std::size_t infoLength =
        std::min(kMaxInfoLength, static_cast<std::size_t>(std::find(record.info.begin(), record.info.end(), '\0') -
                                                          record.info.begin()));
    const bool isAllocation = record.size != 0;
    const int widthClass = isAllocation ? sizeClass(record.size) : 0;

    // The flags tell the reader which fields follow. An allocation of 300 bytes has class 2, so
    // 0x05 | 0x10 gives 0x15, and a context makes it 0x35; that record takes 1 + 4 + 2 + 4 = 11
    // bytes.
    std::uint8_t flags = isAllocation ? static_cast<std::uint8_t>(kFlagAllocation | (widthClass << kSizeClassShift))
                                      : kFlagRelease;
    if (record.context != 0) {
        flags |= kFlagContext;
    }
    if (infoLength != 0) {
        flags |= kFlagInfo;
    }

    out.push_back(flags);
    putBigEndian(out, record.address, 4);
    if (isAllocation) {
        static constexpr int kWidthOfClass[] = {0, 1, 2, 4};
        putBigEndian(out, record.size, kWidthOfClass[widthClass]);
    }
    if (record.context != 0) {
        putBigEndian(out, record.context, 4);
    }
    if (infoLength != 0) {
        out.push_back(static_cast<std::uint8_t>(infoLength));
        out.insert(out.end(), record.info.begin(), record.info.begin() + static_cast<std::ptrdiff_t>(infoLength));
    }
    return out.size() - start;
}

std::vector<std::uint8_t> NettrackProtocol::helloRecord(std::string_view clientName, std::uint32_t calendarSeconds)
{
    const std::string_view name = clientName.substr(0, std::min(clientName.size(), kMaxClientNameBytes - 1));
    std::vector<std::uint8_t> hello;
    hello.reserve(kHelloFixedBytes + name.size());
    // The length counts itself: 2 bytes here, 6 constant bytes, 4 of time and the final zero make
    // 13, so the name "abc" gives 16. The longest name gives 16396, which still fits two bytes.
    putBigEndian(hello, static_cast<std::uint32_t>(kHelloFixedBytes + name.size()), 2);
    hello.insert(hello.end(), {0x30, 0x50, 0x66, 0x00, 0x00, 0x00});
    putBigEndian(hello, calendarSeconds, 4);
    hello.insert(hello.end(), name.begin(), name.end());
    hello.push_back(0);
    return hello;
}

std::size_t NettrackProtocol::buildPacket(std::span<const NettrackRecord> records, std::vector<std::uint8_t>& packet)
{
    static constexpr std::size_t kTagBytes = 2;
    packet.clear();
    putBigEndian(packet, kPacketTag, kTagBytes);
    std::size_t taken = 0;
    std::vector<std::uint8_t> item;
    // Stops once the packet holds 1000 bytes or more. The longest record takes 78 bytes, so a
    // packet ends at 1079 at most, and the first record is sure to fit.
    while (taken < records.size() && kPacketBytes - packet.size() > kPacketReserveBytes) {
        item.clear();
        encodeRecord(records[taken], item);
        if (packet.size() + item.size() + kTagBytes > kPacketBytes) {
            break; // left for the next packet
        }
        packet.insert(packet.end(), item.begin(), item.end());
        ++taken;
    }
    putBigEndian(packet, kPacketTag, kTagBytes);
    return taken;
}

std::vector<std::uint8_t> NettrackProtocol::framePacket(std::span<const std::uint8_t> packet, std::uint32_t clockMs)
{
    std::vector<std::uint8_t> frame(kFrameHeaderBytes + kMaxCompressedBytes);
    const unsigned int compressed =
        lzf_compress(packet.data(), static_cast<unsigned int>(packet.size()), frame.data() + kFrameHeaderBytes,
                     static_cast<unsigned int>(kMaxCompressedBytes));
    // lzf_compress returns 0 when the result does not fit the output space; the frame then shrinks
    // to its header, which frameHasData reports as no data.
    frame.resize(kFrameHeaderBytes + compressed);
    for (int i = 0; i < 4; ++i) {
        // Bytes 0 to 3 take the length and 4 to 7 the clock, highest byte first: a length of
        // 0x0123 becomes 00 00 01 23.
        frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(compressed >> (24 - 8 * i));
        frame[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(clockMs >> (24 - 8 * i));
    }
    return frame;
}

} // namespace Core
