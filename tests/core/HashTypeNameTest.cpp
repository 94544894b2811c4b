/*
 * Pins the type-name hash to known values, with 0 for empty, null or negative-length input, and
 * checks that input bytes of differing position and value affect it.
 */
#include "core/HashTypeName.h"

#include <gtest/gtest.h>

namespace {

TEST(HashTypeName, KnownValues)
{
    EXPECT_EQ(Serialization::hashTypeName("", 0), 0u);
    EXPECT_EQ(Serialization::hashTypeName(nullptr, 5), 0u);
    EXPECT_EQ(Serialization::hashTypeName("abc", -1), 0u);
    EXPECT_EQ(Serialization::hashTypeName("abc", 3), 0xD2BE198Au);
}

TEST(HashTypeName, EveryTailLengthAndHighBytesAreUsed)
{
    // Tails of 1, 2 and 3 bytes and sign-extended high bytes all change the hash.
    const unsigned char bytes[] = {'W', 'o', 'r', 'l', 'd', 0xE4, 0x80};
    // Starting from 0 also demands that the one-byte prefix does not hash to 0.
    std::uint32_t previous = 0;
    for (int n = 1; n <= 7; ++n) {
        const std::uint32_t h = Serialization::hashTypeName(bytes, n);
        EXPECT_NE(h, previous) << n;
        previous = h;
    }
    // These bytes differ only in the top bit, which must not be lost.
    const unsigned char a[] = {0x7F};
    const unsigned char b[] = {0xFF};
    EXPECT_NE(Serialization::hashTypeName(a, 1), Serialization::hashTypeName(b, 1));
}

} // namespace
