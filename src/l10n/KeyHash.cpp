/*
 * Turns a text id into its 32-bit table key, byte by byte, with multiplier 113 and a different
 * modulus for each function; "ab" gives 97 * 113 + 98 = 11059 in both. Null and empty ids give 0.
 */
#include "l10n/KeyHash.h"

namespace NL10nIntern {

namespace {

constexpr std::uint32_t kHashAModulus = 0xFFFFFFFBu;
constexpr std::int32_t kHashBModulus = 999999991;

// Byte 0xE9 counts as -23 whether plain char is signed or not.
std::uint32_t signedByte(char c)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
}

} // namespace

std::uint32_t hashA(const char* id)
{
    std::uint32_t h = 0;
    if (id == nullptr) {
        return h;
    }
    for (const char* p = id; *p != '\0'; ++p) {
        h = (h * 113u + signedByte(*p)) % kHashAModulus;
    }
    return h;
}

std::uint32_t hashB(const char* id)
{
    std::int32_t h = 0;
    if (id == nullptr) {
        return 0;
    }
    for (const char* p = id; *p != '\0'; ++p) {
        // Multiplied unsigned, because signed overflow is undefined.
        const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) * 113u + signedByte(*p));
        h = t % kHashBModulus; // truncating: the remainder keeps the sign of t
    }
    return static_cast<std::uint32_t>(h);
}

} // namespace NL10nIntern
