// Plots behind and beside a building on a hand-laid map. The building stands on (0, 0)..(12, 12)
// with its front to -y; a road 4 past its right side runs along x = 16.
#include "database/TownMap/Building.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/Roads/PlotPlanning.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadTypes.h"

#include "RoadMapFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Shared::DbAccessRoads;
using Database::Vector2;

constexpr float kHalfPi = 1.5707964f;

class PlotPlanning : public RoadTest::RoadMapFixture {
protected:
    static void expectNear(Vector2 a, Vector2 b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
    }
    // Leaves out the third element of position, the heading, which the tests check on its own.
    static Vector2 position(const Shared::RoadPlan& plan) { return {plan.position[0], plan.position[1]}; }

    Shared::RoadPlan plan;
    Database::CollisionBox box;
};

TEST_F(PlotPlanning, APlotBehindFacesTheRoadPastItsBackCorner)
{
    const std::uint16_t side = road(Street, {{16, -50}, {16, 100}});
    Database::Building& b = building(0, 0);
    ASSERT_TRUE(plotBehindFacingRoad(plan, b, box, 0));
    EXPECT_EQ(plan.road, side);
    EXPECT_EQ(plan.edge, 0);
    // The plot's front corner stays 4.025 short of the road at x = 16 and 0.025 behind the
    // building's back at y = 12. The heading of minus a quarter turn makes the front look towards
    // +x.
    expectNear(position(plan), {11.975f, 12.025f});
    EXPECT_NEAR(plan.position[2], -kHalfPi, 1e-5f);
    expectNear(box.corner(0).point, {11.975f, 12.025f});
    // The road behind the building's back serves the same plot.
    std::uint16_t found = 0;
    std::uint16_t edge = 0;
    Database::CollisionBox behind;
    ASSERT_TRUE(findPlotOnNearbyRoad(b, 2, behind, found, edge));
    EXPECT_EQ(found, side);
    expectNear(behind.corner(0).point, {11.975f, 12.025f});
    // The other side has no road.
    EXPECT_FALSE(plotBehindFacingRoad(plan, b, box, 1));
    // Side 2 is neither of the two sides and is refused as well.
    EXPECT_FALSE(plotBehindFacingRoad(plan, b, box, 2));
}

TEST_F(PlotPlanning, AGateRoadBehindMakesThePlotTakeASidePath)
{
    // The gate road covers the stretch the plot would face, and the street ends at the building's
    // back, so facing the road directly is ruled out.
    road(GateRoad, {{16, 14}, {16, 40}});
    const std::uint16_t street = road(Street, {{16, -50}, {16, 12}});
    Database::Building& b = building(0, 0);
    EXPECT_FALSE(plotBehindFacingRoad(plan, b, box, 0));
    bool ok = false;
    planPlotBehind(0, plan, ok, b, box);
    ASSERT_TRUE(ok);
    ASSERT_EQ(plan.points.size(), 2u);
    // The path leaves the street at its end and runs 4.025 beside the building to the plot's far
    // front corner, at 12.025 + 12 = 24.025. The plot itself lines up with the building's side, x
    // = 12, instead of keeping its distance from a road.
    expectNear(plan.points[0], {16, 12});
    expectNear(plan.points[1], {16.025f, 24.025f});
    EXPECT_EQ(plan.ids[0], street);
    expectNear(position(plan), {12, 12.025f});
    EXPECT_NEAR(plan.position[2], -kHalfPi, 1e-5f);
}

TEST_F(PlotPlanning, ASidePathEndsEmptyOnTheRoadAndBlockedByABuilding)
{
    // The road lies exactly on the line of the side path, 12 + 4.025, so the plot is already
    // served: the call succeeds with no points.
    road(Street, {{16.025f, -50}, {16.025f, 100}});
    Database::Building& b = building(0, 0);
    bool blocked = false;
    ASSERT_TRUE(plotBehindWithSidePath(plan, b, box, 0, blocked));
    EXPECT_TRUE(plan.points.empty());
    EXPECT_FALSE(blocked);
}

TEST_F(PlotPlanning, ARefusedSidePathEndsThePlan)
{
    road(GateRoad, {{16, 14}, {16, 40}});
    road(Street, {{16, -50}, {16, 12}});
    Database::Building& b = building(0, 0);
    building(13, 16); // across the side path
    bool blocked = false;
    EXPECT_FALSE(plotBehindWithSidePath(plan, b, box, 0, blocked));
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(plan.points.empty());
    // ok starts as true, so the check below shows that the call itself clears it.
    bool ok = true;
    planPlotBehind(0, plan, ok, b, box);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(plan.points.empty());
}

