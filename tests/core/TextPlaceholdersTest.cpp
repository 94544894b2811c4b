/*
 * Checks placeholder substitution in wide strings along with the digit and editing helpers under
 * it. A table of texts, arguments and expected results runs through one parameterised test, and
 * the other tests call single functions. In these checks size() counts the terminating zero, so it
 * is one more than the length of view().
 */
#include "core/TextPlaceholders.h"

#include <gtest/gtest.h>

namespace {

using Core::TextArgList;
using Core::WideString;

struct Case {
    const char16_t* text;
    TextArgList args;
    const char16_t* expected;
};

// GoogleTest calls this to show a case in its messages; otherwise it would print the struct as raw
// bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << Core::WideString(c.text).toUtf8Buffer();
}

class Placeholders : public ::testing::TestWithParam<Case> {};

TEST_P(Placeholders, Substitute)
{
    const Case& c = GetParam();
    WideString text(c.text);
    Core::textReplaceArgs(text, c.args);
    EXPECT_EQ(text.view(), std::u16string_view(c.expected));
    EXPECT_EQ(text.size(), static_cast<int>(text.view().size()) + 1);
    EXPECT_EQ(text.data()[text.size() - 1], u'\0');
}

// Numbers count from 1, and one without an argument stays as written, as with %0. Inserted text is
// not scanned again, so an argument holding %1 arrives unchanged. Digits are read as a run: %12
// takes the twelfth argument, not the first followed by a 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placeholders,
    ::testing::Values(Case{u"%1 and %2", {u"A", u"B"}, u"A and B"},
                      Case{u"%2 before %1", {u"A", u"B"}, u"B before A"},
                      Case{u"%3", {u"A", u"B"}, u"%3"},
                      Case{u"100%%", {}, u"100%"},
                      Case{u"%%1", {u"A"}, u"%1"},
                      Case{u"%0", {u"A"}, u"%0"},
                      Case{u"%10", {u"A"}, u"%10"},
                      Case{u"%1", {u"x%1y"}, u"x%1y"},
                      Case{u"%1%1", {u"%1"}, u"%1%1"},
                      Case{u"\u0025\u0661!", {u"A"}, u"A!"},
                      Case{u"%\uFF12", {u"A", u"B"}, u"B"},
                      Case{u"%12", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"twelve"},
                           u"twelve"},
                      Case{u"%", {u"A"}, u"%"},
                      Case{u"a % b", {u"A"}, u"a % b"},
                      Case{u"end %1", {u""}, u"end "},
                      Case{u"", {u"A"}, u""}));

TEST(Placeholders, SingleArgument)
{
    WideString text(u"Ahoy, %1!");
    Core::textReplaceArg(text, u"Hanse");
    EXPECT_EQ(text.view(), u"Ahoy, Hanse!");
}

TEST(DigitValue, Blocks)
{
    EXPECT_EQ(Core::textDigitValue(u'0'), 0);
    EXPECT_EQ(Core::textDigitValue(u'9'), 9);
    EXPECT_EQ(Core::textDigitValue(0x0661), 1);
    EXPECT_EQ(Core::textDigitValue(0x06F9), 9);
    EXPECT_EQ(Core::textDigitValue(0x0E55), 5);
    EXPECT_EQ(Core::textDigitValue(0xFF10), 0);
    EXPECT_EQ(Core::textDigitValue(0x0BE7), -1); // Tamil is not in the list
    EXPECT_EQ(Core::textDigitValue(u'a'), -1);
    EXPECT_EQ(Core::textDigitValue(0x0670), -1); // just past a block
}

TEST(TextEditing, ParseNumberRemoveAndReplace)
{
    WideString text(u"x42y");
    const auto n = Core::textParseNumber(text, 1);
    EXPECT_EQ(n.value, 42u);
    EXPECT_EQ(n.end, 3);
    // A missing number is told by a digit count of 0.
    EXPECT_EQ(Core::textParseNumber(text, 0).digits, 0);

    Core::textRemoveChar(text, 0);
    EXPECT_EQ(text.view(), u"42y");
    EXPECT_EQ(text.size(), 4);

    // Ten characters replace two: with the y and the terminator that makes 12.
    Core::textReplaceRange(text, 0, 2, u"forty-two ", 10);
    EXPECT_EQ(text.view(), u"forty-two y");
    EXPECT_EQ(text.size(), 12);
}

} // namespace
