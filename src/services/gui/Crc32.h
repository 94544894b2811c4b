#pragma once
// Keys of GUI objects. The path key of an element's clip path is the CRC-32 register over the
// text's bytes (reflected table, start 0xFFFFFFFF) without the final inversion, that is the
// complement of the standard CRC-32; the type ids of the GUI classes are the standard CRC-32
// of their short class names.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace NGFxGUI {

namespace detail {

constexpr std::uint32_t crcStep(std::uint32_t crc, unsigned char byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

constexpr std::uint32_t crcRegister(std::string_view text)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : text) {
        crc = crcStep(crc, static_cast<unsigned char>(c));
    }
    return crc;
}

} // namespace detail

// The standard CRC-32 (the zlib one) of a class name: the class's type id.
constexpr std::uint32_t typeIdOf(std::string_view name) { return ~detail::crcRegister(name); }

// The path key of a zero-terminated text; none counts as the empty text (0xFFFFFFFF).
std::uint32_t crc32(const char* text);
// The same over at most n characters (stopping earlier at the terminator); 0xFFFFFFFF for n <= 0.
std::uint32_t crc32n(const char* text, int n);

} // namespace NGFxGUI
