// The expedition map of the bundled data on the GL device: its pass clears the layer to the dark
// map and the bundled carve asset lays a lighter disc where a point was explored. The layer's top
// left 320 × 240 pixels are copied over the back buffer to be read; the frame is also written as a
// PNG file.
#include "client/pixels/BundledViewFixture.h"

#include "client/Ui/MediterraneanMap.h"
#include "render/RenderTarget.h"
#include "render/Texture_Dx9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using Client::MediterraneanMap;

class ExpeditionMapPixels : public PixelTest::BundledViewFixture {
protected:
    void SetUp() override
    {
        BundledViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The render targets of detail level 0 in "/rendertarget", as the client links them.
        const std::filesystem::path source =
            std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "rendertarget" / "00" / "mediterranean.rtsource";
        std::ifstream in(source, std::ios::binary);
        ASSERT_TRUE(in) << source;
        addFileIn("/rendertarget", "mediterranean.rtsource",
                  std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        Core::FsNode* node = folder("/rendertarget")->findChild("mediterranean.rtsource");
        ASSERT_NE(node, nullptr);
        tree->conversionProvider()->update(*node);
        ASSERT_TRUE(device->create<Render::RenderTarget>(MediterraneanMap::kMapTarget)) << "the map's target";
    }
    // The pixel of the map point (one map unit is a pixel of the picture).
    static std::uint32_t pixelOf(const std::vector<std::uint8_t>& picture, float x, float y)
    {
        return colourAt(picture, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
    static int brightness(std::uint32_t rgb) { return (rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF); }
};

TEST_F(ExpeditionMapPixels, AnExploredPointIsALighterDiscOnTheDarkMap)
{
    const auto map = Core::makeRef<MediterraneanMap>();
    map->setup(&client, static_cast<float>(MediterraneanMap::kPictureWidth),
               static_cast<float>(MediterraneanMap::kPictureHeight));
    ASSERT_NE(map->carveMaterial(), nullptr) << "the bundled carve asset and its material";
    constexpr float kX = 150.0f;
    constexpr float kY = 100.0f;
    constexpr float kSize = 60.0f;
    map->carveCircle(kX, kY, kSize, kSize);
    ASSERT_TRUE(drawUntilReady([] {}, [&] { map->render(); })) << "the map's pass draws";

    Render::RenderTarget* target = map->layerTarget(0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width(), MediterraneanMap::kPictureWidth) << "the bundled target's size";
    EXPECT_EQ(target->height(), MediterraneanMap::kPictureHeight);
    auto* texture = dynamic_cast<Render::Texture_Dx9*>(map->texture());
    ASSERT_NE(texture, nullptr);
    auto* d3dTexture = static_cast<IDirect3DTexture9*>(texture->d3dTexture());
    ASSERT_NE(d3dTexture, nullptr);
    IDirect3DSurface9* layer = nullptr;
    ASSERT_EQ(d3dTexture->GetSurfaceLevel(0, &layer), S_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->d3dDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    // The map's top left corner, pixel for pixel.
    const RECT corner{0, 0, static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight)};
    EXPECT_EQ(device->d3dDevice()->StretchRect(layer, &corner, back, &corner, D3DTEXF_POINT), S_OK);
    back->Release();
    layer->Release();
    UINT width = 0;
    UINT height = 0;
    const std::vector<std::uint8_t> picture = PixelTest::backBufferPicture(device->d3dDevice(), &width, &height);
    PixelTest::saveFrame("expeditionmap", picture, static_cast<int>(width), static_cast<int>(height));

    // The dark map where nothing was explored: the pass's clear colour.
    const std::uint32_t dark = MediterraneanMap::kClearColour & 0xFFFFFFu;
    for (const auto& [x, y] : {std::pair{300.0f, 220.0f}, std::pair{20.0f, 230.0f}, std::pair{kX + kSize, kY}}) {
        EXPECT_TRUE(near(pixelOf(picture, x, y), dark)) << x << ", " << y << ": " << std::hex << pixelOf(picture, x, y);
    }
    // The disc's middle and a point inside its rim are lighter.
    for (const auto& [x, y] : {std::pair{kX, kY}, std::pair{kX + kSize / 4.0f, kY - kSize / 4.0f}}) {
        EXPECT_GT(brightness(pixelOf(picture, x, y)), brightness(dark) + 200)
            << x << ", " << y << ": " << std::hex << pixelOf(picture, x, y);
    }
    map->release();
}

} // namespace
