// The movie reader: what a good movie holds, and the refusals a broken one gets.
#include "MovieFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace MovieTest {
namespace {

using movie::NodeKind;

TEST(MovieReaderTest, AMovieHoldsItsStageClipsFramesTextsImagesAndArrays)
{
    const auto movie = readFixture("menu.swf");
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->width, 1920);
    EXPECT_EQ(movie->height, 1200);
    EXPECT_EQ(movie->background, 0x102030u);
    EXPECT_EQ(movie->nodeCount, 10u) << "_level0 and its nine nodes";
    ASSERT_EQ(movie->root.children.size(), 2u);

    const movie::NodeDefinition& menu = movie->root.children[0];
    EXPECT_EQ(menu.name, "menu");
    EXPECT_EQ(menu.className, "MenuScreen");
    EXPECT_EQ(menu.colour, 0x203040u);
    EXPECT_EQ(menu.labels, (std::vector<std::string>{"Init", "Normal", "Focus"}));
    EXPECT_EQ(menu.frame, 0u);
    ASSERT_EQ(menu.children.size(), 4u);

    const movie::NodeDefinition& ok = menu.children[0];
    EXPECT_EQ(ok.cursor, 1);
    EXPECT_DOUBLE_EQ(ok.y, 500.0);
    EXPECT_EQ(ok.children[0].children[0].name, "hitmask");
    EXPECT_FALSE(ok.children[0].colour) << "a clip without a colour is a container";

    const movie::NodeDefinition& field = menu.children[1].children[0];
    EXPECT_EQ(field.kind, NodeKind::Text);
    EXPECT_EQ(field.name, "textfeld") << "the default name of a text field";
    EXPECT_TRUE(field.input);
    EXPECT_TRUE(field.selectable) << "an input field is selectable unless told otherwise";
    EXPECT_EQ(field.maxChars, 8);
    EXPECT_EQ(field.restriction, u"a-z0-9");

    const movie::NodeDefinition& title = menu.children[2];
    EXPECT_EQ(title.text, u"Merchant House");
    EXPECT_FALSE(title.html);
    EXPECT_EQ(title.textColour, 0xFFFFFFu);
    EXPECT_EQ(menu.children[3].kind, NodeKind::Image);
    EXPECT_EQ(menu.children[3].source, "img://3d/emblem");

    ASSERT_EQ(menu.arrays.size(), 1u);
    EXPECT_EQ(menu.arrays[0].name, "_audioTracks");
    ASSERT_EQ(menu.arrays[0].items.size(), 3u);
    EXPECT_EQ(std::get<std::u16string>(menu.arrays[0].items[0]), u"English");
    EXPECT_EQ(std::get<double>(menu.arrays[0].items[1]), 2.0);
    EXPECT_TRUE(std::get<bool>(menu.arrays[0].items[2]));

    EXPECT_FALSE(movie->root.children[1].visible);
}

TEST(MovieReaderTest, AStartLabelAnHtmlTextAndTheStagesDefaults)
{
    const auto movie = readText(R"(<movie>
        <clip name="a" label="Two"><frame label="One"/><frame label="Two"/></clip>
        <text name="b" htmlText="&lt;b&gt;bold&lt;/b&gt;" align="center" verticalAlign="bottom" multiline="1"/>
      </movie>)");
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->width, 1920);
    EXPECT_EQ(movie->height, 1200);
    EXPECT_EQ(movie->root.children[0].frame, 1u);
    const movie::NodeDefinition& text = movie->root.children[1];
    EXPECT_TRUE(text.html);
    EXPECT_EQ(text.text, u"<b>bold</b>");
    EXPECT_EQ(text.align, movie::TextAlign::Center);
    EXPECT_EQ(text.verticalAlign, movie::VerticalAlign::Bottom);
    EXPECT_TRUE(text.multiline);
}

