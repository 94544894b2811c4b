// A bundled town as the client shows it when the player enters it: the view manager switches to
// its town view over a town laid from the data set's town map, whose public buildings arrive as
// the world sends them (each through the action that brings a new building to a client) and
// whose gates stand, so that its wall is drawn. The view makes the buildings' objects itself, and
// each building's logic places its object through the current view. The town camera looks
// straight down, from high above the middle of the town's square or from close above a point of
// its map. Frames are also written as PNG files.
#include "client/pixels/BundledViewFixture.h"

#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/TownView.h"
#include "client/View/ViewMgr.h"
#include "database/GameNumbers.h"
#include "database/Geometry/CollisionBox.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadQueries.h"
#include "support/DataSetTownMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace BuildingType = Database::BuildingType;

// The bundled town the player enters (Torvhaven).
constexpr std::uint8_t kTown = 6;
constexpr float kTownSize = 768.0f;
// The status bit of a town whose gates stand.
constexpr std::uint32_t kGatesStand = 0x40;

// The town's public buildings that stand at fixed places of its town map.
constexpr std::array<std::uint8_t, 6> kPublicBuildings = {BuildingType::kTownHall,   BuildingType::kTownChurch,
                                                          BuildingType::kTownTavern, BuildingType::kTownGuild,
                                                          BuildingType::kTownMarketHall, BuildingType::kTownBuilder};

// The colours the materials give (0 … 1 times 255): every colour a building's surfaces wear
// (plaster, timber, stone, cloth and the roofs of the whole map and of the regions), the stone
// of the wall, the ground and the roads painted on it.
constexpr std::array<std::uint32_t, 12> kBuildingColours = {0xD9CCAD, 0x6B4A2E, 0x8F8C85, 0xBF3833,
                                                            0x9E3D29, 0x94452E, 0x85382B, 0xC76B38,
                                                            0x784533, 0x4C5461, 0x574F4C, 0x424C59};
constexpr std::uint32_t kStoneColour = 0x8F8C85;
constexpr std::uint32_t kGroundColour = 0x5C7A38;
constexpr std::uint32_t kRoadColour = 0x8F7552;

class TownFromAbove : public PixelTest::BundledViewFixture {
protected:
    void SetUp() override
    {
        BundledViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        TestSupport::readDataSetRules(*rules);
        ASSERT_GT(rules->towns.size(), kTown);
        ASSERT_STREQ(rules->towns[kTown].terrainAsset, "townterrain_06");
        layTown();
        if (HasFatalFailure()) {
            return;
        }
        parts->stateMgr.observation().observeTown(town.get());
        client.viewMgr = &views;
        ASSERT_TRUE(tickUntil([&] { return views.init(&client); })) << "the view manager starts";
        views.setGameViews(true);
    }
    void TearDown() override
    {
        if (views.currentView() != nullptr) {
            views.currentView()->leave();
        }
        views.release();
        client.viewMgr = nullptr;
        parts->stateMgr.observation().observeTown(nullptr);
        if (town) {
            Database::takeApart(town.get());
            town.reset();
        }
        BundledViewFixture::TearDown();
    }

    // The town as a client's world holds it: its map laid from the town-map tables, its public
    // buildings at their fixed places, each facing the road in front of it as the world places
    // them, and its gates standing.
    void layTown()
    {
        town = Core::makeRef<Database::Town>();
        town->index = kTown;
        town->region = static_cast<std::uint8_t>(rules->towns[kTown].region);
        Shared::DbActionTownCreateTown::setUpTownMap(*town, rules->townMaps);
        Shared::ActionContext context(nullptr, nullptr, rules.get());
        for (const std::uint8_t type : kPublicBuildings) {
            const auto position = rules->townMaps.predefPosition(kTown, type);
            ASSERT_TRUE(position) << "a place for building type " << int{type};
            const Database::Pose pose{position->x, position->y, position->z};
            Database::CollisionBox box;
            box.setFromPose(pose, type);
            std::uint16_t edge = Shared::RoadPath::kNone;
            std::uint16_t road = Shared::RoadPath::kNone;
            Shared::DbAccessRoads::roadInFrontOfPlot(box, edge, road, town->map.roads());
            Shared::DbActionTownCreateBuilding action(town.get(), nullptr, false, pose, type, road, edge, 0);
            action.execute(context);
        }
        ASSERT_EQ(town->buildings.size(), kPublicBuildings.size());
        town->setStatusFlags(kGatesStand, true);
    }

