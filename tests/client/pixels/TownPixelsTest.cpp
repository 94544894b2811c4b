// The town view of a bundled town on the GL device, drawn by Mesa's software rasteriser into a
// back buffer of 320 × 240: the camera stands over the town's ground looking across it towards
// the edge of the town's square, so the sky shows above the horizon and the ground at a known
// point of the town map. The post effect stays off and the minimap is not looked at (its targets
// are larger than this back buffer). Frames are also written as PNG files.
#include "client/pixels/BundledViewFixture.h"

#include "client/Ui/Observation.h"
#include "client/State/StateMgr.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/Objects.h"
#include "client/View/TownView.h"
#include "core/IniDocument.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "render/Context.h"
#include "render/Terrain.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The bundled town the view enters, and the point of its town map the camera looks at.
constexpr std::uint8_t kTown = 6;
constexpr float kLookX = 200.0f;
constexpr float kLookZ = -100.0f;
constexpr float kLookHeight = 0.5f;
// The eye stands this far behind the point (along −z) and this high.
constexpr float kBack = 220.0f;
constexpr float kEyeHeight = 90.0f;

// The colours the sky and the ground's materials give (0 … 1 times 255).
constexpr std::uint32_t kSkyColour = 0x73A6E6;
constexpr std::uint32_t kGroundColour = 0x5C7A38;
// The plastered walls and the roofs of the whole map's buildings.
constexpr std::uint32_t kWallColour = 0xD9CCAD;
constexpr std::uint32_t kRoofColour = 0x9E3D29;

class TownPixels : public PixelTest::BundledViewFixture {
protected:
    void SetUp() override
    {
        BundledViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The towns' static records from the bundled town details.
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/townpos.ini", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Core::IniDocument document;
        document.parse(text.size(), text.c_str());
        rules->towns.resize(kTown + 1);
        Shared::TownListReader::readTownDetails(*rules, Shared::IniValues(document));
        ASSERT_STREQ(rules->towns[kTown].terrainAsset, "townterrain_06");

        // The town camera keeps one distance: that from the eye to the point.
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::TownView];
        camera = Client::GameCam::defaultRecord();
        const float distance = std::sqrt(kBack * kBack + (kEyeHeight - kLookHeight) * (kEyeHeight - kLookHeight));
        camera.minDist = camera.maxDist = distance;
        camera.nearDist = 1.0f;
        camera.farDist = 3000.0f;

        town = Core::makeRef<Database::Town>();
        town->index = kTown;
        town->region = static_cast<std::uint8_t>(rules->towns[kTown].region);
        parts->stateMgr.observation().observeTown(town.get());
    }
    void TearDown() override
    {
        if (view) {
            view->leave();
            view->release();
            view.reset();
        }
        parts->stateMgr.observation().observeTown(nullptr);
        town.reset();
        BundledViewFixture::TearDown();
    }

    std::vector<std::uint8_t> drawFrame(float time, const std::string& name)
    {
        return BundledViewFixture::drawFrame([&] { view->update(time); }, [&] { view->render(); }, name);
    }

    // Enters the town with the eye behind the point, looking at it across the town's square;
    // the world point it looks at.
    Render::Vector4 enterLookingAtThePoint()
    {
        view = Core::makeRef<Client::TownView>();
        view->init(&client);
        view->enter();
        Render::Vector4 target;
        view->mapToWorld({kLookX, kLookHeight, kLookZ, 1.0f}, target);
        view->camera()->moveTo(target, true);
        view->camera()->setAxis({0.0f, -(kEyeHeight - kLookHeight), kBack, 0.0f});
        return target;
    }
    // Frames until every unit drawn is ready and the terrain is; then the picture of one more.
    std::vector<std::uint8_t> drawWhenReady(const std::string& name)
    {
        EXPECT_TRUE(drawUntilReady([&] { view->update(m_time += 0.1f); }, [&] { view->render(); }))
            << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
        EXPECT_TRUE(tickUntil([&] {
            drawFrame(m_time += 0.1f, "");
            return view->terrainBoxDone();
        })) << "the terrain becomes ready";
        return drawFrame(m_time += 0.1f, name);
    }
    // The colour of the picture where the view projects the world point; white off the screen.
    std::uint32_t colourOfPoint(const std::vector<std::uint8_t>& picture, const Render::Vector4& point)
    {
        Render::Vector4 screen;
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        if (!view->projectToScreen(point, screen) || !pixelOfScreen(screen, x, y)) {
            ADD_FAILURE() << "off the screen: " << point.x << ", " << point.y << ", " << point.z;
            return 0xFFFFFFFFu;
        }
        return colourAt(picture, x, y);
    }

    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Client::TownView> view;

private:
    float m_time = 0.0f;
};