TEST(MovieReaderTest, AGlyphLibraryNamesItsFontsAndTextsAskForOne)
{
    const auto movie = readText(R"(<movie>
        <font name="$NormalFont" file="DejaVuSans.ttf"/>
        <font name="$BoldFont" file="DejaVuSans-Bold.ttf"/>
        <text name="t" font="$BoldFont"/>
      </movie>)");
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->fonts.size(), 2u);
    EXPECT_EQ(movie->fonts[0].name, "$NormalFont");
    EXPECT_EQ(movie->fonts[1].file, "DejaVuSans-Bold.ttf");
    EXPECT_EQ(movie->root.children[0].font, "$BoldFont");
}

TEST(MovieReaderTest, AFontFileIsAPlainNameOfTheFontFolders)
{
    // A glyph library's font file never leads into another folder.
    const char* refused[] = {"../../etc/passwd", "/usr/share/fonts/x.ttf", "fonts/x.ttf", ".hidden.ttf", "", "a b.ttf"};
    for (const char* file : refused) {
        const std::string text = std::string("<movie><font name=\"f\" file=\"") + file + "\"/></movie>";
        const movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        EXPECT_FALSE(result.movie) << file;
        EXPECT_NE(result.error.find("plain file name"), std::string::npos) << file << ": " << result.error;
    }
    const std::string inClip = "<movie><clip name=\"c\"><font name=\"f\" file=\"a.ttf\"/></clip></movie>";
    EXPECT_NE(movie::readMovie(inClip.data(), inClip.size()).error.find("unknown element <font>"), std::string::npos)
        << "fonts belong to the movie, not to a clip";
    const std::string unnamed = "<movie><font file=\"a.ttf\"/></movie>";
    EXPECT_NE(movie::readMovie(unnamed.data(), unnamed.size()).error.find("without \"name\""), std::string::npos);
}

std::string nested(int depth)
{
    std::string text = "<movie>";
    for (int i = 0; i < depth; ++i) {
        text += "<clip name=\"c" + std::to_string(i) + "\">";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</clip>";
    }
    return text + "</movie>";
}

TEST(MovieReaderTest, ClipsNestUpToThirtyTwoLevels)
{
    EXPECT_TRUE(readText(nested(32)));
    const std::string deeper = nested(33);
    const movie::MovieReadResult result = movie::readMovie(deeper.data(), deeper.size());
    EXPECT_FALSE(result.movie);
    EXPECT_NE(result.error.find("nest deeper than 32"), std::string::npos) << result.error;
}

