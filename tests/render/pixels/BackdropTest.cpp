// The boot screen's pass on the GL device: the built-in backdrop material (its effect compiled
// from the executable's resources) draws the logo on a quad that keeps the logo's aspect ratio,
// the rest of the screen cleared to black.
#include "render/MaterialFixture.h"
#include "support/ImageFiles.h"
#include "support/ReplacedInstance.h"

#include "core/Vfs/GenericManager.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/pixels/PixelFixture.h"
#include "platform/render/pixels/PngFrames.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Helpers/BackdropPass.h"
#include "render/ParameterTypes.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kLogo = 0x306090u;
constexpr std::uint32_t kTop = 0xC02010u;
constexpr std::uint32_t kBottom = 0x10C020u;
constexpr std::uint32_t kBlack = 0x000000u;

class Backdrop : public RenderTest::MaterialFixture {
protected:
    // The material's source is read through a generic manager and its data through the type
    // library, as the program's start-up sets them up.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        m_sources = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        m_sources->setBudget(0x100000);
        m_generic.emplace(m_sources.get());
    }

    void TearDown() override
    {
        frame();
        m_sources->setBudget(0);
        m_generic.reset();
        m_sources.reset();
        MaterialFixture::TearDown();
    }

    // One frame of the pass; the back buffer's picture (A8R8G8B8, top row first).
    std::vector<std::uint8_t> drawFrame(Render::Context& pass, std::uint32_t& width, std::uint32_t& height)
    {
        device->beginFrame();
        device->submit(&pass);
        device->endFrame();
        return PixelTest::backBufferPicture(device->d3dDevice(), &width, &height);
    }

    static std::uint32_t colourAt(const std::vector<std::uint8_t>& picture, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        if (at + 3 >= picture.size()) {
            return 0xFFFFFFFFu;
        }
        return picture[at] | (picture[at + 1] << 8) | (picture[at + 2] << 16); // blue, green, red
    }

private:
    Core::RefPtr<Core::GenericManager> m_sources;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
};

TEST_F(Backdrop, TheSampleMaterialShowsTheLogoAtTheCentreOnAQuadOfTheLogosShape)
{
    ASSERT_NE(gl::glDevice(device->d3dDevice()), nullptr) << "drawn by the GL device";

    // A logo a quarter as wide as it is tall: a band on top, the logo's colour in the middle
    // half, another band below.
    std::vector<std::uint8_t> pixels(4 * 16 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::size_t row = i / (4 * 4);
        const std::uint32_t colour = row < 4 ? kTop : row >= 12 ? kBottom : kLogo;
        pixels[i] = (colour >> 16) & 0xFF;
        pixels[i + 1] = (colour >> 8) & 0xFF;
        pixels[i + 2] = colour & 0xFF;
        pixels[i + 3] = 0xFF;
    }
    addFile("vl_logo.dds", TestSupport::pngFile(4, 16, 4, pixels));
    // The program registers the shaders beside every effect of the tree, the built-in one too.
    ASSERT_TRUE(Render::Device_Dx9::registerShaderHandles(nullptr));

    const Core::RefPtr<Render::Context> pass = Render::createBackdropPass(*device);
    ASSERT_TRUE(pass);
    EXPECT_STREQ(pass->passName(), "backdrop");
    EXPECT_EQ(pass->clearColour(), 0xFF000000u);

    // Frames until the material, its shaders and the logo have loaded.
    std::vector<std::uint8_t> picture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(tickUntil([&] {
        picture = drawFrame(*pass, width, height);
        return width > 0 && colourAt(picture, width, width / 2, height / 2) == kLogo;
    })) << "the centre shows " << std::hex << colourAt(picture, width, width / 2, height / 2);
    PixelTest::saveFrame("backdrop", picture, static_cast<int>(width), static_cast<int>(height));

    // The quad is as tall as the screen and a quarter of that wide, centred.
    const double quadWidth = height / 4.0;
    const auto left = static_cast<std::uint32_t>(width / 2.0 - quadWidth / 2.0);
    const auto right = static_cast<std::uint32_t>(width / 2.0 + quadWidth / 2.0);
    ASSERT_GT(left, 2u) << "the screen is wider than the logo";
    // Its first row on top (sampled inside the bands: the filter blends across their edges).
    for (const auto& [y, colour] : {std::pair{height / 8, kTop}, {height / 2, kLogo}, {height * 7 / 8, kBottom}}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(colourAt(picture, width, left + 2, y), colour);
        EXPECT_EQ(colourAt(picture, width, right - 2, y), colour);
        EXPECT_EQ(colourAt(picture, width, left - 2, y), kBlack);
        EXPECT_EQ(colourAt(picture, width, right + 2, y), kBlack);
        EXPECT_EQ(colourAt(picture, width, 0, y), kBlack);
    }
}

} // namespace
