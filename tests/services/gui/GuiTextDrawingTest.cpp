// The player's text and pictures: the glyph library's fonts (DejaVu Sans from the system's font
// folders) and the locale's font map set up with the player, the movies measuring with them, and
// image files of the file tree drawn as textures on the recording device.
#include "GuiFixture.h"

#include "core/Hash.h"
#include "core/Vfs/FsRoot.h"
#include "platform/render/RecordingDevice.h"
#include "platform/window/Window.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "platform/movie/BoundTexture.h"
#include "services/gui/GuiImageLoader.h"
#include "support/DdsFile.h"
#include "support/Eventually.h"
#include "support/RecordedReports.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace GuiTest {
namespace {

using movie::Value;
using NGFxGUI::CGFxPlayer;

// The tests run a real player over a recording render device and judge drawing by the logged
// device calls. The files served to the core mix bundled font resources with small movies and a
// generated DDS picture. A test first polls init() until the player is set up, then creates a
// movie, clears the call log and displays frames, so that the log holds the calls of those frames
// alone. Text is also measured through the movie's own variables, and a replaceable image loader
// covers pictures that change between frames.
std::string bundled(const std::string& name)
{
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that
    // can't be opened gives an empty string here, not an error, so the failure would only appear
    // later in a test.
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the file tree the core is started with. The glyph library that names a font file which
// doesn't exist, and the image whose source isn't in the tree, are there on purpose for the
// failure cases. The emblem is stored in lower case but requested as "Ui/Emblem.dds", which
// exercises the lookup by name in any letter case.
TestSupport::FolderFiles files()
{
    const std::vector<char> dds = TestSupport::ddsFile(TestSupport::DdsLayout{});
    return {
        {"ui/glyph_lib_latin.swf", bundled("glyph_lib_latin.swf")},
        {"ui/locale/dede/fontmap.fontmap", bundled("locale/dede/fontmap.fontmap")},
        {"ui/glyph_lib_missing.swf", "<movie><font name=\"$NormalFont\" file=\"NoSuchFont.ttf\"/></movie>"},
        {"ui/emblem.dds", std::string(dds.begin(), dds.end())},
        {"ui/GuiTexts.swf", R"(<movie>
            <text name="wide" width="400" height="30" size="20" text="WWWW"/>
            <text name="narrow" width="400" height="30" size="20" text="iiii"/>
            <text name="title" width="400" height="30" size="20" font="$TitleFont" text="WWWW"/>
            <image name="emblem" src="Ui/Emblem.dds" x="10" y="100" width="64" height="64"/>
            <image name="lost" src="ui/nothing.dds" x="10" y="200" width="64" height="64"/>
          </movie>)"},
        {"ui/GuiPictures.swf", R"(<movie>
            <image name="flag" src="IMG://3d/flag" x="20" y="40" width="32" height="16"/>
          </movie>)"},
    };
}

class GuiTextDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.started());
        // Clears the script and log state shared by all tests before the device is made, so
        // nothing from an earlier test leaks in.
        d3d::resetScript();
        device = Core::makeRef<Render::Device_Dx9>();
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.window = &window;
        device->setup(&settings);
    }

    // The player goes first because it draws through the device; the device is shut down and
    // released next, and the shared script is reset once nothing uses it. Since one test shuts the
    // player down itself, a second shutdown has to be harmless.
    void TearDown() override
    {
        player->shutdown();
        device->shutdown();
        device.reset();
        d3d::resetScript();
    }

    // Meant to be called repeatedly through eventually(): each attempt runs one core frame and
    // then tries the setup again, so loading can move on between attempts. A null name is passed
    // on as hash 0, which stands for having no glyph library or no font map.
    bool init(const char* glyphLibrary, const char* fontMap)
    {
        TestSupport::StartedCore::frame();
        return player->init(device.get(), nullptr, Core::FsRoot::instance()->root(),
                            glyphLibrary != nullptr ? Core::hashString(0, glyphLibrary) : 0,
                            fontMap != nullptr ? Core::hashString(0, fontMap) : 0);
    }

    // "textWidth" of the field in the movie.
    static double width(NGFxGUI::GuiMovieBase* movie, const char* field)
    {
        return movie->instance()->getVariable(std::string("_level0.") + field + ".textWidth").toNumber();
    }

    // Declared first, so the core is started before the window, device and player exist and is
    // destroyed after them.
    TestSupport::StartedCore core{files()};
    window::RecordingWindow window;
    Core::RefPtr<Render::Device_Dx9> device;
    Core::RefPtr<CGFxPlayer> player = Core::makeRef<CGFxPlayer>();
};

