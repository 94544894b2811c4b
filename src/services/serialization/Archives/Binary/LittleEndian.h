#pragma once
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Serialization {

// Scalars as the archives store them: their own width, least significant byte first. Enums go
// through their underlying type at the call site, so no stored byte becomes an invalid enum.
template <class T>
concept ArchiveScalar = std::is_arithmetic_v<T>;

template <ArchiveScalar T>
[[gnu::always_inline]] inline void encodeLittleEndian(T value, unsigned char (&out)[sizeof(T)])
{
    std::memcpy(out, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
            const unsigned char t = out[i];
            out[i] = out[sizeof(T) - 1 - i];
            out[sizeof(T) - 1 - i] = t;
        }
    }
}

template <ArchiveScalar T>
[[gnu::always_inline]] inline T decodeLittleEndian(const unsigned char (&in)[sizeof(T)])
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, in, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
            const unsigned char t = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = t;
        }
    }
    if constexpr (std::is_same_v<T, bool>) {
        return bytes[0] != 0; // any non-zero byte is true; never an invalid bool
    } else {
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
}

// The same from bytes in place (at least sizeof(T) of them).
template <ArchiveScalar T>
[[gnu::always_inline]] inline T decodeLittleEndianAt(const unsigned char* in)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, in, sizeof(T));
    return decodeLittleEndian<T>(bytes);
}

} // namespace Serialization
