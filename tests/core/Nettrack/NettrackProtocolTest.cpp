/*
 * Checks the byte output of NettrackProtocol against hand-written bytes and sizes, from single
 * records up to compressed frames. The tests follow the path the data takes: a record becomes a
 * few big-endian bytes, buildPacket joins records between two tags, and framePacket compresses
 * that packet behind an 8-byte header. Two helpers, makeRecord and encode, supply the input and
 * the encoded bytes for the record and packet tests. No state is shared, so the tests can run in
 * any order.
 */
#include "core/Nettrack/NettrackProtocol.h"

#include <gtest/gtest.h>
#include <lzf.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Core::NettrackProtocol;
using Core::NettrackRecord;

// At most info.size() - 1 characters are copied, so longer text is cut and the last byte of info
// is never written here; it keeps what the record's own initialisation gave it.
NettrackRecord makeRecord(std::uint32_t address, std::uint32_t size, std::uint32_t context = 0, const char* info = "")
{
    NettrackRecord record;
    record.address = address;
    record.size = size;
    record.context = context;
    std::strncpy(record.info.data(), info, record.info.size() - 1);
    return record;
}

// Encodes into an empty buffer, so the returned length must equal the whole buffer size; each test
// that calls this checks the return value as well.
Bytes encode(const NettrackRecord& record)
{
    Bytes out;
    const std::size_t length = NettrackProtocol::encodeRecord(record, out);
    EXPECT_EQ(length, out.size());
    return out;
}

TEST(NettrackProtocol, RecordEncodingOfEachSizeClass)
{
    struct Case {
        std::uint32_t size;
        Bytes expected;
    };
    // The low three bits of the first byte are 5 for an allocation, and bits 3 and 4 give the
    // width of the size: 0x0D is one byte, 0x15 two, 0x1D four. The highest value of a width
    // already moves to the next one, so 255 takes two bytes (00 FF) and 65535 takes four. The rows
    // sit on both sides of these limits.
    const Case cases[] = {
        {253, {0x0D, 0x12, 0x34, 0x56, 0x78, 0xFD}},
        {254, {0x0D, 0x12, 0x34, 0x56, 0x78, 0xFE}},
        {255, {0x15, 0x12, 0x34, 0x56, 0x78, 0x00, 0xFF}},
        {256, {0x15, 0x12, 0x34, 0x56, 0x78, 0x01, 0x00}},
        {65534, {0x15, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE}},
        {65535, {0x1D, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0xFF, 0xFF}},
        {65536, {0x1D, 0x12, 0x34, 0x56, 0x78, 0x00, 0x01, 0x00, 0x00}},
        {0xFFFFFFFFu, {0x1D, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF}},
        {1, {0x0D, 0x12, 0x34, 0x56, 0x78, 0x01}},
        {0, {0x06, 0x12, 0x34, 0x56, 0x78}}, // a release
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode(makeRecord(0x12345678u, c.size)), c.expected) << "size " << c.size;
    }
}

TEST(NettrackProtocol, ContextAndInfoFollowTheSize)
{
    // The flag 0x20 announces a context and 0x40 an info text. Here 0x75 is 0x40 + 0x20 + 0x15:
    // size 300 in two bytes (01 2C), four bytes of context, then the text length 2 and its
    // characters without a terminator.
    EXPECT_EQ(encode(makeRecord(0xCAFEBABEu, 300, 0xFF800001u, "ab")),
              (Bytes{0x75, 0xCA, 0xFE, 0xBA, 0xBE, 0x01, 0x2C, 0xFF, 0x80, 0x00, 0x01, 0x02, 'a', 'b'}));
    EXPECT_EQ(encode(makeRecord(1, 0, 0xFF80000Bu)), (Bytes{0x26, 0, 0, 0, 1, 0xFF, 0x80, 0x00, 0x0B}));
    EXPECT_EQ(encode(makeRecord(1, 0, 0, "x")), (Bytes{0x46, 0, 0, 0, 1, 1, 'x'}));

    const std::string longest(63, 'n');
    const Bytes encoded = encode(makeRecord(2, 10, 0, longest.c_str()));
    ASSERT_EQ(encoded.size(), 1u + 4u + 1u + 1u + 63u);
    EXPECT_EQ(encoded[0], 0x4D);
    EXPECT_EQ(encoded[6], 63);
    EXPECT_EQ(std::string(encoded.begin() + 7, encoded.end()), longest);
}

TEST(NettrackProtocol, DiscoveryRequestIsLittleEndian)
{
    const std::array<std::uint8_t, 4> expected{0x00, 0x00, 0x0D, 0xF0};
    EXPECT_EQ(NettrackProtocol::discoveryRequest(), expected);
}