TEST_F(GuiTextDrawingTest, TheGlyphLibrarysFontsMeasureTheMoviesTextAndTheFontMapChoosesAmongThem)
{
    ASSERT_TRUE(TestSupport::eventually(
        [&] { return init("/ui/glyph_lib_latin.swf", "/ui/locale/dede/fontmap.fontmap"); }, "the player set up"));
    ASSERT_NE(player->fonts(), nullptr);
    ASSERT_FALSE(player->fonts()->empty());
    EXPECT_EQ(player->fonts()->face("$TitleFont"), player->fonts()->face("$BoldFont")) << "mapped by the locale";
    EXPECT_NE(player->fonts()->face("$TitleFont"), player->fonts()->face("$NormalFont"));
    NGFxGUI::GuiMovieBase* movie = player->createMovie("Ui/GuiTexts.swf", nullptr, false, 4, 0);
    ASSERT_NE(movie, nullptr);
    // Both fields hold four characters at the same size, so fixed metrics would make them equal;
    // the difference can only come from the glyphs themselves.
    EXPECT_GT(width(movie, "wide"), 2.0 * width(movie, "narrow")) << "the glyphs' own advances";
    EXPECT_GT(width(movie, "title"), width(movie, "wide")) << "the title in the bold font";

    // Drawn: a quad of the glyph atlas for each of the twelve glyphs.
    d3d::callLog().clear();
    ASSERT_TRUE(player->display());
    int glyphs = 0;
    for (const std::string& line : d3d::callLog().lines) {
        // rfind with position 0 is a prefix test: it looks for a match at the start of the line
        // only.
        glyphs += line.rfind("SetPixelShaderConstantF(0, 2: 0 0 0 1 1 0 0 0)", 0) == 0 ? 1 : 0;
    }
    // Three text fields of four characters each make 3 × 4 = 12. The pictures in the same movie
    // don't set these constants.
    EXPECT_EQ(glyphs, 12);
}

TEST_F(GuiTextDrawingTest, WithoutFontsTheMoviesMeasureWithTheFixedMetricsAndDrawNoText)
{
    const TestSupport::RecordedReports reports;
    ASSERT_TRUE(TestSupport::eventually([&] { return init("/ui/glyph_lib_missing.swf", nullptr); }, "the player set up"));
    EXPECT_TRUE(reports.said("NoSuchFont.ttf")) << "the font that is not there is reported";
    ASSERT_NE(player->fonts(), nullptr);
    EXPECT_TRUE(player->fonts()->empty());
    NGFxGUI::GuiMovieBase* movie = player->createMovie("Ui/GuiTexts.swf", nullptr, false, 4, 0);
    ASSERT_NE(movie, nullptr);
    // The fixed metrics give 5 pixels a character at size 10, so 10 at size 20, and four
    // characters measure 40 whatever the letters are.
    EXPECT_DOUBLE_EQ(width(movie, "wide"), 40.0);
    EXPECT_DOUBLE_EQ(width(movie, "narrow"), 40.0);
    d3d::callLog().clear();
    ASSERT_TRUE(player->display());
    EXPECT_TRUE(d3d::callLog().matching("SetPixelShaderConstantF(0, 2: 0 0 0 1 1").empty());
}