TEST(MovieReaderTest, ABrokenMovieIsRefusedWholeWithTheReason)
{
    const std::string longName(65, 'n');
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"not well-formed", "<movie><clip name=\"a\"></movie>", "not well-formed"},
        {"another root", "<project/>", "the root is not <movie>"},
        {"a zero byte", std::string("<movie>\0</movie>", 16), "zero byte"},
        {"not UTF-8", "<movie><text text=\"\xC3\"/></movie>", "not UTF-8"},
        {"an unknown element", "<movie><button name=\"a\"/></movie>", "unknown element <button>"},
        {"an unknown attribute", "<movie><clip name=\"a\" rotation=\"5\"/></movie>", "unknown attribute \"rotation\""},
        {"text between elements", "<movie>hello</movie>", "not an element"},
        {"a clip without name", "<movie><clip/></movie>", "without \"name\""},
        {"a name with a dot", "<movie><clip name=\"a.b\"/></movie>", "not a name"},
        {"a name of 65 characters", "<movie><clip name=\"" + longName + "\"/></movie>", "not a name"},
        {"a name taken twice", "<movie><clip name=\"a\"/><text name=\"a\"/></movie>", "taken twice"},
        {"a word for a number", "<movie><clip name=\"a\" x=\"left\"/></movie>", "\"x\" of <clip> is not a number"},
        {"a hexadecimal number", "<movie><clip name=\"a\" x=\"0x10\"/></movie>", "is not a number"},
        {"not a number", "<movie><clip name=\"a\" y=\"nan\"/></movie>", "is not a number"},
        {"an overflowing number", "<movie><clip name=\"a\" x=\"1e999\"/></movie>", "out of range"},
        {"a number out of range", "<movie><clip name=\"a\" alpha=\"101\"/></movie>", "\"alpha\" of <clip> is out of range"},
        {"a negative width", "<movie><clip name=\"a\" width=\"-1\"/></movie>", "out of range"},
        {"a fractional cursor", "<movie><clip name=\"a\" cursor=\"1.5\"/></movie>", "not a whole number"},
        {"a stage too large", "<movie width=\"9000\"/>", "out of range"},
        {"a flag of 2", "<movie><clip name=\"a\" visible=\"2\"/></movie>", "neither 0 nor 1"},
        {"a bad colour", "<movie><clip name=\"a\" color=\"red\"/></movie>", "not a colour"},
        {"an unknown start label", "<movie><clip name=\"a\" label=\"X\"><frame label=\"Y\"/></clip></movie>",
         "starts at a label it does not have"},
        {"a frame in a text", "<movie><text><frame label=\"Y\"/></text></movie>", "<text> holds content"},
        {"both texts", "<movie><text text=\"a\" htmlText=\"b\"/></movie>", "both"},
        {"an unknown alignment", "<movie><text align=\"justify\"/></movie>", "\"align\""},
        {"an unknown field type", "<movie><text type=\"password\"/></movie>", "\"type\""},
        {"an image without source", "<movie><image name=\"i\"/></movie>", "without \"src\""},
        {"an unknown item type", "<movie><array name=\"a\"><item type=\"date\" value=\"1\"/></array></movie>",
         "not number, string or bool"},
        {"a markup nesting bomb", std::string(200, '<') , "nests too deep"},
        {"a frame changing a node the clip lacks",
         "<movie><clip name=\"a\"><frame label=\"F\"><set target=\"b\" visible=\"0\"/></frame></clip></movie>",
         "which the clip does not hold"},
        {"a frame changing a sibling",
         "<movie><clip name=\"b\"/><clip name=\"a\"><frame><set target=\"b\" visible=\"0\"/></frame></clip></movie>",
         "does not hold"},
        {"a target path with an empty name",
         "<movie><clip name=\"a\"><frame><set target=\"b..c\" x=\"1\"/></frame><clip name=\"b\"/></clip></movie>",
         "not a path"},
        {"a text set on a clip",
         "<movie><clip name=\"a\"><frame><set text=\"x\"/></frame></clip></movie>", "not a text field"},
        {"a source set on a text",
         "<movie><clip name=\"a\"><frame><set target=\"t\" src=\"x.png\"/></frame><text name=\"t\"/></clip></movie>",
         "not an image"},
        {"a colour set on an image",
         "<movie><clip name=\"a\"><frame><set target=\"i\" color=\"#000000\"/></frame>"
         "<image name=\"i\" src=\"x.png\"/></clip></movie>",
         "not a clip"},
        {"a set without a change", "<movie><clip name=\"a\"><frame><set/></frame></clip></movie>", "sets nothing"},
        {"one property set twice",
         "<movie><clip name=\"a\"><frame><set x=\"1\"/><set x=\"2\"/></frame></clip></movie>", "twice"},
        {"an unknown change", "<movie><clip name=\"a\"><frame><set rotation=\"1\"/></frame></clip></movie>",
         "unknown attribute \"rotation\""},
        {"a bad colour in a frame", "<movie><clip name=\"a\"><frame><set color=\"red\"/></frame></clip></movie>",
         "not a colour"},
        {"another element in a frame", "<movie><clip name=\"a\"><frame><clip name=\"b\"/></frame></clip></movie>",
         "unknown element <clip> in <frame>"},
        {"a report other than the state refresh",
         "<movie><clip name=\"a\"><frame report=\"1\"/></clip></movie>", "else than 5"},
        {"a stop of 2", "<movie><clip name=\"a\"><frame stop=\"2\"/></clip></movie>", "neither 0 nor 1"},
        {"a frame rate of 0", "<movie frameRate=\"0\"/>", "out of range"},
        {"a control character in a frame's source",
         "<movie><clip name=\"a\"><frame><set target=\"i\" src=\"a&#9;b\"/></frame>"
         "<image name=\"i\" src=\"x.png\"/></clip></movie>",
         "control character"},
    };
    for (const Case& c : cases) {
        const movie::MovieReadResult result = movie::readMovie(c.text.data(), c.text.size());
        EXPECT_FALSE(result.movie) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
    }
}

