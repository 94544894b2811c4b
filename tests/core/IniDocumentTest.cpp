#include "core/IniDocument.h"
#include "core/RefPtr.h"
#include "core/Vfs/FsWriterHandle.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

void parseInto(Core::IniDocument& doc, const std::string& text) { doc.parse(text.size(), text.data()); }

std::string valueOf(Core::IniDocument& doc, const char* section, const char* key)
{
    if (!doc.selectSection(section)) {
        return "<no section>";
    }
    const char* v = doc.currentSection()->getValue(key);
    return v ? v : "<none>";
}

TEST(IniDocument, RepeatedSectionsAreNumberedInTextOrder)
{
    Core::IniDocument doc;
    parseInto(doc, "[+Ship]\nSpeed = 1\n[+Ship]\nSpeed = 2\n[+Ship]\nSpeed = 3\n");
    ASSERT_EQ(doc.sections().size(), 3u);
    EXPECT_EQ(valueOf(doc, "Ship0", "Speed"), "1");
    EXPECT_EQ(valueOf(doc, "Ship1", "Speed"), "2");
    EXPECT_EQ(valueOf(doc, "Ship2", "Speed"), "3");
    EXPECT_FALSE(doc.selectSection("+Ship"));
}

// A repeated name numbered into one that repeats again ("++a" gives "+a1") takes its own turn,
// and a numbered name may meet a plain one: a look-up finds the last section of a name.
TEST(IniDocument, NumberedNamesTakeTheirTurnInOrder)
{
    Core::IniDocument doc;
    parseInto(doc, "[++a]\n[++a]\n[+a1]\n[+a0]\n[++a]\n[+x]\nk = 1\n[x0]\nk = 2\n");
    std::vector<std::string> names;
    for (const auto& section : doc.sections()) {
        names.push_back(section->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"+a0", "a10", "a11", "a00", "a20", "x0", "x0"}));
    EXPECT_EQ(valueOf(doc, "x0", "k"), "2");
    EXPECT_TRUE(doc.selectSection("+a0"));
    EXPECT_FALSE(doc.selectSection("++a"));
    // The numbered section is the later one of its name here, and a plain one after it again.
    parseInto(doc, "[x0]\nk = 1\n[+x]\nk = 2\n");
    EXPECT_EQ(valueOf(doc, "x0", "k"), "2");
    parseInto(doc, "[+x]\nk = 1\n[x0]\nk = 2\n[+x]\n[x1]\nk = 4\n[+x]\nk = 5\n[x3]\nk = 6\n");
    EXPECT_EQ(valueOf(doc, "x0", "k"), "2");
    EXPECT_EQ(valueOf(doc, "x1", "k"), "4");
    EXPECT_EQ(valueOf(doc, "x2", "k"), "5");
    EXPECT_EQ(valueOf(doc, "x3", "k"), "6");

    parseInto(doc, "[S]\n++k = 1\n++k = 2\n+k1 = 3\n+k0 = 4\n");
    ASSERT_TRUE(doc.selectSection("S"));
    std::vector<std::string> keys;
    for (const auto& pair : doc.currentSection()->pairs()) {
        keys.push_back(pair.key + "=" + pair.value);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"+k0=1", "k10=2", "k11=3", "k00=4"}));

    // A section set after parsing is found, and is the last of its name.
    doc.setValue("T", "v", "1");
    EXPECT_EQ(valueOf(doc, "T", "v"), "1");
}

// Many names (numbered through an index rather than by comparing each pair) give the same turns,
// and a section named again takes its later pairs behind its earlier ones.
TEST(IniDocument, ManyNumberedNamesAndSectionsNamedAgain)
{
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "[++a]\n[+a1]\n";
    }
    text += "[Plain]\nk = 1\n[+P]\n[Plain]\nk = 2\nm = 3\n";
    Core::IniDocument doc;
    parseInto(doc, text);
    std::vector<std::string> names;
    for (const auto& section : doc.sections()) {
        names.push_back(section->name());
    }
    // "++a" gives "+a0" then "a1..."; the "+a1" names wait behind the renamed ones of their name.
    ASSERT_EQ(names.size(), 82u);
    EXPECT_EQ(names[0], "+a0");
    EXPECT_EQ(names[1], "a10");
    EXPECT_EQ(names[2], "a11");
    EXPECT_EQ(names[3], "a12");
    EXPECT_EQ(names[78], "a390");
    EXPECT_EQ(names[79], "a140");
    EXPECT_EQ(names[80], "Plain");
    EXPECT_EQ(names[81], "P0");
    // The few-names path agrees on the same start.
    Core::IniDocument few;
    parseInto(few, "[++a]\n[+a1]\n[++a]\n[+a1]\n");
    std::vector<std::string> fewNames;
    for (const auto& section : few.sections()) {
        fewNames.push_back(section->name());
    }
    EXPECT_EQ(fewNames, (std::vector<std::string>{"+a0", "a10", "a11", "a12"}));

    ASSERT_TRUE(doc.selectSection("Plain"));
    std::vector<std::string> keys;
    for (const auto& pair : doc.currentSection()->pairs()) {
        keys.push_back(pair.key + "=" + pair.value);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"k=2", "m=3"}));
}

