// Movies drawn by the movie runtime on the GL device (Mesa's software rasteriser): the bundled
// main menu with its text in the bundled Latin glyph library's font (the window's background
// colour fills its corners, the title's box holds text pixels), and an image's texture.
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

// Renders movies through the whole path from bytes to pixels and compares the result with exact
// colours. A MovieDefinition comes from readMovie, a MovieView lays it out in a Viewport, and a
// bound Renderer draws it between beginFrame and endFrame; the render target is then read back and
// sampled with pixelAt. The device has to be made first, since the renderer binds to it, and the
// clear must come before the drawing. The loader uses EXPECT because an ASSERT cannot leave a
// function that returns a value, so its caller checks the pointer for null.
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

// Largest difference in any one of blue, green and red; alpha, in the top byte, is left out. For
// kWindowColour and kTitleColour the differences are 186, 197 and 197, so the result is 197.
int channelDistance(D3DCOLOR a, D3DCOLOR b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Both channels become int before the subtraction, because D3DCOLOR is unsigned and a
        // negative difference would wrap round.
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

using MoviePixels = PixelFixture;

TEST_F(MoviePixels, TheMainMenuWindowsBackgroundFillsItsCornersAndItsTitleIsDrawnInText)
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
    // With the movie's own background transparent, the cleared colour stays visible round the
    // window, which the checks outside it rely on.
    view.setBackgroundAlpha(0.0f);
    // The scale is in percent: at 50 a stage position of 80 lands on pixel 40.
    view.setVariable("_level0._xscale", movie::Value(50.0));
    view.setVariable("_level0._yscale", movie::Value(50.0));
    movie::Viewport viewport;
    viewport.bufferWidth = kFrameWidth;
    viewport.bufferHeight = kFrameHeight;
    view.setViewport(viewport);

    {
        // The renderer lives only inside this block, so it is gone before the surface is read; the
        // fonts it points to are declared outside and outlive it.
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
    // GetRenderTarget adds a reference to the surface, which the Release below gives back.
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "main-menu");
    back->Release();
    // A picture of the wrong size ends the test here, before pixels are looked up by pitch and
    // row.
    ASSERT_EQ(picture.size(), pitch * kFrameHeight);

    // The window spans (80, 80)-(640, 1120) of the stage: (40, 40)-(320, 560) at half size.
    EXPECT_EQ(pixelAt(picture, pitch, 41, 41), kWindowColour) << "the window's top left corner";
    EXPECT_EQ(pixelAt(picture, pitch, 318, 558), kWindowColour) << "its bottom right corner";
    EXPECT_EQ(pixelAt(picture, pitch, 38, 38), kCleared) << "outside the window, what was there";
    EXPECT_EQ(pixelAt(picture, pitch, 600, 300), kCleared);

    // The title's box: (120, 120)-(600, 180) of the stage, (60, 60)-(300, 90) at half size.
    int inked = 0;
    int bright = 0;
    // Any pixel that differs from the fill counts as inked, blended glyph edges included. Only
    // those within 16 of the title's colour on each channel count as bright, and as the two
    // colours lie 197 apart, a bright pixel is always an inked one too.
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

TEST_F(MoviePixels, AnImageShowsItsTexturesColoursStretchedOverItsBox)
{
    // The frame has the size of the movie's stage, so stage units and pixels coincide and the
    // image covers (8, 8)-(40, 24).
    ASSERT_NE(makeDevice(D3DDEVTYPE_HAL, 64, 32), nullptr);
    const std::string source = R"(<movie width="64" height="32">
        <image name="flag" src="flag.dds" x="8" y="8" width="32" height="16"/>
      </movie>)";
    movie::MovieReadResult read = movie::readMovie(source.data(), source.size());
    ASSERT_TRUE(read.movie) << read.error;
    movie::MovieView view(read.movie);
    view.setBackgroundAlpha(0.0f);
    movie::Viewport viewport;
    viewport.bufferWidth = 64;
    viewport.bufferHeight = 32;
    view.setViewport(viewport);
    {
        movie::Renderer renderer;
        ASSERT_TRUE(renderer.bind(device));
        // Two texels: red on the left, blue on the right.
        renderer.setImageSource([](IDirect3DDevice9* on, const std::string&) -> IDirect3DTexture9* {
            IDirect3DTexture9* texture = nullptr;
            // A managed texture can be locked directly, so the texels are written without a
            // staging surface.
            if (FAILED(on->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
                return nullptr;
            }
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
                static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFFFF0000u;
                static_cast<std::uint32_t*>(locked.pBits)[1] = 0xFF0000FFu;
                texture->UnlockRect(0);
            }
            return texture;
        });
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), S_OK);
        ASSERT_TRUE(renderer.beginFrame());
        view.display(renderer);
        renderer.endFrame();
    }
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), S_OK);
    std::size_t pitch = 0;
    const auto picture = readSurface(back, &pitch, "image");
    back->Release();
    // The samples sit near the box's ends, where filtering cannot mix the texels: the centre of
    // pixel 9 is 1.5 / 32 of the way across, or 0.09 of the two texels, well before the first
    // texel's centre at 0.5.
    EXPECT_EQ(pixelAt(picture, pitch, 9, 9), 0xFFFF0000u) << "the left texel at the box's left";
    EXPECT_EQ(pixelAt(picture, pitch, 38, 22), 0xFF0000FFu) << "the right texel at its right";
    EXPECT_EQ(pixelAt(picture, pitch, 7, 7), kCleared);
    // Column 40 is the first one past the right edge, 8 + 32, at a height the image does cover.
    EXPECT_EQ(pixelAt(picture, pitch, 40, 16), kCleared);
}

} // namespace
} // namespace PixelTest
