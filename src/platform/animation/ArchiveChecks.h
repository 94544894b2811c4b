#pragma once
#include <cstdint>

namespace Serialization {
class BinaryInArchive;
} // namespace Serialization

namespace anim {

// Site code of the fatal reports on damaged skeleton and clip files and mismatched rigs.
inline constexpr std::uint32_t kKitErrorCode = 0x2108;

// Reads a u32 count of elements that take at least elementBytes each; a count the bytes left
// cannot hold is a fatal report (text in the function's name) and reads as 0.
std::uint32_t readCheckedCount(Serialization::BinaryInArchive& in, std::uint64_t elementBytes, const char* function,
                               const char* text);
// A fatal report of malformed content in the function's name.
void refuseMalformed(Serialization::BinaryInArchive& in, const char* function, const char* text);

} // namespace anim