TEST(IniDocument, RepeatedKeysAreNumberedAndHidden)
{
    Core::IniDocument doc;
    parseInto(doc, "[Town]\n+Good = 1\nOther = x\n+Good = 2\n");
    EXPECT_EQ(valueOf(doc, "Town", "Good0"), "1");
    EXPECT_EQ(valueOf(doc, "Town", "Good1"), "2");
    EXPECT_EQ(valueOf(doc, "Town", "+Good"), "<none>");
}

TEST(IniDocument, LinesCommentsAndHeaders)
{
    Core::IniDocument doc;
    parseInto(doc,
              "ignored = before any section\r\n"
              "[Town]\r\n"
              "Size = 10 ; the comment\r\n"
              "\r\n\t \r\n"
              "Name=Visby;x\r\n"
              "Formula = a=b\r\n"
              "Empty =\r\n"
              "no equals sign\r\n"
              " = no key\r\n"
              "[ Other ]  trailing text\r\n"
              "Rule = [A]\r\n"
              "[Town]\r\n"
              "Size = 12\r\n"
              "Broken [ header\r\n");
    EXPECT_EQ(valueOf(doc, "Town", "Size"), "12"); // the section continues; the later value wins
    EXPECT_EQ(valueOf(doc, "Town", "Name"), "Visby");
    EXPECT_EQ(valueOf(doc, "Town", "Formula"), "a=b");
    EXPECT_EQ(valueOf(doc, "Town", "Empty"), "");
    EXPECT_EQ(valueOf(doc, "Town", "ignored"), "<none>");
    EXPECT_EQ(valueOf(doc, "Other", "Rule"), "<none>");
    EXPECT_TRUE(doc.selectSection("A")); // "Rule = [A]" is a header
    EXPECT_EQ(doc.sections().size(), 3u);
}

TEST(IniDocument, StopsAtAZeroByte)
{
    const std::string text("[S]\nA = 1\n\0B = 2\n", 17);
    Core::IniDocument doc;
    parseInto(doc, text);
    EXPECT_EQ(valueOf(doc, "S", "A"), "1");
    EXPECT_EQ(valueOf(doc, "S", "B"), "<none>");
}

