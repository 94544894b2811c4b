// The sea-map view of the bundled world on the GL device, drawn by Mesa's software rasteriser
// into a back buffer of 320 × 240: the camera looks down on a known port, the world map shows its
// sea and its land, and a convoy lying at the port shows where the view projects it. Frames are
// also written as PNG files.
#include "client/pixels/BundledViewFixture.h"

#include "client/Ui/Observation.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/Objects.h"
#include "client/View/SeaMapView.h"
#include "client/View/ViewMgr.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "components/Object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The port the camera looks at: a town of the bundled town list.
constexpr unsigned kPort = 6;

class SeaMapPixels : public PixelTest::BundledViewFixture {
protected:
    void SetUp() override
    {
        BundledViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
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
        BundledViewFixture::TearDown();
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

    // One frame of the view at the time (seconds).
    std::vector<std::uint8_t> drawFrame(float time, const std::string& name)
    {
        return BundledViewFixture::drawFrame([&] { view->update(time); }, [&] { view->render(); }, name);
    }
    // The pixel of a world point as the view projects it.
    bool pixelOf(const Render::Vector4& world, std::uint32_t& x, std::uint32_t& y)
    {
        Render::Vector4 screen;
        return view->projectToScreen(world, screen) && pixelOfScreen(screen, x, y);
    }

    // The world map's colours as its materials give them (0 … 1 times 255, truncated).
    static constexpr std::uint32_t kSeaColour = 0x193f8c;
    static constexpr std::uint32_t kLandColour = 0x4c7f33;
    static constexpr std::uint32_t kCoastColour = 0xccb272;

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
    Client::ViewMgr views;
    Client::SeaMapView* view = nullptr;
    Database::SeaMapCell port;
    Database::SeaMapNode anchor;
    std::vector<Core::RefPtr<Database::Trader>> traders;
    std::vector<Core::RefPtr<Database::Ship>> ships;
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
    ASSERT_TRUE(drawUntilReady([&] { view->update(time += 0.1f); }, [&] { view->render(); }))
        << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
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
