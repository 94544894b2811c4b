/*
 * Checks the text helpers that fill numbered placeholders, replace substrings and build or copy
 * wide strings. A placeholder is "%1" or carries a picture, as in "%{#,###}1", where "#" takes a
 * digit, "$" a decimal and other characters are literals. The number tests run templates through
 * fill() and compare the whole result, so text around a placeholder is checked as well. The later
 * tests call the helpers directly, down to a text that has lost its storage.
 */
#include "client/Ui/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using Client::insertDecimalFirst;
using Client::insertNumber;
using Client::insertNumberFirst;

// Works on a fresh copy of the template, since the helpers change the text they are given.
std::u16string fill(const char16_t* templateText, auto&& function)
{
    Core::WideString text(templateText);
    function(text);
    return std::u16string(text.view());
}

struct IntegerCase {
    const char16_t* templateText;
    std::int32_t value;
    int index;
    const char16_t* expected;
};

TEST(TextHelpersTest, InsertNumberWritesTheDigitsThePictureAsksForFromItsRightEnd)
{
    // Digits go in from the right: 1234 in "##" puts 4, then 3, and drops the rest, giving 34. In
    // "(#)" the bracket on the right is copied and 5 uses up the number, so the left bracket goes.
    // The lowest 32-bit value keeps its sign in a short picture too: "#,###" shows -3,648.
    const IntegerCase cases[] = {
        {u"[%{#,###,###}1]", 1234567, 1, u"[1,234,567]"},
        {u"[%{#,###,###}1]", 5, 1, u"[5]"}, // no separator in front of the highest digit
        {u"[%{#,###,###}1]", 0, 1, u"[0]"},
        {u"[%{#,###,###}1]", -1234, 1, u"[-1,234]"},
        {u"[%{##}1]", 1234, 1, u"[34]"},      // digits beyond the picture are dropped
        {u"[%{(#)}1]", 5, 1, u"[5)]"},        // the literal left of the last digit used goes
        {u"[%{#.$$}1]", 7, 1, u"[7.00]"},     // integers get zeros for their decimals
        {u"[%{$$}1]", 7, 1, u"[7]"},          // a pattern of decimals alone is no picture
        {u"[%{}1]", -42, 1, u"[-42]"},
        {u"[%1]", 3, 2, u"[%1]"},             // another index stays
        {u"[%1 of %2]", 3, 1, u"[3 of %2]"},
        {u"[%1 and %1]", 4, 1, u"[4 and 4]"}, // every occurrence of the placeholder text
        {u"[%{#}1 or %{##}1]", 123, 1, u"[3 or 23]"},
        {u"[%%1]", 9, 1, u"[%%1]"},
        {u"[%2 %{#,###}2]", -2147483647 - 1, 2, u"[-2147483648 -3,648]"},
        {u"50%", 1, 1, u"50%"},               // a "%" at the end ends the scan
        {u"[%{#,##", 1, 1, u"[%{#,##"},       // a pattern that never closes ends the scan
        {u"[%{#}", 1, 1, u"[%{#}"},           // so does a placeholder cut short after it
        {u"[%{#}1]", 1, 0, u"[%{#}1]"},       // an index outside 1..9 fills nothing
    };
    for (const IntegerCase& c : cases) {
        // The message narrows the template to plain characters so that a failing case can be told
        // from the others.
        EXPECT_EQ(fill(c.templateText, [&](Core::WideString& text) { insertNumber(text, c.value, c.index); }),
                  c.expected)
            << std::string(c.templateText, c.templateText + std::u16string_view(c.templateText).size());
    }
}

TEST(TextHelpersTest, InsertNumberFirstShowsAPatternsValueUnsignedAndThePlainOneSigned)
{
    EXPECT_EQ(fill(u"[%1]", [](auto& text) { insertNumberFirst(text, 42); }), u"[42]");
    EXPECT_EQ(fill(u"[%{#,###}1]", [](auto& text) { insertNumberFirst(text, 12345); }), u"[2,345]");
    EXPECT_EQ(fill(u"[%1]", [](auto& text) { insertNumberFirst(text, -7); }), u"[-7]");
    // Ten places are enough for the largest unsigned 32-bit value, so -1 shows in full as
    // 4294967295.
    EXPECT_EQ(fill(u"[%{##########}1]", [](auto& text) { insertNumberFirst(text, -1); }), u"[4294967295]");
    EXPECT_EQ(fill(u"[%%1]", [](auto& text) { insertNumberFirst(text, 1); }), u"[%%1]");
}