TEST(IniDocument, TypedArrays)
{
    Core::IniDocument doc;
    parseInto(doc, "[N]\nInts = 1, 0x10, 010,,-1, 99999999999\nFloats = 1.5,2\nNames = a b , c,\t d\n"
                   "Huge = 1e39, -1e39, 1e400, 3.4028234e38\n");

    std::uint32_t ints[7];
    EXPECT_TRUE(doc.getUIntArray("N", "Ints", ints, 7, 42));
    const std::uint32_t expected[7] = {1, 16, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 42};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ints[i], expected[i]) << i;
    }
    EXPECT_FALSE(doc.getUIntArray("N", "Missing", ints, 2, 5));
    EXPECT_EQ(ints[0], 5u);
    EXPECT_EQ(ints[1], 5u);

    float floats[4];
    EXPECT_TRUE(doc.getFloatArray("N", "Floats", floats, 4, -1.0f));
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], 2.0f);
    EXPECT_EQ(floats[2], -1.0f);
    EXPECT_EQ(floats[3], -1.0f);
    EXPECT_FALSE(doc.getFloatArray("Nope", "Floats", floats, 1, 7.0f));
    EXPECT_EQ(floats[0], 7.0f);
    // Beyond the float range: the infinity of the sign.
    EXPECT_TRUE(doc.getFloatArray("N", "Huge", floats, 4, 0.0f));
    EXPECT_EQ(floats[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(floats[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(floats[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(floats[3], std::numeric_limits<float>::max());

    std::string names[4] = {"x", "x", "x", "x"};
    EXPECT_TRUE(doc.getStringArray("N", "Names", names, 4));
    EXPECT_EQ(names[0], "a b "); // trailing blanks of an element stay
    EXPECT_EQ(names[1], "c");
    EXPECT_EQ(names[2], "d");
    EXPECT_EQ(names[3], "");
    EXPECT_FALSE(doc.getStringArray("N", "Missing", names, 1));
    EXPECT_EQ(names[0], "");
}

TEST(IniDocument, SettersAndWritingBack)
{
    Core::IniDocument doc;
    parseInto(doc, "[Town]\nSize = 10\n[+Ship]\nSpeed = 4\n");
    EXPECT_TRUE(doc.setInt("Town", "Size", -3));
    EXPECT_TRUE(doc.setValue("Guild", "Fee", "100"));
    EXPECT_TRUE(doc.setString("Lübeck", "Town", "Name"));
    EXPECT_FALSE(doc.setString(nullptr, "Town", "Name"));
    EXPECT_FALSE(doc.setValue("", "Key", "v"));
    EXPECT_FALSE(doc.setValue("+Town", "Key", "v"));
    EXPECT_FALSE(doc.setValue("Town", "+Key", "v"));

    const std::string text = doc.toText();
    EXPECT_EQ(text, "[Town]\r\nSize = -3\r\nName = Lübeck\r\n[Ship0]\r\nSpeed = 4\r\n[Guild]\r\nFee = 100\r\n");

    // Read back: the same sections, keys and values.
    Core::IniDocument again;
    parseInto(again, text);
    EXPECT_EQ(again.toText(), text);
}

// A write stream that keeps what it is given.
class StringWriter : public Core::FsWriterHandle {
public:
    bool isOk() const override { return true; }
    std::int32_t write(const void* buffer, std::int32_t count) override
    {
        text.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    void flush() override {}
    bool seekTellSupported() const override { return false; }
    Result seek(std::int32_t, int) override { return Failure; }
    std::int32_t tell() const override { return 0; }
    Result seek64(std::int64_t, int) override { return Failure; }
    std::int64_t tell64() const override { return 0; }

    std::string text;
};

TEST(IniDocument, WritesItsTextToAStream)
{
    Core::IniDocument doc;
    parseInto(doc, "[Options]\nVolume = 7\n");
    auto writer = Core::makeRef<StringWriter>();
    doc.write(writer.get());
    doc.write(nullptr);
    EXPECT_EQ(writer->text, "[Options]\r\nVolume = 7\r\n");
}

// A document parsed again keeps none of the last text: its sections, pairs, large sections'
// indexes, names and values entered since, and sections named again whose pairs moved.
TEST(IniDocument, ParsingAgainForgetsTheLastText)
{
    std::string big = "[Big]\n";
    for (int i = 0; i < 40; ++i) {
        big += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    big += "[Other]\nx = 1\n[Big]\nlate = yes\n";
    Core::IniDocument doc;
    parseInto(doc, big);
    EXPECT_EQ(valueOf(doc, "Big", "k39"), "39");
    EXPECT_EQ(valueOf(doc, "Big", "late"), "yes");
    ASSERT_TRUE(doc.selectSection("Big"));
    EXPECT_EQ(doc.currentSection()->pairs().size(), 41u);
    EXPECT_TRUE(doc.setValue("Other", "y", "2"));
    EXPECT_TRUE(doc.setValue("New", "z", "3"));

    parseInto(doc, "[Other]\nw = 4\n[+Big]\nk1 = one\n");
    EXPECT_EQ(doc.toText(), "[Other]\r\nw = 4\r\n[Big0]\r\nk1 = one\r\n");
    EXPECT_EQ(valueOf(doc, "Other", "x"), "<none>");
    EXPECT_EQ(valueOf(doc, "Big0", "k39"), "<none>");
    EXPECT_EQ(valueOf(doc, "Big", "k1"), "<no section>");
    EXPECT_EQ(valueOf(doc, "New", "z"), "<no section>");

    // Again with the first text: the same document as the first time.
    Core::IniDocument fresh;
    parseInto(fresh, big);
    parseInto(doc, big);
    EXPECT_EQ(doc.toText(), fresh.toText());
}

TEST(IniDocument, ClearAndEmptyText)
{
    Core::IniDocument doc;
    parseInto(doc, "[A]\nx = 1\n");
    doc.parse(0, "[B]\n");
    EXPECT_TRUE(doc.sections().empty());
    EXPECT_EQ(doc.currentSection(), nullptr);
    EXPECT_EQ(doc.toText(), "");
}

} // namespace
