// The Alt+Enter path on the GL device: the Direct3D 9 device switches to full screen, loses and
// resets its GL device; managed textures keep their pictures, default-pool targets are made
// again and can be drawn into.
#include "render/ResourceFixture.h"
#include "support/ImageFiles.h"

#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/GlImage.h"
#include "platform/render/gl/GlTextures.h"
#include "render/RenderTarget_Dx9.h"
#include "render/TextureFormat.h"
#include "render/Texture_Dx9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Render::RenderTarget;
using Render::RenderTarget_Dx9;

class DeviceReset : public RenderTest::ResourceFixture {
protected:
    Core::RefPtr<RenderTarget_Dx9> makeTarget()
    {
        auto made = device->create<RenderTarget>(0);
        return Core::RefPtr<RenderTarget_Dx9>::adopt(static_cast<RenderTarget_Dx9*>(made.release()));
    }

    // Clears the surface to the colour through the GL device and reads its first pixel back.
    std::uint32_t clearAndRead(IDirect3DSurface9* surface, D3DCOLOR colour)
    {
        IDirect3DDevice9* d3d = device->d3dDevice();
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(d3d->GetRenderTarget(0, &back), S_OK);
        EXPECT_EQ(d3d->SetRenderTarget(0, surface), S_OK);
        EXPECT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), S_OK);
        EXPECT_EQ(d3d->SetRenderTarget(0, back), S_OK);
        safeRelease(back);
        D3DLOCKED_RECT locked{};
        if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || locked.pBits == nullptr) {
            ADD_FAILURE() << "the surface cannot be read";
            return 0;
        }
        std::uint32_t first = 0;
        std::memcpy(&first, locked.pBits, sizeof first);
        surface->UnlockRect();
        return first;
    }
};

TEST_F(DeviceReset, AfterAltEnterManagedTexturesKeepTheirPicturesAndDefaultPoolTargetsComeBack)
{
    ASSERT_NE(gl::glDevice(device->d3dDevice()), nullptr) << "drawn by the GL device";

    // A managed texture loaded from a picture.
    std::vector<std::uint8_t> pixels(4 * 4 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0x30;     // red
        pixels[i + 1] = 0x60; // green
        pixels[i + 2] = 0x90; // blue
        pixels[i + 3] = 0xFF;
    }
    const auto texture = device->create<Render::Texture>(addFile("tile.png", TestSupport::pngFile(4, 4, 4, pixels)));
    ASSERT_TRUE(texture);
    texture->requestLoad();
    ASSERT_TRUE(loadEnded(*texture));
    IDirect3DBaseTexture9* managed = static_cast<Render::Texture_Dx9*>(texture.get())->d3dTexture();
    ASSERT_NE(gl::imageOfTexture(managed), nullptr);
    const std::vector<std::uint8_t> picture = gl::imageOfTexture(managed)->readBack(0, 0);

    // A plain default-pool target, and one that draws into a texture.
    const auto plain = makeTarget();
    ASSERT_TRUE(plain->create("plain", device.get(), 32, 16, Render::TextureFormat::kX8R8G8B8, false, 0));
    EXPECT_EQ(clearAndRead(plain->surface(), 0xFF112233u) & 0xFFFFFFu, 0x112233u);
    const auto textured = makeTarget();
    ASSERT_TRUE(textured->create("textured", device.get(), 16, 8, Render::TextureFormat::kX8R8G8B8, true, 0));
    ASSERT_NE(textured->texture(), nullptr);
    ASSERT_TRUE(tickUntil([&] { return textured->surface() != nullptr; }));
    EXPECT_EQ(clearAndRead(textured->surface(), 0xFF778899u) & 0xFFFFFFu, 0x778899u);

    device->setFullscreenMode({320, 240, 0, 0, 60});
    device->displayModeSwitch(true);
    EXPECT_TRUE(device->isLost());
    EXPECT_EQ(plain->surface(), nullptr) << "default-pool objects go while the device is lost";
    EXPECT_EQ(textured->surface(), nullptr);
    device->present();
    ASSERT_EQ(device->state(), Render::Device_Dx9::Usable) << "the GL device took the reset";
    const D3DPRESENT_PARAMETERS& parameters = gl::glDevice(device->d3dDevice())->presentParameters();
    EXPECT_EQ(parameters.BackBufferWidth, 320u);
    EXPECT_EQ(parameters.BackBufferHeight, 240u);

    EXPECT_EQ(static_cast<Render::Texture_Dx9*>(texture.get())->d3dTexture(), managed) << "the same texture";
    EXPECT_EQ(gl::imageOfTexture(managed)->readBack(0, 0), picture) << "with its picture";

    ASSERT_NE(plain->surface(), nullptr) << "made again";
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(plain->surface()->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(clearAndRead(plain->surface(), 0xFF445566u) & 0xFFFFFFu, 0x445566u) << "and drawn into";

    // The texture target lets go of its texture's level while the device is lost, and takes the
    // level of the texture made again once it has loaded.
    ASSERT_TRUE(tickUntil([&] { return textured->surface() != nullptr; })) << "the texture came back";
    ASSERT_EQ(textured->surface()->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(textured->width(), 16u);
    EXPECT_EQ(clearAndRead(textured->surface(), 0xFFAABBCCu) & 0xFFFFFFu, 0xAABBCCu);
}

} // namespace
