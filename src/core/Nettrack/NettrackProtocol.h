#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Core {

// One allocation or release as the tracker receives it.
struct NettrackRecord {
    std::uint32_t address = 0; // low 32 bits of the block's address
    std::uint32_t size = 0;    // 0 for a release
    std::uint32_t context = 0;
    std::array<char, 64> info{}; // zero-terminated; empty when the thread had no info text
};

// What goes over the wire to the allocation tracker. Every multi-byte value is big-endian,
// except the discovery datagram.
class NettrackProtocol {
public:
    static constexpr std::uint32_t kDiscoveryRequest = 0xF00D0000u; // sent little-endian: 00 00 0D F0
    static constexpr std::uint16_t kDiscoveryPort = 32008;
    static constexpr std::size_t kDiscoveryAnswerBytes = 4;

    static constexpr std::uint16_t kPacketTag = 0xD00F;
    static constexpr std::size_t kPacketBytes = 1500;
    // A packet takes records while more than this many of its bytes are free.
    static constexpr std::size_t kPacketReserveBytes = 500;
    static constexpr std::size_t kMaxCompressedBytes = 1024;
    static constexpr std::size_t kFrameHeaderBytes = 8;

    static constexpr std::uint8_t kFlagAllocation = 0x05;
    static constexpr std::uint8_t kFlagRelease = 0x06;
    static constexpr std::uint8_t kFlagContext = 0x20;
    static constexpr std::uint8_t kFlagInfo = 0x40;
    static constexpr int kSizeClassShift = 3;
    static constexpr std::size_t kMaxInfoLength = 100;

    static constexpr std::size_t kHelloFixedBytes = 13; // the hello record with an empty client name
    static constexpr std::size_t kMaxClientNameBytes = 16384; // with its terminating zero

    static std::array<std::uint8_t, 4> discoveryRequest();

    // Appends the record's encoding to out and returns its length.
    static std::size_t encodeRecord(const NettrackRecord& record, std::vector<std::uint8_t>& out);

    // The record sent raw once a connection stands; a longer client name is cut.
    static std::vector<std::uint8_t> helloRecord(std::string_view clientName, std::uint32_t calendarSeconds);

    // Replaces packet by one packet built from the front of records and returns how many
    // records it holds (at least one when records is not empty).
    static std::size_t buildPacket(std::span<const NettrackRecord> records, std::vector<std::uint8_t>& packet);

    // {compressed length, clock in ms} and the compressed packet; a packet that does not
    // compress into kMaxCompressedBytes gives a frame of length 0 without data.
    static std::vector<std::uint8_t> framePacket(std::span<const std::uint8_t> packet, std::uint32_t clockMs);
    static bool frameHasData(std::span<const std::uint8_t> frame) { return frame.size() > kFrameHeaderBytes; }
};

} // namespace Core
