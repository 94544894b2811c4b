/*
 * Checks that formatText() returns the length, fills the target and grows the shared scratch
 * buffer.
 */
#include "TableFixtures.h"

#include "l10n/FormatText.h"
#include "l10n/Util.h"

namespace {

using Client::formatText;

using FormatText = l10ntest::LibraryTest;

TEST_F(FormatText, FormatsThroughTheScratchBuffer)
{
    Core::WideString text(u"old");
    EXPECT_EQ(formatText(text, u"Route %d of %s", 7, u"Visby"), 16);
    EXPECT_EQ(text.view(), u"Route 7 of Visby");
    std::vector<char16_t>& scratch = NL10nIntern::CUtil::instance().scratchBuffer();
    // 16 characters and the closing zero.
    ASSERT_GE(scratch.size(), 17u);
    EXPECT_EQ(std::u16string(scratch.data()), u"Route 7 of Visby");

    const std::size_t before = scratch.size();
    // One character more than the whole buffer holds, so the text cannot fit without growth.
    const std::u16string longer(before + 1, u'x');
    EXPECT_EQ(formatText(text, u"%s", longer.c_str()), static_cast<int>(longer.size()));
    EXPECT_EQ(text.view(), longer);
    EXPECT_GE(scratch.size(), 2 * before); // growth at least doubles

    EXPECT_EQ(formatText(text, u""), 0);
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
