// Text with real metrics: DejaVu Sans from the system's font folders shaped by HarfBuzz, its
// glyphs rasterised by FreeType into the glyph atlas, and text fields drawn from the atlas on the
// recording device. (Every other test of the runtime measures with the fixed metrics.)
#include "MovieFiles.h"

#include "platform/movie/FontLibrary.h"
#include "platform/movie/GlyphAtlas.h"
#include "platform/render/RecordingDevice.h"
#include "support/RecordingDeviceSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace MovieTest {
namespace {

// Loads two real fonts. The tests compare widths and heights with each other instead of with fixed
// numbers, since exact metrics depend on the font installed.
class GlyphAtlasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // The order matters: the font added first is the one an unknown name falls back to. The
        // tests fail here when the font files cannot be found.
        ASSERT_TRUE(fonts.addFont("$NormalFont", "DejaVuSans.ttf", &error)) << error;
        ASSERT_TRUE(fonts.addFont("$BoldFont", "DejaVuSans-Bold.ttf", &error)) << error;
        face = fonts.face("$NormalFont");
        ASSERT_NE(face, nullptr);
    }

    // Measures the text as a single line, with no wrap width and no font name, so the first font
    // is used.
    double width(std::u16string_view text, double size = 20.0) const
    {
        return metrics.measure({text, size, false, 0.0, {}}).width;
    }

    // The glyph of a character at a pixel size.
    const movie::GlyphAtlas::Entry& glyphOf(char16_t character, int pixelSize)
    {
        // Shaping turns the character into the font's own glyph index, which is what the atlas is
        // asked for. A single character is expected to give at least one glyph, and at(0) throws
        // if it gives none.
        const std::u16string text(1, character);
        return atlas.glyph(*face, face->shape(text, pixelSize).at(0).index, pixelSize);
    }

    movie::FontLibrary fonts;
    const movie::FontFace* face = nullptr;
    // Keeps to the fonts declared above it, so that member has to stay first.
    movie::ShapedTextMetrics metrics{fonts};
    movie::GlyphAtlas atlas;
};

TEST_F(GlyphAtlasTest, TextIsMeasuredByItsShapedAdvances)
{
    EXPECT_LT(width(u"AV"), width(u"A") + width(u"V")) << "the pair is kerned";
    EXPECT_GT(width(u"WWWW"), 2.0 * width(u"iiii")) << "proportional, not fixed";
    // Doubling the size doubles the width exactly, so advances must not be rounded to whole pixels
    // at each size.
    EXPECT_DOUBLE_EQ(width(u"Lübeck", 40.0), 2.0 * width(u"Lübeck", 20.0));
    EXPECT_DOUBLE_EQ(width(u"two\nlines"), width(u"twolines")) << "a single line drops its breaks";

    // Multi-line with a wrap width of 0, which means no wrapping. Its height is that of one line
    // and serves as the unit below.
    const movie::TextExtent one = metrics.measure({u"one", 20.0, true, 0.0, {}});
    EXPECT_GT(one.height, 20.0);
    EXPECT_LT(one.height, 20.0 * 1.5);
    // Wrapped at the space that overflows the width; a line break always ends a line.
    const double room = width(u"one two") + 1.0;
    // The room is one unit more than "one two" needs, so only "three" moves to a second line.
    const movie::TextExtent wrapped = metrics.measure({u"one two three", 20.0, true, room, {}});
    EXPECT_DOUBLE_EQ(wrapped.height, 2.0 * one.height);
    // The width is that of the longest line, and the space at which it was broken does not count.
    EXPECT_DOUBLE_EQ(wrapped.width, width(u"one two"));
    // The empty line between the two breaks takes up a full line height.
    EXPECT_DOUBLE_EQ(metrics.measure({u"a\n\nb", 20.0, true, 0.0, {}}).height, 3.0 * one.height);

    // A field's font by name, through the font map; an unknown name draws with the first font.
    EXPECT_GT(metrics.measure({u"Riga", 20.0, false, 0.0, "$BoldFont"}).width, width(u"Riga"));
    // The name is not known yet and falls back to the first font. Once mapped, it must lead to the
    // bold one, even though it was looked up before.
    EXPECT_EQ(fonts.face("$TitleFont"), face);
    fonts.mapFont("$TitleFont", "$BoldFont");
    EXPECT_EQ(fonts.face("$TitleFont"), fonts.face("$BoldFont"));
    EXPECT_NE(fonts.face("$TitleFont"), face);
}

