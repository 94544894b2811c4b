// The cart depot's preview on the GL device: the depot opened in a town draws its turning cart,
// the bundled "waggonstatic" asset, into the preview's own colour target. The target is copied into
// the back buffer to be read: the cart's pixels stand in the middle of the picture over the pass's
// black clear colour, which the picture's corners keep, each in the colour of its part's material.
#include "client/pixels/BundledViewFixture.h"

#include "client/State/StateMgr.h"
#include "client/Ui/UiProxyCartDepot.h"
#include "client/View/ObjectView.h"
#include "client/View/ViewMgr.h"
#include "core/IniDocument.h"
#include "database/World/World.h"
#include "render/RenderTarget_Dx9.h"
#include "shared/Data/Files/IniValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The colours of the cart's materials (0 … 1 times 255): its plain cover, its planks, its wheels.
constexpr std::uint32_t kCanvasColour = 0xDBD1B2;
constexpr std::uint32_t kWoodColour = 0x855C33;
constexpr std::uint32_t kWheelColour = 0x4C331F;

class CartDepotPixels : public PixelTest::BundledViewFixture {
protected:
    void SetUp() override
    {
        BundledViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The render targets of the first quality set, where the client links its set's targets.
        mountDiskFiles(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "rendertarget" / "00", "/rendertarget",
                       ".rtsource");
        Core::FsConversionProvider::rescan(tree->conversionProvider());
        // The bundled cameras: the preview's camera starts from the shipyard preview's.
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/cameradata.ini", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Core::IniDocument document;
        document.parse(text.size(), text.c_str());
        rules->cameraViews.read(Shared::IniValues(document));
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());
        client.viewMgr = &views;
        ASSERT_TRUE(tickUntil([&] { return views.init(&client); })) << "the view manager starts";
        depot.setClient(&client);
    }
    void TearDown() override
    {
        depot.reset();
        views.release();
        client.viewMgr = nullptr;
        BundledViewFixture::TearDown();
    }

    // The preview's target copied over the whole back buffer, read back.
    std::vector<std::uint8_t> previewPicture(const Render::RenderTarget_Dx9& target, const std::string& name)
    {
        IDirect3DDevice9* d3d = device->d3dDevice();
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        EXPECT_EQ(d3d->StretchRect(target.surface(), nullptr, back, nullptr, D3DTEXF_POINT), S_OK);
        if (back != nullptr) {
            back->Release();
        }
        UINT width = 0;
        UINT height = 0;
        std::vector<std::uint8_t> picture = PixelTest::backBufferPicture(d3d, &width, &height);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        PixelTest::saveFrame(name, picture, static_cast<int>(width), static_cast<int>(height));
        return picture;
    }

    Client::ViewMgr views;
    Client::UiProxyCartDepot depot;
};

TEST_F(CartDepotPixels, TheOpenedDepotDrawsItsCartIntoThePreviewsTarget)
{
    // The depot's window is granted in the town.
    parts->stateMgr.pushState(Client::StateMgr::kTown);
    depot.setOpen(true);
    ASSERT_TRUE(depot.isOpen());
    Client::ObjectView* preview = depot.previewView();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(depot.previewObject(), 0u) << "the cart's object from the bundled asset";
    const auto* target = dynamic_cast<const Render::RenderTarget_Dx9*>(preview->colourTarget());
    ASSERT_NE(target, nullptr) << "the preview's colour target";
    ASSERT_NE(depot.previewImage(), nullptr);

    float time = 0.0f;
    ASSERT_TRUE(drawUntilReady([&] { views.update(time += 0.1f); }, [&] { views.render(); }))
        << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    drawFrame([&] { views.update(time += 0.1f); }, [&] { views.render(); }, "");
    ASSERT_NE(target->surface(), nullptr);
    const std::vector<std::uint8_t> picture = previewPicture(*target, "cart_depot_preview");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

    // The cart in the middle third (small: the camera keeps the preview record's distances), each
    // of its pixels in the colour of its cover, its planks or its wheels, and the cover, seen from
    // above, the most of them; the corners keep the clear colour.
    std::uint32_t inked = 0;
    struct Part {
        const char* name;
        std::uint32_t colour;
        std::uint32_t pixels = 0;
    };
    Part parts[] = {{"cover", kCanvasColour}, {"planks", kWoodColour}, {"wheels", kWheelColour}};
    for (std::uint32_t y = kHeight / 3; y < 2 * kHeight / 3; ++y) {
        for (std::uint32_t x = kWidth / 3; x < 2 * kWidth / 3; ++x) {
            const std::uint32_t colour = colourAt(picture, x, y);
            if (colour == 0) {
                continue;
            }
            ++inked;
            Part* part = std::find_if(std::begin(parts), std::end(parts),
                                      [&](const Part& each) { return near(colour, each.colour); });
            if (part == std::end(parts)) {
                ADD_FAILURE() << std::hex << colour << " at " << std::dec << x << ", " << y
                              << " is the colour of no part of the cart";
                continue;
            }
            ++part->pixels;
        }
    }
    EXPECT_GT(inked, 40u) << "cart pixels in the middle";
    for (const Part& part : parts) {
        EXPECT_GT(part.pixels, 5u) << part.name << " show in their colour";
    }
    EXPECT_GT(parts[0].pixels, parts[1].pixels) << "the cover shows the most";
    for (const auto& [x, y] : {std::pair{1u, 1u}, std::pair{kWidth - 2, 1u}, std::pair{1u, kHeight - 2},
                               std::pair{kWidth - 2, kHeight - 2}}) {
        EXPECT_EQ(colourAt(picture, x, y), 0u) << std::hex << colourAt(picture, x, y) << " at " << std::dec << x
                                               << ", " << y;
    }

    depot.setOpen(false);
    EXPECT_EQ(depot.previewView(), nullptr);
}

} // namespace
