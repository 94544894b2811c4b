/*
 * Exercises the cursor-based XML helper. Parsing puts the cursor on the root element, enterChild
 * and up move it, and the attribute readers work on the element it stands on. addChild builds
 * below the cursor and moves onto the new element, while createDocument leaves the helper without
 * a cursor. Without a cursor, moves and reads fail instead of crashing, so callers have to look at
 * hasCursor after a parse.
 */
#include "core/XmlHelper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlHelper, ReadsAttributesAndMovesTheCursor)
{
    Core::XmlHelper xml;
    EXPECT_TRUE(xml.parse("<effects><effect name=\"smoke\" count=\"12\" scale=\"0.5\">text<part/></effect></effects>"));
    ASSERT_TRUE(xml.hasCursor());
    EXPECT_STREQ(xml.cursorValue(), "effects");
    // A failed move leaves the cursor where it was, so a caller can try another name without going
    // back.
    EXPECT_FALSE(xml.enterChild("missing"));
    EXPECT_STREQ(xml.cursorValue(), "effects");
    ASSERT_TRUE(xml.enterChild("effect"));
    EXPECT_STREQ(xml.getAttribute("name"), "smoke");
    EXPECT_EQ(xml.getAttribute("absent"), nullptr);
    int count = 0;
    EXPECT_TRUE(xml.getIntAttribute("count", count));
    EXPECT_EQ(count, 12);
    float scale = 0.0f;
    EXPECT_TRUE(xml.getFloatAttribute("scale", scale));
    EXPECT_EQ(scale, 0.5f);
    EXPECT_FALSE(xml.getIntAttribute("name", count)); // not a number

    // A null name lands on the first child of any kind: here a text node, where reads fail.
    ASSERT_TRUE(xml.enterChild(nullptr));
    EXPECT_STREQ(xml.cursorValue(), "text");
    EXPECT_EQ(xml.getAttribute("name"), nullptr);
    EXPECT_FALSE(xml.getIntAttribute("count", count));
    EXPECT_FALSE(xml.getFloatAttribute("scale", scale));
    // Two steps are needed: from the text node to effect, then to effects.
    ASSERT_TRUE(xml.up());
    ASSERT_TRUE(xml.up());
    EXPECT_STREQ(xml.cursorValue(), "effects");
}

TEST(XmlHelper, WithoutARootElementEveryMoveAndReadFails)
{
    Core::XmlHelper xml;
    // parse returns true even for text without a root element; only hasCursor tells the
    // difference.
    EXPECT_TRUE(xml.parse("this is <not xml"));
    EXPECT_FALSE(xml.hasCursor());
    EXPECT_FALSE(xml.up());
    EXPECT_FALSE(xml.enterChild(nullptr));
    EXPECT_FALSE(xml.enterChild("x"));
    int v = 0;
    float f = 0;
    EXPECT_FALSE(xml.getIntAttribute("x", v));
    EXPECT_FALSE(xml.getFloatAttribute("x", f));
    EXPECT_EQ(xml.getAttribute("x"), nullptr);
    // Without a cursor there is no parent to add to, and the call does not create a root.
    xml.addChild("ignored");
    EXPECT_FALSE(xml.hasCursor());
    EXPECT_FALSE(xml.createDocument({})); // a document exists, even an empty one
}

TEST(XmlHelper, GeneratedPageStartsWithDeclarationAndStylesheet)
{
    Core::XmlHelper xml;
    EXPECT_EQ(xml.toText(), "");
    ASSERT_TRUE(xml.createDocument(Core::XmlDocumentDescription{"Root", "1.0", "utf-8", ""}));
    EXPECT_FALSE(xml.createDocument({}));
    xml.addStylesheet();
    // The cursor did not move onto the new document: enter its root through a parse instead.
    EXPECT_FALSE(xml.hasCursor());
    const std::string text = xml.toText();
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"/xsl/wac.xsl\" ?>\n");
}

TEST(XmlHelper, BuildsElementsUnderTheCursor)
{
    Core::XmlHelper xml;
    xml.parse("<world/>");
    xml.addChild("town");
    // The cursor already stands on town, so market becomes its child, not its sibling.
    xml.addChild("market");
    EXPECT_STREQ(xml.cursorValue(), "market");
    // Back on town, the next child lands beside market; without this step office would be nested
    // in market.
    EXPECT_TRUE(xml.up());
    xml.addChild("office");
    EXPECT_EQ(xml.toText(), "<world>\n    <town>\n        <market />\n        <office />\n    </town>\n</world>\n");
}

} // namespace
