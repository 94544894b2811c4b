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
#include "components/Component.h"
#include "components/Object.h"
#include "render/VectorParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Colour {
    float r;
    float g;
    float b;
};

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
        // The views' light as the program configures it.
        ASSERT_TRUE(loadClientConfig()) << "the bundled client configuration";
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

    // The world map's materials' colours, which its lit effect lights with the view's sun.
    static constexpr Colour kSea{0.1f, 0.25f, 0.55f};
    static constexpr Colour kLand{0.3f, 0.5f, 0.2f};
    static constexpr Colour kCoast{0.8f, 0.7f, 0.45f};
    static constexpr Colour kTownRing{0.6f, 0.2f, 0.15f};
    // A convoy's colours: the ships' hull and deck wood, and the player's sails (the palette
    // material's colour of the owner class 2, untinted).
    static constexpr std::uint32_t kHullColour = 0x4c301c;
    static constexpr std::uint32_t kDeckColour = 0xa88454;
    static constexpr std::uint32_t kPlayersSailColour = 0xbf1919;

    // The light the view's context parameters give now.
    struct Light {
        Render::Vector4 direction;
        Render::Vector4 sun;
        Render::Vector4 ambient;
    };
    Light light() const
    {
        const auto vector = [&](const char* name) {
            const auto* parameter = dynamic_cast<const Render::VectorDataParameter*>(
                parts->config.data.contextParameters->find(Components::internName(name)));
            EXPECT_NE(parameter, nullptr) << name;
            return parameter != nullptr ? parameter->getValue() : Render::Vector4{};
        };
        return {vector("g_light0Dir"), vector("g_sunColor"), vector("g_ambientColor")};
    }
    // 0xRRGGBB of the colour lit as the lit effect lights it: the ambient light, and the sun's
    // as far as the surface's normal faces against its direction; `facing` overrides that share.
    static std::uint32_t lit(const Colour& colour, const Light& light, std::optional<float> facing = {})
    {
        const float share =
            facing ? *facing : std::clamp(-light.direction.y, 0.0f, 1.0f); // a level surface's normal is +y
        const auto channel = [&](float c, float ambient, float sun, int shift) {
            const float value = std::clamp(c * (ambient + sun * share), 0.0f, 1.0f);
            return static_cast<std::uint32_t>(value * 255.0f + 0.5f) << shift;
        };
        return channel(colour.r, light.ambient.x, light.sun.x, 16) | channel(colour.g, light.ambient.y, light.sun.y, 8) |
               channel(colour.b, light.ambient.z, light.sun.z, 0);
    }
    // Whether the pixel is the colour lit from the side away from the sun (ambient light only) to
    // full sun, channel by channel within 3: a surface of any slope.
    static bool litAnyhow(std::uint32_t pixel, const Colour& colour, const Light& light)
    {
        const std::uint32_t darkest = lit(colour, light, 0.0f);
        const std::uint32_t brightest = lit(colour, light, 1.0f);
        for (int shift = 0; shift <= 16; shift += 8) {
            const int value = static_cast<int>((pixel >> shift) & 0xFF);
            if (value + 3 < static_cast<int>((darkest >> shift) & 0xFF) ||
                value > static_cast<int>((brightest >> shift) & 0xFF) + 3) {
                return false;
            }
        }
        return true;
    }
    // The ground: the level sea and the towns' rings on the level ground about them, or land or
    // coast of any slope.
    static bool ground(std::uint32_t pixel, const Light& light)
    {
        return near(pixel, lit(kSea, light)) || near(pixel, lit(kTownRing, light)) ||
               litAnyhow(pixel, kLand, light) || litAnyhow(pixel, kCoast, light);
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

    // The game's views as the view manager makes them once the world map is found; the sea map
    // is entered as the state manager enters it.
    bool enterSeaMap()
    {
        client.viewMgr = &views;
        if (!tickUntil([&] { return views.init(&client); })) {
            ADD_FAILURE() << "the view manager finds the world map";
            return false;
        }
        views.setGameViews(true);
        views.enterSeaMapView();
        view = dynamic_cast<Client::SeaMapView*>(views.seaMapView());
        return view != nullptr && views.currentView() == view;
    }
    // The camera at once over the cell, as near to it as its bounds let it.
    void lookAt(const Database::SeaMapCell& cell)
    {
        view->focusCamera({static_cast<float>(cell.x), 0.0f, static_cast<float>(cell.y), 0.0f});
        view->camera()->moveTo(view->camera()->focusPoint(), true);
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
    float time = 0.0f;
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

    ASSERT_TRUE(enterSeaMap());
    lookAt(port);
    const Components::Object* ship = view->objectOf(convoy);
    ASSERT_NE(ship, nullptr) << "the convoy's object";

    // Frames until every unit drawn was ready (its material, states and shaders loaded).
    ASSERT_TRUE(drawUntilReady([&] { view->update(time += 0.1f); }, [&] { view->render(); }))
        << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    time += 0.1f;
    const std::vector<std::uint8_t> picture = drawFrame(time, "port");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    const Light sun = light();
    ASSERT_LT(sun.direction.y, 0.0f) << "the sun shines down";

    // The open sea on screen, where the map has several cells of it around: level, lit by the
    // ambient light and by the sun as far as it stands above the horizon.
    const WaterMap map = readWaterMap();
    ASSERT_FALSE(map.water.empty());
    std::uint32_t seaX = 0;
    std::uint32_t seaY = 0;
    ASSERT_TRUE(findOnScreen(map, true, seaX, seaY)) << "open sea in view";
    EXPECT_TRUE(near(colourAt(picture, seaX, seaY), lit(kSea, sun)))
        << std::hex << colourAt(picture, seaX, seaY) << " lit " << lit(kSea, sun);

    // The convoy where its position projects to, in its ship's materials: the hull's wood, and
    // the sail in the player's colour; never the fallback texture's magenta or black.
    const anim::Vector4& at = ship->transform().translation();
    Render::Vector4 expected;
    view->mapToWorld({static_cast<float>(port.x), 0.0f, static_cast<float>(port.y), 1.0f}, expected);
    EXPECT_NEAR(at.x, expected.x, 0.01f) << "placed at the port";
    EXPECT_NEAR(at.z, expected.z, 0.01f);
    std::uint32_t shipX = 0;
    std::uint32_t shipY = 0;
    ASSERT_TRUE(pixelOf({at.x, at.y, at.z, 1.0f}, shipX, shipY));
    ASSERT_TRUE(shipX >= 12 && shipY >= 16 && shipX + 12 < kWidth && shipY + 8 < kHeight) << shipX << ", " << shipY;
    const auto around = [&](const std::vector<std::uint8_t>& frame, std::uint32_t colour) {
        return countNear(frame, shipX - 12, shipY - 16, shipX + 12, shipY + 8, colour);
    };
    EXPECT_GE(around(picture, kPlayersSailColour), 3u) << "the sail";
    EXPECT_GE(around(picture, kHullColour) + around(picture, kDeckColour), 2u) << "the hull and its deck";
    EXPECT_EQ(around(picture, 0xff00ff) + around(picture, 0x000000), 0u) << "no fallback checker";
    const std::uint32_t shipColour = colourAt(picture, shipX, shipY);
    EXPECT_TRUE(near(shipColour, kHullColour) || near(shipColour, kDeckColour) ||
                near(shipColour, kPlayersSailColour))
        << std::hex << shipColour;

    // Without it the ground shows there, and nothing of the ship's colours about it.
    convoy->mover().unlink();
    view->update(time + 0.1f);
    ASSERT_EQ(view->objectOf(convoy), nullptr) << "the convoy left the map";
    const std::vector<std::uint8_t> empty = drawFrame(time + 0.2f, "without_convoy");
    const std::uint32_t below = colourAt(empty, shipX, shipY);
    EXPECT_NE(below, shipColour);
    EXPECT_TRUE(ground(below, sun)) << std::hex << below;
    EXPECT_EQ(around(empty, kPlayersSailColour) + around(empty, kHullColour), 0u);
}

// The land rises into hills away from the coast, whose slopes the sun lights differently; the sea
// reaches past the map's edges, so that the camera sees ground up to the picture's top row at the
// port and wherever its bounds let it go, near or far, never the sky.
TEST_F(SeaMapPixels, TheLandIsShadedByItsSlopesAndNoSkyShowsAboveTheMap)
{
    ASSERT_TRUE(enterSeaMap());
    lookAt(port);
    ASSERT_TRUE(drawUntilReady([&] { view->update(time += 0.1f); }, [&] { view->render(); }))
        << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    time += 0.1f;
    const std::vector<std::uint8_t> picture = drawFrame(time, "land");
    const Light sun = light();

    // Inland, where the map has land for many cells around: every pixel lit land, some of it in
    // the sun and some turned from it.
    const WaterMap map = readWaterMap();
    ASSERT_FALSE(map.water.empty());
    std::uint32_t darkest = 0xFF;
    std::uint32_t brightest = 0;
    std::uint32_t inland = 0;
    for (std::int64_t cy = static_cast<std::int64_t>(port.y) - 120; cy <= port.y + 120; cy += 2) {
        for (std::int64_t cx = static_cast<std::int64_t>(port.x) - 160; cx <= port.x + 160; cx += 2) {
            bool uniform = true;
            for (std::int64_t dy = -16; uniform && dy <= 16; dy += 2) {
                for (std::int64_t dx = -16; uniform && dx <= 16; dx += 2) {
                    uniform = !map.at(cx + dx, cy + dy, true);
                }
            }
            Render::Vector4 world;
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            view->mapToWorld({static_cast<float>(cx), 0.0f, static_cast<float>(cy), 1.0f}, world);
            if (!uniform || !pixelOf(world, x, y)) {
                continue;
            }
            // Whatever hill stands in front of the point lies in the land about it.
            const std::uint32_t pixel = colourAt(picture, x, y);
            ++inland;
            EXPECT_TRUE(litAnyhow(pixel, kLand, sun)) << std::hex << pixel << std::dec << " at " << x << ", " << y;
            darkest = std::min(darkest, (pixel >> 8) & 0xFF);
            brightest = std::max(brightest, (pixel >> 8) & 0xFF);
        }
    }
    ASSERT_GE(inland, 20u) << "inland in view";
    EXPECT_GE(brightest, darkest + 16) << "the slopes' greens";

    // The top rows at the port, and at the bounds' corners near and far: the sea, the land or
    // the coast, never the sky.
    const auto skyInTopRows = [&](const std::vector<std::uint8_t>& frame) {
        std::uint32_t sky = 0;
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                sky += ground(colourAt(frame, x, y), sun) ? 0 : 1;
            }
        }
        return sky;
    };
    EXPECT_EQ(skyInTopRows(picture), 0u) << "at the port";
    struct Bound {
        const char* name;
        Database::SeaMapCell cell;
        float zoom;
    };
    const Bound bounds[] = {
        {"north-west, near", {0, 0}, 0.0f},
        {"north-east, near", {1023, 0}, 0.0f},
        {"north-west, far", {0, 0}, 1.0f},
        {"south-east, far", {1023, 511}, 1.0f},
    };
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.name);
        view->camera()->setZoom(bound.zoom);
        lookAt(bound.cell);
        view->update(time += 0.1f);
        const std::vector<std::uint8_t> frame =
            drawFrame(time += 0.1f, std::string("bound_") + (bound.cell.x == 0 ? "west" : "east") +
                                        (bound.zoom > 0.0f ? "_far" : "_near"));
        EXPECT_EQ(skyInTopRows(frame), 0u);
    }
}

} // namespace