TEST_F(GlyphAtlasTest, GlyphsAreRasterisedOnceIntoSlotsThatDoNotOverlap)
{
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        const movie::GlyphAtlas::Entry& entry = glyphOf(c, 20);
        ASSERT_GT(entry.width, 0) << static_cast<char>(c);
        EXPECT_LE(entry.height, movie::GlyphAtlas::kSlotHeight);
        EXPECT_DOUBLE_EQ(entry.scale, 1.0);
        EXPECT_GT(entry.top, 0) << "above the baseline";
        // The strongest coverage within the glyph's box. Reaching 255 shows that the entry points
        // at real ink and not at an empty part of the atlas.
        std::uint8_t most = 0;
        for (int y = entry.y; y < entry.y + entry.height; ++y) {
            for (int x = entry.x; x < entry.x + entry.width; ++x) {
                most = std::max(most, atlas.coverageAt(x, y));
            }
        }
        EXPECT_EQ(most, 255) << "a covered pixel of " << static_cast<char>(c);
        // The right and lower bounds are exclusive: a glyph at x = 10 that is 12 wide ends at 22.
        boxes.push_back({entry.x, entry.y, entry.x + entry.width, entry.y + entry.height});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            // Two boxes are apart if the gap in at least one direction is no smaller than the
            // padding, which keeps neighbours out of a glyph's edge when it is sampled.
            const bool apart = a.x1 + movie::GlyphAtlas::kPadding <= b.x0 ||
                               b.x1 + movie::GlyphAtlas::kPadding <= a.x0 ||
                               a.y1 + movie::GlyphAtlas::kPadding <= b.y0 || b.y1 + movie::GlyphAtlas::kPadding <= a.y0;
            EXPECT_TRUE(apart) << "glyphs " << i << " and " << j;
        }
    }
    // Q at size 20 was drawn in the loop above, so asking again must neither add an entry nor move
    // the glyph.
    const std::size_t count = atlas.glyphCount();
    const movie::GlyphAtlas::Entry& again = glyphOf(u'Q', 20);
    EXPECT_EQ(atlas.glyphCount(), count) << "rasterised once";
    EXPECT_EQ(again.x, boxes[u'Q' - u'A'].x0);
    EXPECT_EQ(glyphOf(u' ', 20).width, 0) << "a space has nothing to draw";

    // A glyph drawn larger than a slot is rasterised smaller and stretched.
    const movie::GlyphAtlas::Entry& large = glyphOf(u'g', 200);
    EXPECT_LE(large.height, movie::GlyphAtlas::kSlotHeight);
    // The scale is the factor by which the stored glyph is stretched when drawn. It is 1 for
    // glyphs that fit, as checked above.
    EXPECT_GT(large.scale, 3.0);
    // Size 200 is 5 times size 40, so the stretched height should match 5 times the small glyph's.
    // The tolerance allows for both heights being whole pixels.
    EXPECT_NEAR(large.height * large.scale, glyphOf(u'g', 40).height * 5.0, 12.0);
}

TEST_F(GlyphAtlasTest, AFullAtlasStartsAgainEmpty)
{
    const std::uint32_t generation = atlas.generation();
    int size = 8;
    char16_t c = u'A';
    // Asks for A to Z at one size after another, so each call needs a new slot, until the atlas
    // runs out of room and shows it by a new generation.
    while (atlas.generation() == generation) {
        glyphOf(c, size);
        c = c == u'Z' ? u'A' : static_cast<char16_t>(c + 1);
        if (c == u'A') {
            ++size;
        }
        // Ends the loop with a failure if the generation never changes, instead of letting it run
        // for ever.
        ASSERT_LT(size, 48) << "the atlas never filled";
    }
    EXPECT_EQ(atlas.glyphCount(), 1u) << "only the glyph that did not fit";
    const movie::GlyphAtlas::Entry& first = glyphOf(c == u'A' ? u'Z' : static_cast<char16_t>(c - 1), size);
    EXPECT_EQ(first.x, movie::GlyphAtlas::kPadding);
    EXPECT_EQ(first.y, movie::GlyphAtlas::kPadding);
}