    // Enters the town through the view manager, the town camera straight above the town-map
    // point at the height (tilted a hair, so that its up vector stays defined); the town view.
    Client::TownView* enterTheTown(float x, float z, float height)
    {
        Shared::CameraView& camera = rules->cameraViews.views[Shared::CameraViewData::TownView];
        camera.minDist = camera.maxDist = height;
        camera.nearDist = 1.0f;
        camera.farDist = 3000.0f;
        views.enterTownView();
        auto* view = dynamic_cast<Client::TownView*>(views.currentView());
        if (view == nullptr) {
            ADD_FAILURE() << "the town view is current";
            return nullptr;
        }
        Render::Vector4 target;
        view->mapToWorld({x, 0.0f, z, 1.0f}, target);
        view->camera()->moveTo(target, true);
        view->camera()->setAxis({0.0f, -height, 1.0f, 0.0f});
        return view;
    }
    // Frames through the view manager until every unit drawn is ready and the terrain is; then
    // the picture of one more.
    std::vector<std::uint8_t> drawWhenReady(Client::TownView& view, const std::string& name)
    {
        EXPECT_TRUE(drawUntilReady([&] { views.update(m_time += 0.1f); }, [&] { views.render(); }))
            << "units not ready: " << device->frameStatistics()[Render::CommandBuffer_Dx9::UnitNotReady];
        EXPECT_TRUE(tickUntil([&] {
            drawFrame("");
            return view.terrainBoxDone();
        })) << "the terrain becomes ready";
        return drawFrame(name);
    }
    std::vector<std::uint8_t> drawFrame(const std::string& name)
    {
        m_time += 0.1f;
        return BundledViewFixture::drawFrame([&] { views.update(m_time); }, [&] { views.render(); }, name);
    }
    // The pixel where the view shows the town-map point on the ground; false off the screen.
    static bool pixelOfMapPoint(Client::TownView& view, float x, float z, std::uint32_t& px, std::uint32_t& py)
    {
        Render::Vector4 world;
        Render::Vector4 screen;
        return view.mapToWorld({x, 0.0f, z, 1.0f}, world) && view.projectToScreen(world, screen) &&
               pixelOfScreen(screen, px, py);
    }
    // The colour there; white off the screen.
    static std::uint32_t colourOfMapPoint(Client::TownView& view, const std::vector<std::uint8_t>& picture, float x,
                                          float z)
    {
        std::uint32_t px = 0;
        std::uint32_t py = 0;
        if (!pixelOfMapPoint(view, x, z, px, py)) {
            ADD_FAILURE() << "off the screen: " << x << ", " << z;
            return 0xFFFFFFFFu;
        }
        return colourAt(picture, px, py);
    }
    // Where on the screen (in pixels, beyond its edges too) the view shows the town-map point.
    static std::pair<float, float> screenOfMapPoint(Client::TownView& view, float x, float z)
    {
        Render::Vector4 world;
        Render::Vector4 screen;
        view.mapToWorld({x, 0.0f, z, 1.0f}, world);
        view.projectToScreen(world, screen);
        return {(screen.x + 1.0f) * 0.5f * kWidth, (1.0f - screen.y) * 0.5f * kHeight};
    }
    // The town-map point on the ground that the pixel shows.
    static Database::Vector2 mapPointOfPixel(Client::TownView& view, std::uint32_t x, std::uint32_t y)
    {
        Render::Vector4 world;
        Render::Vector4 map;
        view.screenToGround(static_cast<float>(x), static_cast<float>(y), world);
        view.worldToMap(world, map);
        return {map.x, map.z};
    }
    static bool isBuildingColour(std::uint32_t colour)
    {
        return std::any_of(kBuildingColours.begin(), kBuildingColours.end(),
                           [&](std::uint32_t wanted) { return near(colour, wanted); });
    }
    // The width and depth of the asset a public building of the type shows in this town.
    std::pair<float, float> footprintOf(std::uint8_t type) const
    {
        const char* asset = rules->buildings.variantAsset(type, town->region, 0);
        for (const auto& list : rules->buildings.variants) {
            for (const Shared::BuildingVariant& variant : list) {
                if (std::strcmp(variant.asset, asset) == 0) {
                    return {variant.size[0], variant.size[1]};
                }
            }
        }
        ADD_FAILURE() << "no variant shows " << asset;
        return {0.0f, 0.0f};
    }
    const Database::Building& buildingOf(std::uint8_t type) const
    {
        const auto found = std::find_if(town->buildings.begin(), town->buildings.end(),
                                        [&](const auto& building) { return building && building->type == type; });
        return **found;
    }

