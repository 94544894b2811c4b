// The movies' "img://" pictures: the table of pictures the game draws (by name, without regard
// to case, a name that begins with one being enough) and DDS pictures of the file tree read
// through the GUI player's file opener.
#include "../ClientDataDouble.h"

#include "client/Gui/CustomImageInfo_Dx9.h"
#include "client/Gui/CustomImageLoader_Dx9.h"
#include "client/Ui/UiProxySet.h"
#include "core/Vfs/FsRoot.h"
#include "platform/movie/BoundTexture.h"
#include "render/ResourceFixture.h"
#include "render/Resources/TextureManager_Dx9.h"
#include "render/Texture_Dx9.h"
#include "services/gui/CGFxPlayer.h"
#include "support/DdsFile.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using NGFxGUI::ImageInfo;

// Lets a test choose the proxies the loader finds. The pointer is not owned and starts as null,
// which serves as the case of a client without proxies.
class ProxiesClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return proxies; }
    Client::UiProxySet* proxies = nullptr;
};

std::string ddsBytes(std::uint32_t width, std::uint32_t height)
{
    TestSupport::DdsLayout layout;
    layout.width = width;
    layout.height = height;
    const std::vector<char> bytes = TestSupport::ddsFile(layout);
    // Built from the iterator range, so the zero bytes inside the file are kept; a construction
    // from a C string would end at the first of them.
    return std::string(bytes.begin(), bytes.end());
}

TEST(CustomImageLoaderTest, GamePicturesAreChosenByTheirNamesBeginningWithoutRegardToCase)
{
    Client::UiProxySet proxies;
    ProxiesClient client;
    client.proxies = &proxies;
    const auto loader = Client::CustomImageLoader_Dx9::create(&client);
    ASSERT_NE(loader, nullptr);
    // The address must contain a table name in full and may go on after it: minimapX still finds
    // minimap, while 3d/ship is too short for shipyard and finds nothing.
    const struct {
        const char* address;
        std::uint32_t width; // 0: none
        std::uint32_t height;
    } cases[] = {
        {"img://3d/shipyard", 512, 512},
        {"IMG://3D/SHIPYARD", 512, 512},
        {"img://3d/minimap", 246, 184},
        {"img://3d/minimapX", 246, 184},
        {"img://3D/MiniMap_town", 246, 184},
        {"img://3d/mediterranean", 537, 251},
        {"img://3d/loading", 100, 100},
        {"img://3d/cartdepot", 512, 512},
        {"img://3d/ship", 0, 0},
        {"img://3d/unknown", 0, 0},
        {"img://3d/", 0, 0},
        {"img://3d", 0, 0},
        {"img://other/shipyard", 0, 0},
        {"ui/picture.dds", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const Core::RefPtr<ImageInfo> info = loader->LoadImage(c.address);
        if (c.width == 0) {
            EXPECT_EQ(info, nullptr) << c.address;
            continue;
        }
        ASSERT_NE(info, nullptr) << c.address;
        EXPECT_EQ(info->GetWidth(), c.width) << c.address;
        EXPECT_EQ(info->GetHeight(), c.height) << c.address;
        // The rectangle starts at the origin and spans the whole picture, for instance 0, 0, 246,
        // 184 for the minimap. The casts are there because its fields are signed.
        EXPECT_EQ(info->GetRect(), (ImageInfo::Rect{0, 0, static_cast<std::int32_t>(c.width),
                                                    static_cast<std::int32_t>(c.height)}));
        EXPECT_EQ(info->kind(), ImageInfo::kKindCustom);
        // The game draws none of them here: the picture is offered and shows nothing.
        EXPECT_EQ(info->GetTexture(nullptr), nullptr) << c.address;
        EXPECT_NE(dynamic_cast<Client::CustomImageInfo_Dx9*>(info.get()), nullptr);
    }
    EXPECT_EQ(loader->LoadImage(nullptr), nullptr);
    // The proxies were given no client, so the map is built without a device and has no texture.
    // The picture must be offered even so.
    proxies.expedition().buildMap();
    const auto map = loader->LoadImage("img://3d/mediterranean");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTexture(nullptr), nullptr) << "a map without its texture";

    // Its proxies pointer stays null, so the loader has to get by without any place to look for a
    // texture.
    ProxiesClient bare;
    const auto alone = Client::CustomImageLoader_Dx9::create(&bare);
    const auto shipyard = alone->LoadImage("img://3d/shipyard");
    ASSERT_NE(shipyard, nullptr) << "without proxies the picture is still offered";
    EXPECT_EQ(shipyard->GetTexture(nullptr), nullptr);
    // Without a client there is no loader at all, rather than one that fails later.
    EXPECT_EQ(Client::CustomImageLoader_Dx9::create(nullptr), nullptr);
}