TEST(MovieReaderTest, AMovieOfMoreThanTwentyThousandNodesIsRefused)
{
    std::string text = "<movie>";
    for (int i = 0; i < 20000; ++i) {
        text += "<clip name=\"c" + std::to_string(i) + "\"/>";
    }
    text += "</movie>";
    const movie::MovieReadResult refused = movie::readMovie(text.data(), text.size());
    EXPECT_FALSE(refused.movie);
    EXPECT_NE(refused.error.find("more than 20000 nodes"), std::string::npos) << refused.error;
}

TEST(MovieReaderTest, FramesChangeTheirClipAndWhatItHoldsAndEveryFrameShowsWhatAnyFrameSets)
{
    const std::string text =
        "<movie frameRate=\"12\"><clip name=\"b\" color=\"#101010\">"
        "<frame label=\"Normal\" stop=\"1\"><set color=\"#202020\" border=\"none\"/></frame>"
        "<frame label=\"Press\" stop=\"1\" report=\"5\"><set target=\"icon.pic\" src=\"b.png\" visible=\"0\"/></frame>"
        "<frame/>"
        "<clip name=\"icon\"><image name=\"pic\" src=\"a.png\"/></clip></clip></movie>";
    const auto movie = readText(text);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->frameRate, 12);
    const movie::NodeDefinition& b = movie->root.children.at(0);
    EXPECT_EQ(b.labels, (std::vector<std::string>{"Normal", "Press", ""}));
    ASSERT_EQ(b.frames.size(), 3u);
    EXPECT_TRUE(b.frames[0].stop);
    EXPECT_FALSE(b.frames[0].reportsState);
    EXPECT_TRUE(b.frames[1].reportsState);
    EXPECT_FALSE(b.frames[2].stop);
    EXPECT_EQ(b.frameTargets, (std::vector<std::vector<std::string>>{{}, {"icon", "pic"}}));
    // Four properties are set somewhere: each frame shows all four.
    for (const movie::FrameDefinition& frame : b.frames) {
        EXPECT_EQ(frame.changes.size(), 4u);
    }
    const auto find = [](const movie::FrameDefinition& frame, movie::FrameProperty property) {
        for (const movie::FrameChange& change : frame.changes) {
            if (change.property == property) {
                return change;
            }
        }
        ADD_FAILURE() << "a property is missing from a frame";
        return movie::FrameChange{};
    };
    // What a frame does not set it shows as the file places it.
    EXPECT_EQ(find(b.frames[1], movie::FrameProperty::Colour).colour, 0x101010u);
    EXPECT_EQ(find(b.frames[0], movie::FrameProperty::Source).source, "a.png");
    EXPECT_TRUE(find(b.frames[2], movie::FrameProperty::Visible).flag);
    EXPECT_EQ(find(b.frames[1], movie::FrameProperty::Source).source, "b.png");
    EXPECT_FALSE(find(b.frames[0], movie::FrameProperty::Border).flag);
}

TEST(MovieReaderTest, FramesThatChangeTooMuchAreRefused)
{
    // Every frame shows what any frame of its clip sets: 200 clips of 256 frames, one of which
    // sets four properties, make 204,800 changes, more than a movie may hold.
    std::string clip = "<frame><set x=\"1\" y=\"1\" alpha=\"50\" visible=\"0\"/></frame>";
    for (int i = 1; i < 256; ++i) {
        clip += "<frame/>";
    }
    std::string text = "<movie>";
    for (int i = 0; i < 200; ++i) {
        text += "<clip name=\"c" + std::to_string(i) + "\">" + clip + "</clip>";
    }
    text += "</movie>";
    const movie::MovieReadResult refused = movie::readMovie(text.data(), text.size());
    EXPECT_FALSE(refused.movie);
    EXPECT_NE(refused.error.find("change more than"), std::string::npos) << refused.error;
}

} // namespace
} // namespace MovieTest
