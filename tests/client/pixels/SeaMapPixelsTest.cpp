// The sea-map view of the bundled world on the GL device, drawn by Mesa's software rasteriser
// into a back buffer of 320 × 240: the camera looks down on a known port, the world map shows its
// sea and its land, and a convoy lying at the port shows where the view projects it. Frames are
// also written as PNG files.
#include "client/View/Object/ObjectFixture.h"

#include "client/Interim/Observation.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/Objects.h"
#include "client/View/SeaMapView.h"
#include "client/View/ViewMgr.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/GenericManager.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/render/pixels/PixelFixture.h"
#include "platform/render/pixels/PngFrames.h"
#include "render/DeviceSettings.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Device_Dx9.h"
#include "render/CommandBuffer_Dx9.h"
#include "components/Object.h"
#include "render/ParameterTypes.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;
// The port the camera looks at: a town of the bundled town list.
constexpr unsigned kPort = 6;

class SeaMapPixels : public ObjectTest::ObjectFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(PixelTest::testWindow(), nullptr);
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ObjectFixture::SetUp();
        Render::StateSet::registerType();
        Render::MaterialData::registerType();
        Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
        m_generic.emplace(Core::makeRef<Core::GenericManager>().get());
        mountFolder(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data", "");
        mountFolder(std::filesystem::path(MERCHANT_BINARY_DIR) / "data", "");
        Render::Device_Dx9::registerShaderHandles(tree->root());
        Core::FsConversionProvider::rescan(tree->conversionProvider());

        // The device again, with the frame's size.
        device->shutdown();
        device = Core::makeRef<Render::Device_Dx9>();
        Render::DeviceSettings settings = Render::DeviceSettings::defaults();
        settings.mode.width = kWidth;
        settings.mode.height = kHeight;
        settings.window = &m_window;
        device->setup(&settings);
        client.device = device.get();
        ASSERT_NE(gl::glDevice(device->d3dDevice()), nullptr) << "drawn by the GL device";

        database = Core::makeRef<Components::AssetDatabase>(device.get());
        client.assets = database.get();
        ASSERT_TRUE(tickUntil([&] { return database->load(); })) << "the bundled assets load";

        // The sea-map camera looks down and north (to +z) from 480 to 1220 away.
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::SeaMapView];
        camera = Client::GameCam::defaultRecord();
        camera.axis = {0.0f, -0.8f, 0.6f, 0.0f};
        camera.minDist = 480.0f;
        camera.maxDist = 1220.0f;
        camera.nearDist = 10.0f;
        camera.farDist = 5000.0f;
        camera.fov = 42.0f;
        rules->shipTypes.resize(kShipType + 1);
        rules->shipTypes[kShipType].seaMapAsset = "ship_cog";
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());
        port = portCell(kPort);
    }
    void TearDown() override
    {
        views.release();
        client.viewMgr = nullptr;
        parts->stateMgr.observation().setLocalPlayer(nullptr);
        for (const auto& trader : traders) {
            for (const auto& convoy : trader->convoys) {
                convoy->mover().unlink();
            }
            trader->convoys.clear();
        }
        if (Database::World* world = parts->simulation.world()) {
            world->traders().clear();
        }
        traders.clear();
        ships.clear();
        database.reset();
        m_generic.reset();
        ObjectFixture::TearDown();
        m_library.reset();
    }

    // Every file below the folder as a memory file of the tree at the same place.
    void mountFolder(const std::filesystem::path& from, const std::string& at)
    {
        ASSERT_TRUE(std::filesystem::is_directory(from)) << from;
        for (const auto& entry : std::filesystem::directory_iterator(from)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) {
                mountFolder(entry.path(), at + "/" + name);
            } else if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                addFileIn(at.empty() ? "/" : at, name,
                          std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            }
        }
    }
    Core::FsNode* folder(const std::string& path)
    {
        Core::FsNode* node = tree->root();
        std::size_t start = 1;
        while (start < path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const std::string name = path.substr(start, end - start);
            Core::FsNode* child = node->findChild(name);
            if (child == nullptr) {
                const auto made = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, name.c_str()));
                EXPECT_TRUE(Core::FsNode::insertInto(made.get(), Core::FsNode::kInsertBehind, node));
                child = made.get();
            }
            node = child;
            start = end + 1;
        }
        return node;
    }
    void addFileIn(const std::string& folderPath, const std::string& name, const std::vector<char>& bytes)
    {
        Core::FsNode* directory = folder(folderPath);
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes));
        const Core::FsNode::Link node =
            Core::FsMemoryProvider::createNode(buffer.get(), tree->memoryProvider(), name.c_str());
        tree->suspendNotifications();
        EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory));
        tree->resumeNotifications();
    }

    // The town's sea-map cell from the bundled town list.
    static Database::SeaMapCell portCell(unsigned town)
    {
        std::ifstream list(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/townlist.ini");
        std::string line;
        unsigned index = 0;
        unsigned x = 0;
        unsigned y = 0;
        while (std::getline(list, line)) {
            if (std::sscanf(line.c_str(), "Town%u = %u,%u", &index, &x, &y) == 3 && index == town) {
                return {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
            }
        }
        ADD_FAILURE() << "no town " << town << " in the town list";
        return {0, 0};
    }

    // One frame of the view (time in seconds), after the materials have loaded; the back buffer's
    // picture (B, G, R, A, top row first), also written as a frame of the name.
    std::vector<std::uint8_t> drawFrame(float time, const std::string& name)
    {
        view->update(time);
        frame();
        device->beginFrame();
        view->render();
        device->endFrame();
        IDirect3DSurface9* back = nullptr;
        std::vector<std::uint8_t> picture;
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->d3dDevice()->GetRenderTarget(0, &back)) && SUCCEEDED(back->GetDesc(&desc)) &&
            SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
            for (UINT row = 0; row < desc.Height; ++row) {
                picture.insert(picture.end(), bytes + row * static_cast<std::size_t>(locked.Pitch),
                               bytes + row * static_cast<std::size_t>(locked.Pitch) + desc.Width * 4);
            }
            back->UnlockRect();
        }
        safeRelease(back);
        EXPECT_EQ(desc.Width, kWidth);
        EXPECT_EQ(desc.Height, kHeight);
        if (!name.empty()) {
            PixelTest::saveFrame(name, picture, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
        }
        return picture;
    }
    static std::uint32_t colourAt(const std::vector<std::uint8_t>& picture, std::uint32_t x, std::uint32_t y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        if (at + 3 >= picture.size()) {
            return 0xFFFFFFFFu;
        }
        return picture[at] | (picture[at + 1] << 8) | (picture[at + 2] << 16);
    }
    // The pixel of a world point as the view projects it.
    bool pixelOf(const Render::Vector4& world, std::uint32_t& x, std::uint32_t& y)
    {
        Render::Vector4 screen;
        if (!view->projectToScreen(world, screen) || screen.x < -1.0f || screen.x > 1.0f || screen.y < -1.0f ||
            screen.y > 1.0f) {
            return false;
        }
        x = std::min(kWidth - 1, static_cast<std::uint32_t>((screen.x + 1.0f) * 0.5f * kWidth));
        y = std::min(kHeight - 1, static_cast<std::uint32_t>((1.0f - screen.y) * 0.5f * kHeight));
        return true;
    }

    // The world map's colours as its materials give them (0 … 1 times 255, truncated).
    static constexpr std::uint32_t kSeaColour = 0x193f8c;
    static constexpr std::uint32_t kLandColour = 0x4c7f33;
    static constexpr std::uint32_t kCoastColour = 0xccb272;
    static bool near(std::uint32_t a, std::uint32_t b)
    {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -3 || d > 3) {
                return false;
            }
        }
        return true;
    }

    // Water or land per sea-map cell of the bundled map.bmp (24 bits, bottom row first; black,
    // pure red, green and blue are water).
    struct WaterMap {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<bool> water;
        bool at(std::int64_t x, std::int64_t y, bool outside) const
        {
            return x < 0 || y < 0 || x >= width || y >= height ? outside : water[y * width + x];
        }
    };
    static WaterMap readWaterMap()
    {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/map.bmp", std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WaterMap map;
        const auto le = [&](std::size_t at, std::size_t size) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < size; ++i) {
                value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
            }
            return value;
        };
        if (bytes.size() < 54 || le(28, 2) != 24) {
            ADD_FAILURE() << "map.bmp is no 24-bit bitmap";
            return map;
        }
        const std::uint32_t offset = le(10, 4);
        map.width = le(18, 4);
        map.height = le(22, 4);
        const std::size_t rowBytes = (static_cast<std::size_t>(map.width) * 3 + 3) / 4 * 4;
        if (offset + rowBytes * map.height > bytes.size()) {
            ADD_FAILURE() << "map.bmp is cut short";
            return {};
        }
        map.water.resize(static_cast<std::size_t>(map.width) * map.height);
        for (std::uint32_t y = 0; y < map.height; ++y) {
            const std::size_t row = offset + rowBytes * (map.height - 1 - y);
            for (std::uint32_t x = 0; x < map.width; ++x) {
                const std::uint32_t rgb = (static_cast<std::uint32_t>(bytes[row + 3 * x + 2]) << 16) |
                                          (static_cast<std::uint32_t>(bytes[row + 3 * x + 1]) << 8) | bytes[row + 3 * x];
                map.water[static_cast<std::size_t>(y) * map.width + x] =
                    rgb == 0 || rgb == 0xFF0000 || rgb == 0x00FF00 || rgb == 0x0000FF;
            }
        }
        return map;
    }
    // A pixel on screen (away from the edges) over a cell whose whole neighbourhood of 33 × 33
    // cells is water (or land): whatever the world map's blocks, it shows open sea (or inland).
    bool findOnScreen(const WaterMap& map, bool water, std::uint32_t& x, std::uint32_t& y)
    {
        constexpr std::int64_t kReach = 16;
        for (std::int64_t cy = static_cast<std::int64_t>(port.y) - 120; cy <= port.y + 120; cy += 4) {
            for (std::int64_t cx = static_cast<std::int64_t>(port.x) - 160; cx <= port.x + 160; cx += 4) {
                bool uniform = true;
                for (std::int64_t dy = -kReach; uniform && dy <= kReach; ++dy) {
                    for (std::int64_t dx = -kReach; uniform && dx <= kReach; ++dx) {
                        uniform = map.at(cx + dx, cy + dy, !water) == water;
                    }
                }
                Render::Vector4 world;
                view->mapToWorld({static_cast<float>(cx), water ? 0.0f : 1.0f, static_cast<float>(cy), 1.0f}, world);
                if (uniform && pixelOf(world, x, y) && x >= 8 && y >= 8 && x + 8 < kWidth && y + 8 < kHeight) {
                    return true;
                }
            }
        }
        return false;
    }

    // A human player, observed.
    Database::Trader* addPlayer()
    {
        auto made = Core::makeRef<Database::Trader>();
        made->kind = Database::Trader::kHumanPlayer;
        traders.push_back(made);
        parts->simulation.world()->traders().push_back(made);
        parts->stateMgr.observation().setLocalPlayer(made.get());
        return made.get();
    }
    // A convoy of one ship of the sea-map model's type.
    Database::Convoy* addConvoy(Database::Trader* owner)
    {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setType(kShipType);
        ships.push_back(ship);
        auto made = Core::makeRef<Database::Convoy>();
        made->initialize(owner, nullptr, 0);
        made->addShip(ship.get());
        owner->convoys.push_back(made);
        return made.get();
    }

    static constexpr std::uint8_t kShipType = 1;
    Core::RefPtr<Components::AssetDatabase> database;
    Client::ViewMgr views;
    Client::SeaMapView* view = nullptr;
    Database::SeaMapCell port;
    Database::SeaMapNode anchor;
    std::vector<Core::RefPtr<Database::Trader>> traders;
    std::vector<Core::RefPtr<Database::Ship>> ships;

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    window::RecordingWindow m_window{WS_POPUP, RECT{0, 0, static_cast<std::int32_t>(kWidth),
                                                    static_cast<std::int32_t>(kHeight)}};
};