TEST(CustomImageLoaderTest, AnArchiveAddressOpensThePathAfterItsThirteenCharactersAsADdsPicture)
{
    TestSupport::StartedCore core{{{"ui/pictures/Map.dds", ddsBytes(8, 4)},
                                   {"ui/pictures/text.dds", "not a picture"},
                                   {"ui/pictures/empty.dds", ""}}};
    ASSERT_TRUE(core.started());
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    // init may not succeed at once, so each attempt runs a frame first and then tries again until
    // it returns true.
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            return player->init(nullptr, nullptr, Core::FsRoot::instance()->root(), 0, 0);
        },
        "the player's set-up"));
    ClientTest::ClientDataDouble client;
    // A plain pointer: the player is declared before the client and the loader, and so outlives
    // both.
    client.guiPlayer = player.get();
    const auto loader = Client::CustomImageLoader_Dx9::create(&client);
    const struct {
        const char* address;
        bool found;
    } cases[] = {
        {"img://archive/ui/pictures/Map.dds", true},
        {"IMG://ARCHIVE/UI/PICTURES/MAP.DDS", true},
        {"img://archive/ui/pictures/missing.dds", false},
        {"img://archive/ui/pictures/text.dds", false},
        {"img://archive/ui/pictures/empty.dds", false},
        {"img://archive/ui/pictures", false},
        {"img://archiveui/pictures/map.dds", false},
    };
    for (const auto& c : cases) {
        const Core::RefPtr<ImageInfo> info = loader->LoadImage(c.address);
        EXPECT_EQ(info != nullptr, c.found) << c.address;
        if (info) {
            // Width and height differ, 8 and 4, so swapping them would be noticed.
            EXPECT_EQ(info->GetWidth(), 8u);
            EXPECT_EQ(info->GetHeight(), 4u);
            EXPECT_EQ(info->kind(), ImageInfo::kKindPicture);
            EXPECT_EQ(info->GetTexture(nullptr), nullptr) << "no renderer, no texture";
        }
    }
    // The file exists and the address differs from the first row only in case, so the missing
    // player is the sole reason for getting no picture.
    ClientTest::ClientDataDouble withoutPlayer;
    EXPECT_EQ(Client::CustomImageLoader_Dx9::create(&withoutPlayer)->LoadImage("img://archive/ui/pictures/map.dds"),
              nullptr);
    // Shut down explicitly while the core is still running; the core, declared first, is the last
    // local to go.
    player->shutdown();
}

// Supplies a device, so textures here have a Direct3D texture behind them, unlike in the tests
// above.
class CustomImageTextureTest : public RenderTest::ResourceFixture {};

TEST_F(CustomImageTextureTest, AGamePictureShowsTheGameTexturesCurrentDirect3DTextureAndKeepsItAlive)
{
    Render::Texture* game = device->textureManager()->streamingTexture();
    ASSERT_NE(game, nullptr);
    // Remembered for comparison with what the movie is shown. The cast relies on the device being
    // the Direct3D 9 one.
    IDirect3DBaseTexture9* d3d = static_cast<Render::Texture_Dx9*>(game)->d3dTexture();
    ASSERT_NE(d3d, nullptr);
    Client::UiProxySet proxies;
    ProxiesClient client;
    client.proxies = &proxies;
    const auto loader = Client::CustomImageLoader_Dx9::create(&client);
    const struct {
        const char* address;
        // Points at the proxy's own field, so a row can place the texture exactly where the loader
        // looks for it.
        Core::RefPtr<Render::Texture>* slot;
    } cases[] = {
        {"img://3d/loading", &proxies.game().loadingCapture},
        {"img://3d/cartdepot", &proxies.cartDepot().preview},
    };
    for (const auto& c : cases) {
        *c.slot = game;
        const Core::RefPtr<ImageInfo> info = loader->LoadImage(c.address);
        // The slot is emptied right after loading. From here the proxy no longer supplies the
        // texture, so what the picture shows must come from its own reference.
        c.slot->reset();
        ASSERT_NE(info, nullptr) << c.address;
        const auto* custom = dynamic_cast<const Client::CustomImageInfo_Dx9*>(info.get());
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->texture(), game) << "held by the picture: " << c.address;
        movie::BoundTexture* shown = info->GetTexture(nullptr);
        ASSERT_NE(shown, nullptr) << c.address;
        EXPECT_EQ(shown->d3dTexture(), d3d);
        // Asking again returns the same object, so a caller must not take the result for a fresh
        // one per call.
        EXPECT_EQ(info->GetTexture(nullptr), shown) << "one texture of the runtime, bound anew";
    }
    // The expedition map shows the texture of its render target.
    std::vector<char> target;
    // Eight 32-bit words are copied in the machine's byte order, giving a file of 32 bytes.
    for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 16u, 8u}) {
        const auto* bytes = reinterpret_cast<const char*>(&word);
        target.insert(target.end(), bytes, bytes + sizeof word);
    }
    addFileIn("/rendertarget", "mediterranean.rt", target);
    // The device and the client must be set before buildMap(), as the map reaches its device
    // through them. The first test, which sets neither, gets a map without a texture.
    client.device = device.get();
    proxies.expedition().setClient(&client);
    proxies.expedition().buildMap();
    Render::Texture* drawn = proxies.expedition().map()->texture();
    ASSERT_NE(drawn, nullptr);
    const auto map = loader->LoadImage("img://3d/mediterranean");
    ASSERT_NE(map, nullptr);
    const auto* custom = dynamic_cast<const Client::CustomImageInfo_Dx9*>(map.get());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->texture(), drawn);
    // The size is the same 537 by 251 as for the map without a texture in the first test.
    EXPECT_EQ(map->GetWidth(), 537u);
    EXPECT_EQ(map->GetHeight(), 251u);
    // The client was declared after the proxies and is destroyed before them, so the map is
    // released here while its client and device still exist.
    proxies.expedition().releaseMap();
}

} // namespace
