// The bundled main-menu movie drawn by the movie runtime on the GL device (Mesa's software
// rasteriser), its text in the bundled Latin glyph library's font: the window's background
// colour fills its corner, and the title's box holds text pixels.
#include "platform/movie/FontLibrary.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"
#include "platform/render/pixels/PixelFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace PixelTest {
namespace {

std::shared_ptr<const movie::MovieDefinition> bundledMovie(const std::string& name)
{
    std::ifstream file(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    movie::MovieReadResult read = movie::readMovie(bytes.data(), bytes.size());
    EXPECT_TRUE(read.movie) << name << ": " << read.error;
    return read.movie;
}

constexpr UINT kFrameWidth = 960;
constexpr UINT kFrameHeight = 600;
constexpr D3DCOLOR kCleared = 0xFF87CEFAu;
constexpr D3DCOLOR kWindowColour = 0xFF2B2118u; // the menu window's fill
constexpr D3DCOLOR kTitleColour = 0xFFF0E6D2u;

int channelDistance(D3DCOLOR a, D3DCOLOR b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

using MainMenuPixels = PixelFixture;

TEST_F(MainMenuPixels, TheMenuWindowsBackgroundFillsItsCornerAndItsTitleIsDrawnInText)
{
    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL, kFrameWidth, kFrameHeight), nullptr);
    const auto menu = bundledMovie("GuiMainMenu.swf");
    const auto library = bundledMovie("glyph_lib_latin.swf");
    ASSERT_TRUE(menu && library);
    movie::FontLibrary fonts;
    const std::vector<std::string> problems = fonts.addFonts(*library);
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_FALSE(fonts.empty());
    const movie::ShapedTextMetrics metrics(fonts);

    // The stage at half size, as the player scales it for a small display.
    movie::MovieView view(menu, metrics);
    view.advance(0.01f);
    view.setBackgroundAlpha(0.0f);
    view.setVariable("_level0._xscale", movie::Value(50.0));
    view.setVariable("_level0._yscale", movie::Value(50.0));
    movie::Viewport viewport;
    viewport.bufferWidth = kFrameWidth;
    viewport.bufferHeight = kFrameHeight;
    view.setViewport(viewport);

    {
        movie::Renderer renderer;
        ASSERT_TRUE(renderer.bind(device));
        renderer.setFonts(&fonts);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), S_OK);
        ASSERT_TRUE(renderer.beginFrame());
        view.display(renderer);
        renderer.endFrame();
        EXPECT_GT(renderer.quadsDrawn(), 5u) << "the window and the title's glyphs";
    }

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "main-menu");
    back->Release();
    ASSERT_EQ(picture.size(), pitch * kFrameHeight);

    // The window spans (80, 80)-(640, 1120) of the stage: (40, 40)-(320, 560) at half size.
    EXPECT_EQ(pixelAt(picture, pitch, 41, 41), kWindowColour) << "the window's top left corner";
    EXPECT_EQ(pixelAt(picture, pitch, 318, 558), kWindowColour) << "its bottom right corner";
    EXPECT_EQ(pixelAt(picture, pitch, 38, 38), kCleared) << "outside the window, what was there";
    EXPECT_EQ(pixelAt(picture, pitch, 600, 300), kCleared);

    // The title's box: (120, 120)-(600, 180) of the stage, (60, 60)-(300, 90) at half size.
    int inked = 0;
    int bright = 0;
    for (std::size_t y = 60; y < 90; ++y) {
        for (std::size_t x = 60; x < 300; ++x) {
            const D3DCOLOR pixel = pixelAt(picture, pitch, x, y);
            inked += pixel != kWindowColour ? 1 : 0;
            bright += channelDistance(pixel, kTitleColour) <= 16 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 200) << "text pixels, not the background, in the title's box";
    EXPECT_GT(bright, 50) << "glyphs covered fully show the title's colour";
    // Below the title the window is plain.
    for (std::size_t x = 60; x < 300; x += 7) {
        EXPECT_EQ(pixelAt(picture, pitch, x, 200), kWindowColour) << "x " << x;
    }
}

} // namespace
} // namespace PixelTest
