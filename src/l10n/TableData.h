#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace NL10nIntern {

// Little-endian u32 at p.
inline std::uint32_t readU32Le(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The bytes of a table after its header (entries, then texts), held as UTF-16 units so that
// texts are handed out in place. One zero unit follows the last byte, so a reader that expects
// a terminated text stops inside the table.
class TableData {
public:
    TableData() = default;

    // Zero-filled data of that many bytes; none when it cannot be allocated.
    static std::optional<TableData> allocate(std::size_t bytes);

    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(m_units.data()); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(m_units.data()); }
    std::size_t size() const { return m_bytes; }
    std::uint32_t u32At(std::size_t offset) const { return readU32Le(bytes() + offset); }
    // The text at an even byte offset no further than size().
    const char16_t* textAt(std::size_t offset) const { return m_units.data() + offset / 2; }

private:
    std::vector<char16_t> m_units;
    std::size_t m_bytes = 0;
};

} // namespace NL10nIntern