TEST_F(TownPixels, TheSkyShowsAboveTheHorizonAndTheGroundAtAKnownPointOfTheTown)
{
    view = Core::makeRef<Client::TownView>();
    view->init(&client);
    view->enter();
    ASSERT_NE(view->terrain(), nullptr) << "the town's terrain from its asset";
    ASSERT_EQ(view->postEffect(), nullptr) << "no post effect";

    // The eye behind the point, looking at it across the town's square.
    Render::Vector4 target;
    view->mapToWorld({kLookX, kLookHeight, kLookZ, 1.0f}, target);
    EXPECT_FLOAT_EQ(target.x, 584.0f);
    EXPECT_FLOAT_EQ(target.z, -484.0f);
    view->camera()->moveTo(target, true);
    view->camera()->setAxis({0.0f, -(kEyeHeight - kLookHeight), kBack, 0.0f});

    float time = 0.0f;
    ASSERT_TRUE(drawUntilReady([&] { view->update(time += 0.1f); }, [&] { view->render(); }))
        << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
    ASSERT_TRUE(tickUntil([&] {
        drawFrame(time += 0.1f, "");
        return view->terrainBoxDone();
    })) << "the terrain becomes ready";
    const std::vector<std::uint8_t> picture = drawFrame(time += 0.1f, "town");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

    const Render::Vector4& eye = view->camera()->getCamera()->position;
    EXPECT_NEAR(eye.x, 584.0f, 0.01f);
    EXPECT_NEAR(eye.y, kEyeHeight, 0.01f);
    EXPECT_NEAR(eye.z, -704.0f, 0.01f);

    // The ground at the point, where the view projects it.
    Render::Vector4 screen;
    ASSERT_TRUE(view->projectToScreen({target.x, 0.0f, target.z, 1.0f}, screen));
    std::uint32_t groundX = 0;
    std::uint32_t groundY = 0;
    ASSERT_TRUE(pixelOfScreen(screen, groundX, groundY));
    EXPECT_TRUE(near(colourAt(picture, groundX, groundY), kGroundColour))
        << std::hex << colourAt(picture, groundX, groundY) << " at " << std::dec << groundX << ", " << groundY;

    // Above the horizon: past the far edge of the town's square there is only sky.
    for (const std::uint32_t x : {10u, kWidth / 2, kWidth - 10}) {
        EXPECT_TRUE(near(colourAt(picture, x, 4), kSkyColour)) << std::hex << colourAt(picture, x, 4) << " at " << x;
    }

    // The terrain's box over its sectors: the town's square in the world.
    const auto* box = dynamic_cast<const Render::VectorParameter*>(
        view->mainPass()->stateSet()->find(Render::BaseParameter::internName("g_TerrainAABB")));
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->getValue().x, 768.0f, 0.5f);
    EXPECT_NEAR(box->getValue().y, -768.0f, 0.5f);
    EXPECT_NEAR(box->getValue().z, 384.0f, 0.5f);
    EXPECT_NEAR(box->getValue().w, 384.0f, 0.5f);
}

// A tavern of the town, from the bundled building table and its generated asset, stands beside
// the point: where the view projects the middle of its plot its walls show, while the ground
// stays at the point.
TEST_F(TownPixels, ABuildingOfTheTownIsDrawnWhereItStands)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/buildings.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Core::IniDocument document;
    document.parse(text.size(), text.c_str());
    rules->buildings.read(Shared::IniValues(document));
    ASSERT_STREQ(rules->buildings.variantAsset(Database::BuildingType::kTownTavern, town->region, 0),
                 "bld_town_tavern_a");

    auto tavern = Core::makeRef<Database::Building>();
    Database::CollisionBox plot;
    plot.setFromPoseDefault({kLookX + 40.0f, kLookZ, 0.0f});
    tavern->initializeFromPlot(plot, Database::BuildingType::kTownTavern, 0);
    town->buildings.push_back(tavern);

    const Render::Vector4 target = enterLookingAtThePoint();
    Client::Objects* objects = view->objects();
    Components::Object* object = objects->find(objects->serialOf(tavern.get()));
    ASSERT_NE(object, nullptr) << "the tavern's object";
    // The building stands at its plot's first corner, turned by its heading, as its component
    // places it; the registry files it where it now stands.
    const Database::Vector2 corner = tavern->plot.corner(0).point;
    Render::Vector4 origin;
    view->mapToWorld({corner.x, 0.0f, corner.y, 1.0f}, origin);
    const float c = std::cos(tavern->plot.heading());
    const float s = std::sin(tavern->plot.heading());
    object->setTransform(anim::Transform({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f},
                                         {origin.x, origin.y, origin.z, 1.0f}));
    objects->objectAdded(object);
    // Its walls rise in the middle of the plot.
    const Database::Vector2 middle = tavern->plot.getCentre();
    Render::Vector4 place;
    view->mapToWorld({middle.x, 0.0f, middle.y, 1.0f}, place);

    const std::vector<std::uint8_t> picture = drawWhenReady("town_building");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    const std::uint32_t building = colourOfPoint(picture, {place.x, place.y, place.z, 1.0f});
    EXPECT_TRUE(near(building, kWallColour) || near(building, kRoofColour)) << std::hex << building;
    EXPECT_FALSE(near(building, kGroundColour)) << std::hex << building;
    const std::uint32_t ground = colourOfPoint(picture, {target.x, 0.0f, target.z, 1.0f});
    EXPECT_TRUE(near(ground, kGroundColour)) << std::hex << ground << " where no building stands";
}

} // namespace
