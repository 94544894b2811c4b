// Access paths from the roads to new plots beside buildings and to freely placed plots.
#include "shared/Roads/AccessPaths.h"
#include "shared/Roads/RoadMapFixture.h"
#include "shared/Roads/RoadPath.h"
#include "shared/Roads/RoadTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace Shared::DbAccessRoads;
using RoadTest::RoadMapFixture;
using Shared::RoadPath;
using Points = std::vector<Database::Vector2>;

constexpr std::uint16_t kNoRoad = 0xFFFF;

using AccessPaths = RoadMapFixture;

::testing::AssertionResult samePoints(const Points& actual, const Points& expected)
{
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " points, not " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::fabs(actual[i].x - expected[i].x) > 1e-4f || std::fabs(actual[i].y - expected[i].y) > 1e-4f) {
            return ::testing::AssertionFailure() << "point " << i << " is (" << actual[i].x << ", " << actual[i].y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(AccessPaths, APlotFacingAStreetNeedsNoPathAndOneFacingAGateRoadIsRefused)
{
    road(Street, {{-30, -5}, {14, -5}});
    Database::Building& house = building(0, 0, 0, 0);
    const Database::CollisionBox plot = plotAt(20, 0);
    RoadPath path;

    road(Street, {{18, -5}, {40, -5}}); // 1: in front of the plot
    EXPECT_TRUE(planAccessPath(house, plot, path));
    EXPECT_TRUE(path.points.empty());
    EXPECT_TRUE(planPlotAccess(house, plot, path, true));
    EXPECT_TRUE(path.points.empty());

    roads().setSegmentType(1, GateRoad);
    EXPECT_FALSE(planAccessPath(house, plot, path));
    EXPECT_TRUE(path.points.empty());
}

TEST_F(AccessPaths, APlotBesideABuildingIsReachedFromTheBuildingsRoad)
{
    road(Street, {{-30, -5}, {14, -5}});
    Database::Building& house = building(0, 0, 0, 0);
    RoadPath path;
    // Facing the same way as the building (across case): round the building's front corner.
    ASSERT_TRUE(planAccessPath(house, plotAt(20, 3), path));
    EXPECT_TRUE(samePoints(path.points, {{14, -5}, {16.025f, -4.025f}, {16.025f, -1.025f}, {32, -1.025f}}));
    EXPECT_EQ(path.startRoad, 0);
    EXPECT_EQ(path.startEdge, 0);

    // Without a road of the building nothing is planned.
    house.road = -1;
    EXPECT_FALSE(planAccessPath(house, plotAt(20, 0), path));
    EXPECT_FALSE(planPlotAccess(house, plotAt(20, 0), path, false));
}

TEST_F(AccessPaths, FrontNormalsWithinTheToleranceArePlannedAsParallel)
{
    EXPECT_FALSE(accessIsAcross(0.025f));
    EXPECT_FALSE(accessIsAcross(-0.025f));
    EXPECT_TRUE(accessIsAcross(0.0251f));
    EXPECT_TRUE(accessIsAcross(-0.7f));
}

TEST_F(AccessPaths, AcrossBesideGivesAnEmptyPathWhenTheSideRayReachesTheRoad)
{
    road(Street, {{-30, -5}, {40, -5}});
    const std::uint16_t beside = road(Street, {{18, -50}, {18, 50}});
    Database::Building& house = building(0, 0, 0, 0);
    RoadPath path;
    path.points = {{1, 1}};
    accessAcrossBeside(house, plotAt(14, 20, std::numbers::pi_v<float> / 4), path, beside);
    EXPECT_TRUE(path.points.empty());
}

TEST_F(AccessPaths, SideLinksAndBuildingRoads)
{
    road(Street, {{-30, -5}, {40, -5}});
    Database::Building& house = building(0, 0, 0, 0);
    RoadPath path;
    std::uint16_t edge = kNoRoad;
    std::uint16_t id = kNoRoad;
    ASSERT_TRUE(planSideLink(house, path, false, {20, 6}, edge, id));
    EXPECT_EQ(id, 0);
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_FLOAT_EQ(path.points.front().y, -5.0f);
    EXPECT_EQ(path.points.back(), (Database::Vector2{20, 6}));
    EXPECT_EQ(path.startRoad, 0);

    buildingRoad(edge, id, house);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(edge, 0);
    house.road = -1;
    buildingRoad(edge, id, house); // found again in front of the plot
    EXPECT_EQ(id, 0);
    house.town = nullptr;
    buildingRoad(edge, id, house);
    EXPECT_EQ(id, kNoRoad);
    EXPECT_EQ(edge, kNoRoad);
    house.town = town;
}

TEST_F(AccessPaths, AFreePlotIsReachedFromTheNearestRoadOfItsClass)
{
    RoadPath path;
    path.points = {{1, 1}};
    EXPECT_TRUE(planPathToNearestRoad(map(), plotAt(0, 0), path, true));
    EXPECT_TRUE(path.points.empty());

    road(WallRing0, {{-50, -40}, {50, -40}}); // 0: of the other class
    road(Street, {{-50, -20}, {0, -20}, {50, -20}});
    ASSERT_TRUE(planPathToNearestRoad(map(), plotAt(0, 0), path, true));
    EXPECT_TRUE(samePoints(path.points, {{12, -20}, {12, -4.025f}, {0, -4.025f}}));
    EXPECT_EQ(path.startRoad, 1);
    EXPECT_EQ(path.startEdge, 1);
}

TEST_F(AccessPaths, AFreePlotBehindABuildingIsReachedRoundItsSide)
{
    RoadPath path;
    road(Street, {{8, -10}, {40, -10}});
    building(0, -5, 0, 0);
    // The plot stands beside the building, its front line 4.025 ahead of it within the building's
    // depth; the straight way to the road's end runs through the building.
    ASSERT_TRUE(planPathToNearestRoad(map(), plotAt(-15.9f, -0.475f), path, true));
    // Round the building's front corner; the last leg of the detour ends on the line in front of
    // the plot instead of going on beside the building and back.
    EXPECT_TRUE(samePoints(path.points, {{8, -10}, {-4.025f, -9.025f}, {-4.025f, -4.5f}, {-15.9f, -4.5f}}));
    EXPECT_EQ(path.startRoad, 0);
    EXPECT_EQ(path.startEdge, 0);

    // Reaching the road's end means passing the building: no way round it without a road there.
    buildings.back()->road = -1;
    EXPECT_FALSE(planPathToNearestRoad(map(), plotAt(-15.9f, -0.475f), path, true));
    EXPECT_TRUE(path.points.empty());
}

TEST_F(AccessPaths, GateBoxesStandOnInnerEdgesOfGateRoadsOnly)
{
    const std::uint16_t gate = road(GateRoad, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    const std::uint16_t street = road(Street, {{0, 10}, {10, 10}, {20, 10}, {30, 10}, {40, 10}});
    const Database::RoadSegment* gateRoad = roads().segment(gate);
    Database::CollisionBox box;
    for (std::uint16_t edge : {0, 3, 4}) {
        EXPECT_FALSE(boxOnGateRoad(gateRoad, edge, 41, box)) << edge;
    }
    EXPECT_FALSE(boxOnGateRoad(roads().segment(street), 1, 41, box));
    EXPECT_FALSE(boxOnGateRoad(nullptr, 1, 41, box));
    for (std::uint16_t edge : {1, 2}) {
        ASSERT_TRUE(boxOnGateRoad(gateRoad, edge, 41, box));
        const Database::Vector2 centre = box.getCentre();
        EXPECT_NEAR(centre.x, 15.0f + 10.0f * (edge - 1), 1e-4f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    }
}

} // namespace
