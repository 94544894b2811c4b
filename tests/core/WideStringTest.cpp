/*
 * Checks the UTF-16 string class and its printf-like formatter. The size of a string counts its
 * terminator, so the empty text has size 1, while view() leaves the terminator out. Texts enter as
 * UTF-16 units, UTF-8 or a format; bad UTF-8 and null input give the empty text, not a partial
 * one.
 */
#include "core/WideFormat.h"
#include "core/WideString.h"

#include <gtest/gtest.h>

namespace {

using Core::WideString;

TEST(WideString, DefaultIsTheEmptyTextOfSizeOne)
{
    WideString s;
    EXPECT_EQ(s.size(), 1);
    EXPECT_EQ(s.data()[0], u'\0');
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.findChar(0, u'\0'), -1);
}

TEST(WideString, AssignCharsWithOrWithoutTerminatorGivesTheSameString)
{
    const char16_t text[] = u"Lübeck";
    WideString with;
    WideString without;
    // Seven units are the six letters and the literal's own zero; that zero is not doubled, so
    // both strings end at size 7.
    with.assignChars(text, 7);
    without.assignChars(text, 6);
    EXPECT_EQ(with.size(), 7);
    EXPECT_EQ(without.size(), 7);
    EXPECT_EQ(with, without);
    EXPECT_EQ(with.view(), u"Lübeck");

    WideString none;
    none.assignChars(nullptr, 5);
    EXPECT_EQ(none.size(), 1);
}

TEST(WideString, AppendCharsAppendsAtTheSize)
{
    WideString s;
    s.assignChars(u"ab", 2);
    s.units().pop_back(); // the caller keeps the terminator right
    // With the old terminator removed, a and b plus c, d and a new zero make 5; otherwise a zero
    // would stay in mid-text.
    s.appendChars(u"cd", 3);
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(s.view(), u"abcd");
}

TEST(WideString, AssignUtf8)
{
    WideString s;
    // The literal is split because the letter e would be read as another hex digit of the escape.
    s.assignUtf8("Stra\xC3\x9F" "e \xF0\x9F\x9A\xA2");
    EXPECT_EQ(s.view(), u"Straße \U0001F6A2");
    // Seven units up to the space, a surrogate pair and the terminator make 10.
    EXPECT_EQ(s.size(), 10);

    struct Case {
        const char* input;
    };
    for (const char* bad : {static_cast<const char*>(nullptr), "", "\xC3", "ab\xFF", "\xC0\xAF", "\xED\xA0\x80"}) {
        // Earlier content shows that a failed conversion clears the string.
        s.assignUtf8("something");
        s.assignUtf8(bad);
        EXPECT_EQ(s.size(), 1) << (bad ? bad : "null");
    }
}

TEST(WideString, ToUtf8RoundTrip)
{
    WideString s(u"Visby – Ærø \U0001F6A2");
    EXPECT_EQ(s.toUtf8Buffer(), "Visby \xE2\x80\x93 \xC3\x86r\xC3\xB8 \xF0\x9F\x9A\xA2");
    std::string out = "old";
    WideString().toUtf8(out);
    EXPECT_EQ(out, "");
}

TEST(WideString, FindChar)
{
    WideString s(u"a,b,c");
    EXPECT_EQ(s.findChar(0, u','), 1);
    EXPECT_EQ(s.findChar(2, u','), 3);
    EXPECT_EQ(s.findChar(4, u','), -1);
    EXPECT_EQ(s.findChar(0, u'\0'), -1); // never the terminator
}

TEST(WideString, FormatTakesWideAndNarrowTexts)
{
    WideString s;
    s.format(u"%s has %d ships, %S, %c%C, %5.2f|%-4s|%04X|%lld|%%", u"Visby", 3, "narrow", u'ü', 'x', 3.14159, u"ab",
             0xBEEFu, 1234567890123ll);
    EXPECT_EQ(s.view(), u"Visby has 3 ships, narrow, üx,  3.14|ab  |BEEF|1234567890123|%");
    EXPECT_EQ(s.size(), static_cast<int>(s.view().size()) + 1);

    // The star takes its width, 4, from the arguments ahead of the 7.
    s.format(u"%ls/%hs/%.3s/%*d/%I64u", u"w", "n", u"abcdef", 4, 7, 18446744073709551615ull);
    EXPECT_EQ(s.view(), u"w/n/abc/   7/18446744073709551615");

    s.format(u"%s %S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr));
    EXPECT_EQ(s.view(), u"(null) (null)");
}

TEST(WideString, FormatKeepsUnknownConversionsAndTrailingPercent)
{
    EXPECT_EQ(Core::wideFormat(u"50%"), u"50%");
    EXPECT_EQ(Core::wideFormat(u"%y!"), u"%y!");
}

} // namespace
