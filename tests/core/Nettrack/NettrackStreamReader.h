#pragma once
// Reads what the allocation tracker receives, written from the wire layout alone, so that the
// tests check the encoder against an independent reader.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nettracktest {

struct ReadRecord {
    std::uint32_t address = 0;
    std::uint32_t size = 0; // 0 for a release
    std::uint32_t context = 0;
    std::string info;

    friend bool operator==(const ReadRecord&, const ReadRecord&) = default;
};

// The records of one packet (tag, records, tag); no value when the packet is malformed.
std::optional<std::vector<ReadRecord>> readPacket(std::span<const std::uint8_t> packet);

struct ReadFrame {
    std::uint32_t clockMs = 0;
    std::vector<std::uint8_t> packet; // empty for a frame of length 0
};

// Takes whole frames from the front of stream; what remains is an incomplete frame. No value
// when a frame does not decompress.
std::optional<std::vector<ReadFrame>> takeFrames(std::vector<std::uint8_t>& stream);

} // namespace nettracktest