    Client::ViewMgr views;
    Core::RefPtr<Database::Town> town;

private:
    float m_time = 0.0f;
};

// From 900 units above the middle of the town's square the square shows with a strip past its
// sides: each public building stands in the middle of its plot, turned with it, its asset's
// footprint covered up to its corners, and no pixel of a building's colours lies outside the
// square.
TEST_F(TownFromAbove, TheBuildingsStandOnTheirPlotsAndNoneOutsideTheTownsSquare)
{
    Client::TownView* view = enterTheTown(kTownSize / 2.0f, -kTownSize / 2.0f, 900.0f);
    ASSERT_NE(view, nullptr);
    const std::vector<std::uint8_t> picture = drawWhenReady(*view, "town_from_above");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

    for (const std::uint8_t type : kPublicBuildings) {
        const Database::CollisionBox& plot = buildingOf(type).plot;
        const Database::Vector2 middle = plot.getCentre();
        // The plot's length runs from its first corner to its second, its width to its last;
        // the asset's width lies along the length and its depth along the width.
        const Database::Vector2 origin = plot.corner(0).point;
        const Database::Vector2 length = plot.corner(1).point - origin;
        const Database::Vector2 width = plot.corner(3).point - origin;
        const auto [assetWidth, assetDepth] = footprintOf(type);
        // A few units in from the footprint's corners, more than a pixel of this view.
        const float along = 0.5f - 3.0f / assetWidth;
        const float across = 0.5f - 3.0f / assetDepth;
        const float lengthScale = assetWidth / std::hypot(length.x, length.y);
        const float widthScale = assetDepth / std::hypot(width.x, width.y);
        std::vector<Database::Vector2> points = {middle};
        for (const float a : {-along, along}) {
            for (const float b : {-across, across}) {
                points.push_back(middle + (a * lengthScale) * length + (b * widthScale) * width);
            }
        }
        for (const Database::Vector2 point : points) {
            const std::uint32_t colour = colourOfMapPoint(*view, picture, point.x, point.y);
            EXPECT_TRUE(isBuildingColour(colour)) << "building type " << int{type} << " (heading " << plot.heading()
                                                  << ") at " << point.x << ", " << point.y << ": " << std::hex
                                                  << colour;
        }
    }

    // The square's sides on the screen: from straight above it is a rectangle, taller than the
    // screen.
    const auto [left, top] = screenOfMapPoint(*view, 0.0f, 0.0f);
    const auto [right, bottom] = screenOfMapPoint(*view, kTownSize, -kTownSize);
    ASSERT_GT(left, 10.0f) << "a strip beside the square shows";
    ASSERT_LT(right, kWidth - 10.0f);
    std::size_t inside = 0;
    std::size_t outside = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            if (!isBuildingColour(colourAt(picture, x, y))) {
                continue;
            }
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const bool in = px >= left - 1.0f && px <= right + 1.0f && py >= top - 1.0f && py <= bottom + 1.0f;
            ++(in ? inside : outside);
        }
    }
    EXPECT_GT(inside, 100u) << "the buildings show inside the square";
    EXPECT_EQ(outside, 0u) << "pixels of building colour outside the square";
}