TEST_F(GlyphAtlasTest, ATextFieldDrawsOneAtlasQuadPerInkedGlyphInItsColour)
{
    TestSupport::RecordingDeviceSetup setup{1920, 1200};
    ASSERT_TRUE(setup.made());
    movie::Renderer renderer;
    ASSERT_TRUE(renderer.bind(setup.device));
    // The view lays the text out with metrics over these same fonts, so the glyphs drawn match the
    // widths measured.
    renderer.setFonts(&fonts);
    movie::MovieView view{readText(R"(<movie>
        <text name="t" x="100" y="50" width="400" height="40" size="20" color="#FF8000" text="AV A"/>
      </movie>)"),
                          metrics};
    view.setBackgroundAlpha(0.0f);
    d3d::callLog().clear();
    ASSERT_TRUE(renderer.beginFrame());
    view.display(renderer);
    renderer.endFrame();
    const auto& log = d3d::callLog();
    // "AV A" has three letters with ink. Each is a strip of two triangles.
    EXPECT_EQ(log.count("DrawPrimitive(5, 0, 2)"), 3u) << "the space draws nothing";
    EXPECT_EQ(renderer.quadsDrawn(), 3u);
    int created = 0;
    int colours = 0;
    for (const std::string& line : log.lines) {
        // Format 28 is D3DFMT_A8, one byte of coverage per pixel.
        created += line.rfind("CreateTexture(512, 512, 1, 0x0, 28,", 0) == 0 ? 1 : 0;
        // The colour #FF8000 gives red 1 and green 128 / 255 = 0.501961. The prefix is cut short
        // so that the later digits do not matter.
        colours += line.rfind("SetPixelShaderConstantF(0, 2: 1 0.50", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(created, 1) << "one coverage atlas";
    EXPECT_EQ(colours, 3) << "each glyph in the text colour, as coverage";

    // The atlas texture holds what was rasterised.
    const movie::GlyphAtlas::Entry& a = renderer.glyphAtlas().glyph(*face, face->shape(u"A", 20).at(0).index, 20);
    IDirect3DTexture9* texture = renderer.glyphAtlas().texture(setup.device);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    int same = 0;
    // Rows in the locked texture are Pitch bytes apart, which may be more than the width, so the
    // offset must not be computed from the atlas size.
    for (int y = a.y; y < a.y + a.height; ++y) {
        for (int x = a.x; x < a.x + a.width; ++x) {
            same += static_cast<const std::uint8_t*>(locked.pBits)[y * locked.Pitch + x] ==
                            renderer.glyphAtlas().coverageAt(x, y)
                        ? 1
                        : 0;
        }
    }
    // Unlocked before anything is drawn again, since the same texture serves the frames below.
    texture->UnlockRect(0);
    EXPECT_EQ(same, a.width * a.height);

    // A new text is laid out again; so is a new size.
    const auto drawnQuads = [&] {
        d3d::callLog().clear();
        EXPECT_TRUE(renderer.beginFrame());
        view.display(renderer);
        renderer.endFrame();
        return d3d::callLog().count("DrawPrimitive(5, 0, 2)");
    };
    ASSERT_TRUE(view.setVariable("_level0.t.text", movie::Value(u"Riga Reval")));
    // "Riga Reval" has ten characters, and the space draws nothing.
    EXPECT_EQ(drawnQuads(), 9u);
    // The constants of the last glyph, kept for comparison: its position and size both depend on
    // the text size.
    const std::string before = d3d::callLog().matching("SetVertexShaderConstantF(0, 3:").back();
    // The size in the markup overrides the field's own 20. The number of quads stays at 9, so only
    // the changed constants show that the text was laid out anew.
    ASSERT_TRUE(view.setVariable("_level0.t.htmlText", movie::Value(u"<font size='30'>Riga Reval</font>")));
    EXPECT_EQ(drawnQuads(), 9u);
    EXPECT_NE(d3d::callLog().matching("SetVertexShaderConstantF(0, 3:").back(), before) << "larger glyphs";
    renderer.unbind();
}

} // namespace
} // namespace MovieTest