TEST(TextHelpersTest, InsertDecimalFirstCutsTheFractionToThePatternsDecimals)
{
    // The sign survives an integer part of zero, as -0.5 shows, and missing decimals are filled
    // up: -1234.5 gives -1,234.50. A plain "%1" gets six decimals. For 1e20 the 0 fits the largest
    // float below 2^31, which is 2147483520.
    const std::pair<std::pair<const char16_t*, float>, const char16_t*> cases[] = {
        {{u"[%{#.$$}1]", 1.25f}, u"[1.25]"},
        {{u"[%{#.$}1]", 2.68f}, u"[2.6]"}, // cut, not rounded
        {{u"[%{#.$}1]", -0.5f}, u"[-0.5]"},
        {{u"[%1]", 2.5f}, u"[2.500000]"},
        {{u"[%{#}1]", 9.99f}, u"[9]"},
        {{u"[%{#,###.$$}1]", -1234.5f}, u"[-1,234.50]"},
        {{u"[%{#}1]", 1e20f}, u"[0]"}, // held to the signed 32-bit range, of which one digit shows
        {{u"[%%1]", 1.0f}, u"[%%1]"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(fill(given.first, [&](auto& text) { insertDecimalFirst(text, given.second); }), expected);
    }
}

TEST(TextHelpersTest, ReplaceAllSearchesFromTheStartAgainAndNeverRunsForeverOnItsOwnPattern)
{
    // "aaa" becomes "aa" after the first replacement, which matches again and leaves "a".
    Core::WideString text(u"aaa");
    Client::replaceAll(text, Core::WideString(u"aa"), Core::WideString(u"a"));
    EXPECT_EQ(text.view(), u"a") << "a replacement that makes a new match is replaced again";

    text = Core::WideString(u"x-x");
    // The replacement contains its own pattern, so searching it again would never end; each
    // original x is replaced just once.
    Client::replaceAll(text, Core::WideString(u"x"), Core::WideString(u"xx"));
    EXPECT_EQ(text.view(), u"xx-xx");

    text = Core::WideString(u"abc");
    Client::replaceAll(text, Core::WideString(), Core::WideString(u"z"));
    EXPECT_EQ(text.view(), u"abc") << "an empty pattern changes nothing";
    Client::replaceAll(text, Core::WideString(u"b"), Core::WideString());
    EXPECT_EQ(text.view(), u"ac");
}

TEST(TextHelpersTest, TheBuildersAndArgumentSubstitutionsMakeTheirTexts)
{
    const Core::WideString none = Client::makeText(nullptr);
    // The size counts the terminating zero, so an empty text has size 1 and not 0.
    EXPECT_EQ(none.size(), 1) << "the terminating zero alone";
    EXPECT_TRUE(Client::makeText(u"").isEmpty());
    EXPECT_EQ(Client::makeText(u"Visby").view(), u"Visby");
    EXPECT_EQ(Client::makeTextN(u"%{#}1 rest", 5).view(), u"%{#}1");
    EXPECT_TRUE(Client::makeTextN(u"abc", 0).isEmpty());

    Core::WideString text(u"keep");
    // Null and the empty string differ here: null leaves the target as it was, while u"" empties
    // it.
    EXPECT_EQ(Client::assignText(text, nullptr).view(), u"keep");
    EXPECT_TRUE(Client::assignText(text, u"").isEmpty());
    EXPECT_EQ(Client::assignText(text, u"Lübeck").view(), u"Lübeck");
    EXPECT_EQ(Client::copyText(text), text);
    EXPECT_EQ(Client::copyTextChars(text), text);

    Core::WideString pair(u"[%1 / %2]");
    EXPECT_EQ(Client::textReplaceArgs2(pair, Core::WideString(u"3"), Core::WideString(u"10")).view(), u"[3 / 10]");
    Core::WideString four(u"%4%3%2%1 %5 %%");
    // Arguments go by number, not by position, so the reversed placeholders give dcba. %5 has no
    // argument and stays, and "%%" shrinks to a single "%".
    Client::textReplaceArgs4(four, Core::WideString(u"a"), Core::WideString(u"b"), Core::WideString(u"c"),
                             Core::WideString(u"d"));
    EXPECT_EQ(four.view(), u"dcba %5 %");
    Core::WideString three(u"%1-%2-%3");
    // An empty argument still removes its placeholder, leaving the two dashes side by side.
    Client::textReplaceArgs3(three, Core::WideString(u"x"), Core::WideString(), Core::WideString(u"z"));
    EXPECT_EQ(three.view(), u"x--z");
}

TEST(TextHelpersTest, ATextWithoutStorageIsLeftAsItIs)
{
    Core::WideString source(u"%1");
    // The move takes the units away, even the terminating zero an empty text would have, so the
    // helpers must cope with no units at all and add none.
    Core::WideString moved = std::move(source);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from text is what is tested
    insertNumber(source, 5, 1);
    Client::replaceAll(source, Core::WideString(u"%1"), Core::WideString(u"x"));
    EXPECT_TRUE(source.units().empty());
    EXPECT_EQ(insertNumber(moved, 5, 1).view(), u"5");
}

} // namespace
