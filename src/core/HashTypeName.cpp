/*
 * Hashes a byte string from its length as the start value, four bytes at a time, then the one to
 * three bytes left over. A last round of shifts spreads the final bytes through the whole word.
 */
#include "core/HashTypeName.h"

namespace Serialization {

namespace {
std::uint32_t get16(const unsigned char* p)
{
    // Built from single bytes, so the data needs no alignment and the machine's byte order does
    // not matter.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t signExtended(unsigned char c)
{
    // Bytes from 0x80 upward turn negative: 0xE4 becomes 0xFFFFFFE4.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
}
} // namespace

std::uint32_t hashTypeName(const void* data, int length)
{
    if (data == nullptr || length <= 0) {
        return 0;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t hash = static_cast<std::uint32_t>(length);
    // A length of 7 gives one group of four and a remainder of 3.
    const int rem = length & 3;
    for (int groups = length >> 2; groups > 0; --groups) {
        hash += get16(p);
        // The hash must already include the group's first two bytes here.
        const std::uint32_t tmp = (get16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }
    switch (rem) {
    case 3:
        hash += get16(p);
        hash ^= hash << 16;
        hash ^= signExtended(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += get16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += signExtended(p[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

} // namespace Serialization