TEST_F(SeaMapPixels, TheCoastAndAConvoyLyingAtThePortAreDrawnWhereTheViewProjectsThem)
{
    // The player's convoy of one cog lies at the port, seen.
    Database::Trader* player = addPlayer();
    Database::Convoy* convoy = addConvoy(player);
    convoy->mover().linkBefore(anchor, 0);
    convoy->mover().setPosition(port.x, port.y, port);
    Client::ClientSeaMap::setVisible(convoy->mover(), true);

    // The game's views as the view manager makes them once the world map is found; the sea map
    // is entered as the state manager enters it.
    client.viewMgr = &views;
    ASSERT_TRUE(tickUntil([&] { return views.init(&client); })) << "the view manager finds the world map";
    views.setGameViews(true);
    views.enterSeaMapView();
    view = dynamic_cast<Client::SeaMapView*>(views.seaMapView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(views.currentView(), view);
    view->focusCamera({static_cast<float>(port.x), 0.0f, static_cast<float>(port.y), 0.0f});
    view->camera()->moveTo(view->camera()->focusPoint(), true);
    const Components::Object* ship = view->objectOf(convoy);
    ASSERT_NE(ship, nullptr) << "the convoy's object";

    // Frames until every unit drawn was ready (its material, states and shaders loaded).
    float time = 0.0f;
    ASSERT_TRUE(tickUntil([&] {
        time += 0.1f;
        drawFrame(time, "");
        const auto& counters = device->frameStatistics();
        return counters[Render::CommandBuffer_Dx9::Dips] > 0 && counters[Render::CommandBuffer_Dx9::UnitNotReady] == 0;
    })) << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    time += 0.1f;
    const std::vector<std::uint8_t> picture = drawFrame(time, "port");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

    // The open sea and the inland on screen, each where the map has several cells of it around.
    const WaterMap map = readWaterMap();
    ASSERT_FALSE(map.water.empty());
    std::uint32_t seaX = 0;
    std::uint32_t seaY = 0;
    std::uint32_t landX = 0;
    std::uint32_t landY = 0;
    ASSERT_TRUE(findOnScreen(map, true, seaX, seaY)) << "open sea in view";
    ASSERT_TRUE(findOnScreen(map, false, landX, landY)) << "inland in view";
    EXPECT_TRUE(near(colourAt(picture, seaX, seaY), kSeaColour)) << std::hex << colourAt(picture, seaX, seaY);
    EXPECT_TRUE(near(colourAt(picture, landX, landY), kLandColour)) << std::hex << colourAt(picture, landX, landY);

    // The convoy at the pixel its position projects to, in neither the sea's nor the land's
    // colour; without it the ground shows there.
    const anim::Vector4& at = ship->transform().translation();
    Render::Vector4 expected;
    view->mapToWorld({static_cast<float>(port.x), 0.0f, static_cast<float>(port.y), 1.0f}, expected);
    EXPECT_NEAR(at.x, expected.x, 0.01f) << "placed at the port";
    EXPECT_NEAR(at.z, expected.z, 0.01f);
    std::uint32_t shipX = 0;
    std::uint32_t shipY = 0;
    ASSERT_TRUE(pixelOf({at.x, at.y, at.z, 1.0f}, shipX, shipY));
    const std::uint32_t shipColour = colourAt(picture, shipX, shipY);
    EXPECT_FALSE(near(shipColour, kSeaColour)) << std::hex << shipColour;
    EXPECT_FALSE(near(shipColour, kLandColour)) << std::hex << shipColour;
    EXPECT_FALSE(near(shipColour, kCoastColour)) << std::hex << shipColour;

    convoy->mover().unlink();
    view->update(time + 0.1f);
    ASSERT_EQ(view->objectOf(convoy), nullptr) << "the convoy left the map";
    const std::vector<std::uint8_t> empty = drawFrame(time + 0.2f, "without_convoy");
    const std::uint32_t ground = colourAt(empty, shipX, shipY);
    EXPECT_NE(ground, shipColour);
    EXPECT_TRUE(near(ground, kSeaColour) || near(ground, kLandColour) || near(ground, kCoastColour) ||
                ground == colourAt(empty, shipX + 1, shipY))
        << std::hex << ground;
}

} // namespace