// The roads of the town map are painted on the ground where the map lays them: the three main
// roads away from the market, and no road on the ground between them.
TEST_F(TownFromAbove, TheRoadsAreDrawnWhereTheMapLaysThem)
{
    Client::TownView* view = enterTheTown(kTownSize / 2.0f, -kTownSize / 2.0f, 900.0f);
    ASSERT_NE(view, nullptr);
    const std::vector<std::uint8_t> picture = drawWhenReady(*view, "town_roads_from_above");

    // Points of the main roads' splines (main0_pos3, main1_pos4, main2_pos4).
    for (const auto& [x, z] : {std::pair{253.24f, -406.84f}, {385.03f, -255.53f}, {583.62f, -357.28f}}) {
        const std::uint32_t colour = colourOfMapPoint(*view, picture, x, z);
        EXPECT_TRUE(near(colour, kRoadColour)) << "a road at " << x << ", " << z << ": " << std::hex << colour;
    }
    for (const auto& [x, z] : {std::pair{100.0f, -150.0f}, {660.0f, -140.0f}}) {
        const std::uint32_t colour = colourOfMapPoint(*view, picture, x, z);
        EXPECT_TRUE(near(colour, kGroundColour)) << "no road at " << x << ", " << z << ": " << std::hex << colour;
    }
}

// Close above the wall's second section (the gate spline of slot 1, from the town map's wall1
// points): its stone stands along the spline, near each of its points in view and all the way
// between neighbouring ones, and nowhere away from it.
TEST_F(TownFromAbove, TheTownWallStandsWhereTheMapPutsIt)
{
    const Database::RoadSpline* spline = town->map.gateSpline(1);
    ASSERT_NE(spline, nullptr);
    const std::vector<Database::Vector2>& points = spline->points();
    ASSERT_GE(points.size(), 4u);
    Client::TownView* view = enterTheTown(points[2].x, points[2].y, 150.0f);
    ASSERT_NE(view, nullptr);
    const std::vector<std::uint8_t> picture = drawWhenReady(*view, "town_wall_from_above");

    // The distance from the map point to the spline's polyline.
    const auto fromWall = [&](Database::Vector2 p) {
        float nearest = 1e30f;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const Database::Vector2 a = points[i];
            const float dx = points[i + 1].x - a.x;
            const float dz = points[i + 1].y - a.y;
            const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
            nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dz));
        }
        return nearest;
    };
    std::vector<Database::Vector2> stone;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            if (near(colourAt(picture, x, y), kStoneColour)) {
                stone.push_back(mapPointOfPixel(*view, x, y));
            }
        }
    }
    ASSERT_FALSE(stone.empty()) << "the wall shows";
    // The wall is 2 wide and 6 high: seen slanting near the screen's edges its top reaches a few
    // units past its foot.
    std::vector<Database::Vector2> away;
    std::copy_if(stone.begin(), stone.end(), std::back_inserter(away),
                 [&](Database::Vector2 p) { return fromWall(p) >= 6.0f; });
    if (!away.empty()) {
        ADD_FAILURE() << away.size() << " pixels of stone away from the wall, the first at " << away.front().x
                      << ", " << away.front().y;
    }
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        std::uint32_t px = 0;
        std::uint32_t py = 0;
        if (!pixelOfMapPoint(*view, points[i].x, points[i].y, px, py)) {
            continue;
        }
        const bool shown = std::any_of(stone.begin(), stone.end(), [&](Database::Vector2 p) {
            return std::hypot(p.x - points[i].x, p.y - points[i].y) < 8.0f;
        });
        EXPECT_TRUE(shown) << "the wall at its point " << i << ": " << points[i].x << ", " << points[i].y;
    }
    // Between two neighbouring points in view the stone runs on without a gap: looking down at
    // the ground on the spline's line, the wall's top or side is seen.
    std::size_t pieces = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        std::uint32_t px = 0;
        std::uint32_t py = 0;
        if (!pixelOfMapPoint(*view, points[i].x, points[i].y, px, py) ||
            !pixelOfMapPoint(*view, points[i + 1].x, points[i + 1].y, px, py)) {
            continue;
        }
        ++pieces;
        for (int step = 1; step < 10; ++step) {
            const Database::Vector2 p = spline->evaluate(i, 0.1f * static_cast<float>(step));
            const std::uint32_t colour = colourOfMapPoint(*view, picture, p.x, p.y);
            EXPECT_TRUE(near(colour, kStoneColour)) << "the wall between its points " << i << " and " << i + 1
                                                    << " at " << p.x << ", " << p.y << ": " << std::hex << colour;
        }
    }
    EXPECT_GE(pieces, 1u) << "two neighbouring points of the wall in view";
}

} // namespace
