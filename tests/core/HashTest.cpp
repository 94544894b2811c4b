#include "core/Hash.h"

#include <gtest/gtest.h>

namespace {

TEST(HashString, KnownValues)
{
    EXPECT_EQ(Core::hashString(0, ""), 0u);
    EXPECT_EQ(Core::hashString(1234, ""), 1234u); // the empty text returns the seed
    EXPECT_EQ(Core::hashString(0, "abc"), 1249766u);
    EXPECT_EQ(Core::hashString(0, "\xE4"), 67231u); // counts as -28
}

TEST(HashString, ResultStaysBelowTheModulus)
{
    const char* text = "/ui/locale/dede/global.res and a long tail of more text to wrap around";
    EXPECT_LT(Core::hashString(0, text), Core::kNameHashModulus);
    EXPECT_LT(Core::hashString(0xFFFFFFFFu, "x"), Core::kNameHashModulus);
}

TEST(HashString, PathsHashIncrementally)
{
    // Hashing the whole text equals hashing its pieces with the running hash as seed.
    const std::uint32_t whole = Core::hashString(0, "/ini/sound.ini");
    const std::uint32_t parts = Core::hashString(Core::hashString(Core::hashString(0, "/ini"), "/"), "sound.ini");
    EXPECT_EQ(whole, parts);
}

} // namespace
