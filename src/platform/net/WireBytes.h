/*
 * Splits unsigned integers into bytes and joins them again by shifts alone, so the wire form does
 * not depend on the host's byte order; each wider form is two narrower halves, the low half first.
 */
#pragma once
#include <cstddef>
#include <cstdint>

namespace net {

// Little-endian integers in wire forms: every peer writes and reads them byte by byte.
inline void writeU16Le(unsigned char* out, std::uint16_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
}

inline void writeU32Le(unsigned char* out, std::uint32_t v)
{
    writeU16Le(out, static_cast<std::uint16_t>(v));
    writeU16Le(out + 2, static_cast<std::uint16_t>(v >> 16));
}

inline void writeU64Le(unsigned char* out, std::uint64_t v)
{
    writeU32Le(out, static_cast<std::uint32_t>(v));
    writeU32Le(out + 4, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint16_t readU16Le(const unsigned char* in)
{
    // The bytes 0x34, 0x12 give 0x34 | 0x1200 = 0x1234.
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

inline std::uint32_t readU32Le(const unsigned char* in)
{
    // Widened before the shift, as a 16-bit half would be shifted as a signed int.
    return static_cast<std::uint32_t>(readU16Le(in)) | (static_cast<std::uint32_t>(readU16Le(in + 2)) << 16);
}

inline std::uint64_t readU64Le(const unsigned char* in)
{
    return static_cast<std::uint64_t>(readU32Le(in)) | (static_cast<std::uint64_t>(readU32Le(in + 4)) << 32);
}

} // namespace net
