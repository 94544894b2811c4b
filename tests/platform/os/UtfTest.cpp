/*
 * Checks the UTF-8 and UTF-16 conversions in both directions, with malformed input refused on one
 * side and replaced on the other.
 */
#include "platform/os/Utf.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf, ConvertsBothWays)
{
    const std::string utf8 = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9A\xA2";
    const auto wide = os::utf8ToUtf16(utf8);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(*wide, u"aä€\U0001F6A2");
    EXPECT_EQ(os::utf16ToUtf8(*wide), utf8);
    EXPECT_EQ(os::utf8ToUtf16("")->size(), 0u);
}

TEST(Utf, RejectsMalformedUtf8)
{
    // ED B0 80 would encode a surrogate and F4 90 80 80 a value above U+10FFFF.
    for (const char* bad : {"\x80", "\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xB0\x80", "\xF4\x90\x80\x80",
                            "\xF8\x88\x80\x80\x80", "ok\xE2\x82"}) {
        EXPECT_FALSE(os::utf8ToUtf16(bad).has_value()) << bad;
    }
}

TEST(Utf, UnpairedSurrogateBecomesReplacementCharacter)
{
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // The literal is split because the hex escape would otherwise swallow the b.
    EXPECT_EQ(os::utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
}

} // namespace
