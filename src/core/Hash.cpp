/*
 * Computes the name hash one byte at a time; hashing "ab" equals hashing "b" with the hash of "a"
 * as the seed.
 */
#include "core/Hash.h"

namespace Core {

std::uint32_t hashString(std::uint32_t seed, const char* text)
{
    std::uint32_t h = seed;
    if (text == nullptr) {
        return h;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        // Bytes count as signed: 0xE4 adds -28.
        const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
        // From seed 0, "ab" gives 97, then 97 * 113 + 98 = 11059.
        h = h * 113u + c;
        h %= kNameHashModulus;
    }
    return h;
}

} // namespace Core
