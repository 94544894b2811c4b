/*
 * Runs the CRC register over a text one byte at a time with a 256-entry table built at compile
 * time, and returns it without the final inversion.
 */
#include "services/gui/Crc32.h"

#include <array>

namespace NGFxGUI {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

} // namespace

std::uint32_t crc32(const char* text)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    if (text == nullptr) {
        return crc;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        crc = kTable[(crc ^ static_cast<unsigned char>(*p)) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

std::uint32_t crc32n(const char* text, int n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    if (text == nullptr) {
        return crc;
    }
    // The count is tested before the character, so text[n] is not read and a text of n characters
    // needs no terminator.
    for (int i = 0; i < n && text[i] != '\0'; ++i) {
        crc = kTable[(crc ^ static_cast<unsigned char>(text[i])) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

} // namespace NGFxGUI
