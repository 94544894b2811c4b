// Fixed text metrics and the plain text of a field's HTML.
#include "platform/movie/TextMetrics.h"

#include <gtest/gtest.h>

namespace {

TEST(TextMetricsTest, FixedMetricsCountCharactersAndLines)
{
    struct Case {
        const char16_t* text;
        double size;
        bool multiline;
        double width;
        double textWidth;
        double textHeight;
    };
    const Case cases[] = {
        {u"", 20, false, 0, 0, 0},
        {u"Lübeck", 20, false, 0, 60, 24},
        {u"two\nlines", 10, false, 0, 40, 12},     // a single line keeps going
        {u"two\r\nlines", 10, true, 0, 25, 24},    // "\r\n" ends one line
        {u"one two three", 10, true, 30, 25, 36},  // wrapped at spaces: "one", "two", "three"
        {u"abcdefghij", 10, true, 20, 20, 36},     // a long word is cut
        {u"a\n\nb", 10, true, 0, 5, 36},           // an empty line counts
    };
    for (const Case& c : cases) {
        const movie::TextExtent extent =
            movie::fixedTextMetrics().measure({c.text, c.size, c.multiline, c.width, {}});
        EXPECT_DOUBLE_EQ(extent.width, c.textWidth) << static_cast<int>(std::u16string_view(c.text).size());
        EXPECT_DOUBLE_EQ(extent.height, c.textHeight) << static_cast<int>(std::u16string_view(c.text).size());
    }
}

TEST(TextMetricsTest, HtmlLosesItsTagsAndKeepsItsBreaksAndEntities)
{
    double size = 12.0;
    EXPECT_EQ(movie::plainTextOfHtml(u"<font size='18'><p align='center'><b>A</b> &lt;&amp;&gt;</p><p>B<br>C</p>"
                                     u"</font>",
                                     &size),
              u"A <&>\nB\nC");
    EXPECT_DOUBLE_EQ(size, 18.0);
    double unchanged = 12.0;
    EXPECT_EQ(movie::plainTextOfHtml(u"plain &unknown; <i>x", &unchanged), u"plain &unknown; x");
    EXPECT_DOUBLE_EQ(unchanged, 12.0);
    EXPECT_EQ(movie::plainTextOfHtml(u"cut <font size='4'"), u"cut ") << "an unclosed tag ends the text";
}

} // namespace