TEST(NettrackProtocol, HelloRecordLayout)
{
    // The first two bytes hold the length of the whole record, themselves included: 12 fixed bytes
    // plus the terminator of an empty name give 13, or 0x0D. A name of two characters gives 15, or
    // 0x0F.
    EXPECT_EQ(NettrackProtocol::helloRecord("", 0x5F5E1234u),
              (Bytes{0x00, 0x0D, 0x30, 0x50, 0x66, 0x00, 0x00, 0x00, 0x5F, 0x5E, 0x12, 0x34, 0x00}));
    EXPECT_EQ(NettrackProtocol::helloRecord("ab", 1),
              (Bytes{0x00, 0x0F, 0x30, 0x50, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 'a', 'b', 0x00}));
    // The cap of 16384 bytes counts the terminator, so 16383 characters of the name remain.
    const Bytes capped = NettrackProtocol::helloRecord(std::string(20000, 'c'), 1);
    EXPECT_EQ(capped.size(), 12u + 16384u);
    EXPECT_EQ(capped.back(), 0);
}

TEST(NettrackProtocol, PacketIsTaggedAndStopsOnceAtMost500BytesRemain)
{
    // Releases are 5 bytes: the packet takes records until its 2-byte tag and n * 5 bytes pass
    // 1000, that is 200 records (1002 bytes), and closes with the tag.
    std::vector<NettrackRecord> records;
    for (std::uint32_t i = 0; i < 300; ++i) {
        records.push_back(makeRecord(i, 0));
    }
    Bytes packet;
    EXPECT_EQ(NettrackProtocol::buildPacket(records, packet), 200u);
    ASSERT_EQ(packet.size(), 2u + 200u * 5u + 2u);
    EXPECT_EQ(packet[0], 0xD0);
    EXPECT_EQ(packet[1], 0x0F);
    EXPECT_EQ(packet[packet.size() - 2], 0xD0);
    EXPECT_EQ(packet[packet.size() - 1], 0x0F);
    EXPECT_EQ(Bytes(packet.begin() + 2, packet.begin() + 7), encode(records[0]));

    // The return value tells the caller how many records to skip before building the next packet.
    // The old contents of packet must be replaced, or the size below would be too large.
    EXPECT_EQ(NettrackProtocol::buildPacket(std::span(records).subspan(200), packet), 100u);
    EXPECT_EQ(packet.size(), 2u + 100u * 5u + 2u);

    // The largest records (77 bytes) still leave the packet within its 1500 bytes.
    const std::string info(63, 'i');
    // Each record takes 1 + 4 + 4 + 4 + 1 + 63 = 77 bytes. After 12 records the packet holds 926
    // bytes and takes one more; at 1003 it is past 1000 and closes.
    std::vector<NettrackRecord> large(40, makeRecord(7, 70000, 9, info.c_str()));
    EXPECT_EQ(NettrackProtocol::buildPacket(large, packet), 13u);
    EXPECT_EQ(packet.size(), 2u + 13u * 77u + 2u);
    EXPECT_LE(packet.size(), NettrackProtocol::kPacketBytes);
}

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

TEST(NettrackProtocol, FrameCarriesTheCompressedPacketAndTheClock)
{
    std::vector<NettrackRecord> records;
    for (std::uint32_t i = 0; i < 200; ++i) {
        // Each record encodes to 16 bytes, so the packet takes the first 63 of the 200: 62 records
        // give 994 bytes, 63 give 1010, and the closing tag makes 1012.
        records.push_back(makeRecord(0x10000000u + i * 16u, 24, 3, "label"));
    }
    Bytes packet;
    NettrackProtocol::buildPacket(records, packet);

    const Bytes frame = NettrackProtocol::framePacket(packet, 0x01020304u);
    ASSERT_TRUE(NettrackProtocol::frameHasData(frame));
    const std::uint32_t length = bigEndian32(frame, 0);
    EXPECT_EQ(frame.size(), 8u + length);
    EXPECT_LE(length, 1024u);
    EXPECT_EQ(bigEndian32(frame, 4), 0x01020304u);

    Bytes unpacked(NettrackProtocol::kPacketBytes);
    // lzf_decompress returns 0 on failure, which would leave unpacked empty and fail the
    // comparison.
    const unsigned int unpackedLength =
        lzf_decompress(frame.data() + 8, length, unpacked.data(), static_cast<unsigned int>(unpacked.size()));
    unpacked.resize(unpackedLength);
    EXPECT_EQ(unpacked, packet);
}

TEST(NettrackProtocol, PacketThatDoesNotCompressGivesAnEmptyFrame)
{
    // The fixed seed gives the same noise on each run. Random bytes have no repeats worth
    // encoding, so compression gains nothing and the frame is just its header: length 0, then the
    // clock.
    std::mt19937 random(5);
    Bytes noise(1400);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    const Bytes frame = NettrackProtocol::framePacket(noise, 77);
    EXPECT_FALSE(NettrackProtocol::frameHasData(frame));
    EXPECT_EQ(frame, (Bytes{0, 0, 0, 0, 0, 0, 0, 77}));
}

} // namespace