TEST_F(PlotPlanning, AFrontPathPassesTheFrontCornerToTheBuildingsRoad)
{
    const std::uint16_t front = road(Street, {{-50, -20}, {100, -20}});
    Database::Building& b = building(0, 0, static_cast<std::int16_t>(front), 0);
    ASSERT_TRUE(plotBehindWithFrontPath(b, box, plan, 0));
    ASSERT_EQ(plan.points.size(), 3u);
    // The path starts on the building's road, passes the front corner 4.025 outside both the side
    // and the front, and ends at the plot's far corner.
    expectNear(plan.points[0], {16.025f, -20});
    expectNear(plan.points[1], {16.025f, -4.025f});
    expectNear(plan.points[2], {16.025f, 24.025f});
    EXPECT_EQ(plan.ids[0], front);
    // A crossing on the way is where the path starts.
    Shared::RoadPlan crossed;
    const std::uint16_t across = road(Street, {{0, 10}, {40, 10}});
    ASSERT_TRUE(plotBehindWithFrontPath(b, box, crossed, 0));
    // The leg along x = 16.025 meets the new street at y = 10. The point on the front road and the
    // corner at y = -4.025 drop out, leaving two points.
    ASSERT_EQ(crossed.points.size(), 2u);
    expectNear(crossed.points[0], {16.025f, 10});
    EXPECT_EQ(crossed.ids[0], across);
}

TEST_F(PlotPlanning, FittingFailsOnALimitParallelToTheRoad)
{
    const std::uint16_t id = road(Street, {{16, -50}, {16, 100}});
    const Database::RoadSegment& r = *roads().segment(id);
    PlotPose pose{};
    // The limit is a line given by a point and a direction. Here it runs along +y like the road,
    // so the two never meet and no position can be derived.
    EXPECT_FALSE(fitPlotAlongRoadEdge(r, {12, 18}, {16, 18}, 0, {0, 0}, {0, 50}, pose, false));
    EXPECT_FALSE(fitPlotAlongRoadEdge(r, {12, 18}, {16, 18}, 1, {32, 12}, {-50, 0}, pose, false)); // no edge 1
    ASSERT_TRUE(fitPlotAlongRoadEdge(r, {12, 18}, {16, 18}, 0, {32, 12}, {-50, 0}, pose, false));
    // The distance to the road gives x = 16 - 4.025, and the limit line y = 12 gives y.
    EXPECT_NEAR(pose[0], 11.975f, 1e-4f);
    EXPECT_NEAR(pose[1], 12.0f, 1e-4f);
    // Against the road's direction the plot's far corner meets the limit.
    ASSERT_TRUE(fitPlotAlongRoadEdge(r, {12, 18}, {16, 18}, 0, {32, 30}, {-50, 0}, pose, true));
    // The front is 12 long, so with its far corner on the limit y = 30 the pose lies at 30 - 12 =
    // 18.
    EXPECT_NEAR(pose[1], 18.0f, 1e-4f);
}

TEST_F(PlotPlanning, APlotBesideFitsAlongTheRoadInFront)
{
    const std::uint16_t front = road(Street, {{-50, -8}, {100, -8}});
    Database::Building& b = building(0, 0, static_cast<std::int16_t>(front), 0);
    bool ok = false;
    planPlotBeside(ok, b, box, plan, false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(plan.road, front);
    // The plot moves forward to the road, to y = -8 + 4.025, and stands 0.025 beside the building.
    // It needs no path there.
    expectNear(box.corner(0).point, {12.025f, -3.975f});
    EXPECT_TRUE(plan.points.empty());
}

TEST_F(PlotPlanning, APlotBesideAGateRoadGetsAPathFromTheBuildingsRoad)
{
    struct Case {
        float roadY;
        std::size_t points;
    };
    // A road point within 1 of the plot's front corner takes its place.
    for (const Case c : {Case{-4.5f, 2}, Case{-8.0f, 3}}) {
        SCOPED_TRACE(c.roadY);
        // Without this the gate road of the first round would still lie at y = -4.5, nearer to the
        // building than that of the second.
        roads().clear();
        const std::uint16_t gate = road(GateRoad, {{-50, c.roadY}, {100, c.roadY}});
        Database::Building& b = building(0, 0, static_cast<std::int16_t>(gate), 0);
        Shared::RoadPlan beside;
        bool ok = false;
        planPlotBeside(ok, b, box, beside, false);
        ASSERT_TRUE(ok);
        ASSERT_EQ(beside.points.size(), c.points);
        expectNear(beside.points.front(), {12.025f, c.roadY});
        expectNear(beside.points.back(), {24.025f, -4.025f});
        EXPECT_EQ(beside.ids[0], gate);
        expectNear(box.corner(0).point, {12.025f, 0});
    }
}

TEST(CanShareRow, FarmsKeepToTheirOwnType)
{
    Shared::TradeSystemData trade;
    trade.goodsFlags[0] = 0x1; // a "Hof" good
    struct Case {
        std::uint8_t row;
        std::uint8_t type;
        bool shares;
    };
    // Row 0 has the flag and of the types tried takes its own alone. Row 1 has none: it refuses
    // type 0 but takes 2, 34 and 49.
    for (const Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{0, 34, false}, Case{1, 0, false},
                         Case{1, 2, true}, Case{1, 34, true}, Case{1, 35, false}, Case{1, 49, true},
                         Case{20, 50, true}, Case{20, 19, false}, Case{20, 41, false}, Case{20, 51, false}}) {
        // Widened to int because a stream prints an eight-bit value as a character.
        EXPECT_EQ(canShareRow(trade, c.row, c.type), c.shares) << int{c.row} << " " << int{c.type};
    }
}

} // namespace
