#include "core/XmlHelper.h"
#include "core/XmlText.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

std::string nested(std::size_t depth)
{
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) {
        text += "<a>";
    }
    for (std::size_t level = 0; level < depth; ++level) {
        text += "</a>";
    }
    return text;
}

// The text in a heap block of exactly its size, so that a read past its end is caught.
struct ExactText {
    explicit ExactText(std::string_view text) : bytes(std::make_unique<char[]>(text.size()))
    {
        text.copy(bytes.get(), text.size());
        view = std::string_view(bytes.get(), text.size());
    }
    std::unique_ptr<char[]> bytes;
    std::string_view view;
};

} // namespace

TEST(XmlText, ATextCutInsideAMultiByteSequenceStaysInsideItsBytes)
{
    // Lead bytes of two-, three- and four-byte sequences, each the text's last byte, in text
    // content, in an attribute value and in a tag name.
    for (const char* start : {"<a>x", "<a b=\"", "<"}) {
        for (const char lead : {'\xC3', '\xE2', '\xF0'}) {
            const std::string text = std::string(start) + lead;
            SCOPED_TRACE(text);
            const ExactText exact(text);
            TiXmlDocument document;
            EXPECT_FALSE(Core::parseXmlText(document, exact.view));
        }
    }
    const ExactText whole("<a>\xC3\xA9</a>");
    TiXmlDocument document;
    ASSERT_TRUE(Core::parseXmlText(document, whole.view));
    EXPECT_STREQ(document.RootElement()->GetText(), "\xC3\xA9");
}

TEST(XmlText, NestingBeyondTheBoundIsRefusedUnparsed)
{
    TiXmlDocument deepest;
    EXPECT_TRUE(Core::parseXmlText(deepest, nested(Core::kMaxXmlDepth)));
    TiXmlDocument tooDeep;
    EXPECT_FALSE(Core::parseXmlText(tooDeep, nested(Core::kMaxXmlDepth + 1)));
    EXPECT_EQ(tooDeep.RootElement(), nullptr);
    // Unclosed tags count as well: a text of nothing but openers never reaches the reader.
    TiXmlDocument openers;
    EXPECT_FALSE(Core::parseXmlText(openers, std::string(300000, '<')));
}

TEST(XmlText, TheCursorReaderUsesTheBoundedReader)
{
    Core::XmlHelper xml;
    EXPECT_TRUE(xml.parse(nested(Core::kMaxXmlDepth + 1).c_str()));
    EXPECT_FALSE(xml.hasCursor());
    EXPECT_TRUE(xml.parse(nested(2).c_str()));
    EXPECT_TRUE(xml.hasCursor());
}
