/*
 * Expected bytes are built by chained calls: each appender adds to one vector and returns the
 * builder, and the wider integers are split down to single bytes. The host's byte order therefore
 * plays no part in the result. A free function turns such a vector into readable hex.
 */
#pragma once
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace TestSupport {

// Builds expected archive bytes: little-endian values appended in order.
class Bytes {
public:
    Bytes& u8(std::uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
    // The low half goes first: 0x31000001 is appended as 01 00, then 00 31.
    Bytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
    // Keeps the float's exact bit pattern, so 1.0f (0x3F800000) is appended as 00 00 80 3F.
    Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    Bytes& raw(std::initializer_list<std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    Bytes& text(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& append(const std::vector<std::uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Refers to the builder's own storage, so the result must not outlive the builder.
    const std::vector<std::uint8_t>& get() const { return m_bytes; }
    operator const std::vector<std::uint8_t>&() const { return m_bytes; } // NOLINT: reads like the vector
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// "01 00 00 31" for failure messages.
inline std::string hex(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            out += ' ';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

} // namespace TestSupport