TEST_F(GuiTextDrawingTest, AnImageFileOfTheTreeIsDrawnAsItsTextureAndAMissingOneIsReportedOnce)
{
    const TestSupport::RecordedReports reports;
    ASSERT_TRUE(TestSupport::eventually([&] { return init(nullptr, nullptr); }, "the player set up"));
    ASSERT_NE(player->createMovie("Ui/GuiTexts.swf", nullptr, false, 4, 0), nullptr);
    d3d::callLog().clear();
    // Displayed twice so that work done once (making the texture, reporting the missing file) can
    // be told from work done in each frame.
    ASSERT_TRUE(player->display());
    ASSERT_TRUE(player->display());
    // The file's name is found in any letter case; its picture covers the image's box (the
    // stage scaled for the display's 1280 × 720), once a frame.
    const auto textured = d3d::callLog().matching("SetVertexShaderConstantF(0, 3:");
    ASSERT_EQ(textured.size(), 2u) << "the emblem in each frame, nothing for the missing picture";
    const double scale = player->uiScale;
    char shape[160];
    // The expected line lists x, y and width, two zeros, then height. Each product is rounded to
    // float first, because the device receives floats; printing the unrounded double could differ
    // in the last digit shown.
    std::snprintf(
        shape, sizeof shape, "SetVertexShaderConstantF(0, 3: %g %g %g 0 0 %g 1280 720 0 0 1 1)",
        static_cast<double>(static_cast<float>(10 * scale)), static_cast<double>(static_cast<float>(100 * scale)),
        static_cast<double>(static_cast<float>(64 * scale)), static_cast<double>(static_cast<float>(64 * scale)));
    EXPECT_EQ(textured[0], shape);
    EXPECT_EQ(d3d::callLog().matching("CreateTexture(4, 4, 1, 0x0, 21,").size(), 1u) << "made once";
    // Two frames went by, yet the missing picture is reported a single time.
    EXPECT_EQ(reports.count("\"/ui/nothing.dds\""), 1);

}

// An image loader over one texture of the test's, which the test may replace between frames.
class OneTextureLoader final : public NGFxGUI::ImageLoader {
public:
    class Info final : public NGFxGUI::ImageInfo {
    public:
        explicit Info(IDirect3DTexture9* texture) { m_bound.InitTexture(texture); }
        // The reported size matches the box of the flag in the movie, not the 8 × 8 textures used
        // by the test.
        std::uint32_t GetWidth() const override { return 32; }
        std::uint32_t GetHeight() const override { return 16; }
        movie::BoundTexture* GetTexture(movie::Renderer*) override { return &m_bound; }
        int kind() const override { return kKindCustom; }

    private:
        movie::BoundTexture m_bound;
    };

    Core::RefPtr<NGFxGUI::ImageInfo> LoadImage(const char* address) override
    {
        addresses.emplace_back(address);
        // With no texture set, a null result tells the player that there is no picture for now.
        if (texture == nullptr) {
            return nullptr;
        }
        // A new Info is built for each request, so a texture swapped between frames is picked up
        // by the next one. The temporary keeps the object alive until the returned pointer has its
        // own reference.
        return Core::RefPtr<NGFxGUI::ImageInfo>(Core::makeRef<Info>(texture).get());
    }

    IDirect3DTexture9* texture = nullptr;
    std::vector<std::string> addresses;
};

TEST_F(GuiTextDrawingTest, APictureOfTheImageLoaderIsAskedForAtEveryFrameAndDrawnWhileItHasATexture)
{
    ASSERT_TRUE(TestSupport::eventually([&] { return init(nullptr, nullptr); }, "the player set up"));
    const auto loader = Core::makeRef<OneTextureLoader>();
    player->setImageLoader(loader.get());
    ASSERT_NE(player->createMovie("Ui/GuiPictures.swf", nullptr, false, 4, 0), nullptr);
    IDirect3DDevice9* d3d = device->d3dDevice();
    IDirect3DTexture9* first = nullptr;
    IDirect3DTexture9* second = nullptr;
    ASSERT_EQ(d3d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &first, nullptr), S_OK);
    ASSERT_EQ(d3d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second, nullptr), S_OK);

    d3d::callLog().clear();
    ASSERT_TRUE(player->display());
    EXPECT_TRUE(d3d::callLog().matching("SetVertexShaderConstantF(0, 3:").empty()) << "no texture, no picture";

    // The game's picture is made anew (another texture): the next frame draws that one.
    for (IDirect3DTexture9* texture : {first, second}) {
        loader->texture = texture;
        d3d::callLog().clear();
        ASSERT_TRUE(player->display());
        EXPECT_EQ(d3d::callLog().matching("SetVertexShaderConstantF(0, 3:").size(), 1u);
    }
    // One request came from the frame without a texture and one from each of the two frames with
    // one. An empty answer is therefore not remembered, and neither is a picture.
    EXPECT_EQ(loader->addresses, (std::vector<std::string>{"IMG://3d/flag", "IMG://3d/flag", "IMG://3d/flag"}));

    // The renderer held its own reference of each: the test's are the last.
    player->shutdown();
    // Release returns the count that remains. Zero after the player's shutdown proves that no
    // reference to the texture was left behind; checking before the shutdown would still count the
    // renderer's.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

} // namespace
} // namespace GuiTest
