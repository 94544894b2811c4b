// Paths through a town on hand-laid maps: road searches, ring walks, obstacle routes around the
// building boxes and the corridor a path leaves between them.
#include "database/Geometry/ConvexPolygon.h"
#include "shared/DbAccess/TownBuildings.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/TownPaths.h"

#include "RoadMapFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Shared::DbAccessRoads;
using Database::Vector2;
using Points = std::vector<Vector2>;

// Compares within 1e-3 because routes hold computed points as well as laid ones. The size check is
// an ASSERT so that a shorter list is not read past its end. It leaves just this helper, so the
// calling test goes on after such a failure.
void expectPoints(const Points& actual, const Points& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-3f) << i;
    }
}

using TownPaths = RoadTest::RoadMapFixture;

// Every road point has its index as its x, so the cases read as point numbers. Edge k is the
// stretch from point k to point k + 1: going from edge 2 to edge 5 passes points 3, 4 and 5, and
// going back passes the same three in falling order.
TEST_F(TownPaths, OnOneRoadThePointsBetweenTheEdgesAreAppended)
{
    const std::uint16_t id = road(Street, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
    struct Case {
        std::uint16_t a;
        std::uint16_t b;
        Points expected;
    };
    // The leading {9, 9} was in the list before the call and must stay in front. Equal edges have
    // no road point between them, so nothing is added. Edge 9 lies past the road's end, and the
    // walk from edge 6 stops at the last point, 7.
    for (const Case& c : {Case{2, 5, {{9, 9}, {3, 0}, {4, 0}, {5, 0}}}, Case{5, 2, {{9, 9}, {5, 0}, {4, 0}, {3, 0}}},
                          Case{3, 3, {{9, 9}}}, Case{6, 9, {{9, 9}, {7, 0}}}}) {
        Points points{{9, 9}};
        ASSERT_TRUE(findPath(points, roads(), id, c.a, id, c.b, kInnerSet));
        expectPoints(points, c.expected);
    }
    Points points;
    // No road 7 has been laid, so the goal does not exist and nothing may be appended.
    EXPECT_FALSE(findPath(points, roads(), id, 0, 7, 0, kInnerSet));
    EXPECT_TRUE(points.empty());
}

TEST_F(TownPaths, ARoadSearchFollowsTheSegmentsBetweenTwoRoads)
{
    const std::uint16_t a = road(Street, {{0, 0}, {10, 0}});
    const std::uint16_t middle = road(Street, {{10, 0}, {10, 10}, {10, 20}});
    const std::uint16_t b = road(Street, {{10, 20}, {20, 20}, {30, 20}});
    Points forward;
    // The route ends at (10, 20), where the goal road is joined. The goal edge does not draw in
    // further points of that road, so (20, 20) is absent here.
    ASSERT_TRUE(findPath(forward, roads(), a, 0, b, 2, kInnerSet));
    expectPoints(forward, {{10, 0}, {10, 10}, {10, 20}});
    Points back;
    // The start edge does count: from edge 1 of the last road the walk first takes that edge's
    // lower point (20, 20), then (10, 20). A route back is therefore not simply the forward route
    // reversed.
    ASSERT_TRUE(findPath(back, roads(), b, 1, a, 0, kInnerSet));
    expectPoints(back, {{20, 20}, {10, 20}, {10, 10}, {10, 0}});
    // The middle road is outside the market set.
    Points none;
    EXPECT_FALSE(findPath(none, roads(), a, 0, b, 2, kMarketSet));
    // Freeing the middle road breaks the only link between the two streets, so the search that
    // succeeded above now has to fail without leaving points behind.
    roads().setSegmentType(middle, FreeSegment);
    EXPECT_FALSE(findPath(none, roads(), a, 0, b, 2, kInnerSet));
    EXPECT_TRUE(none.empty());
}

// Each box is 12 wide with its front on the low y side, so the route starts at the front's middle
// (6, 0) and ends at (46, -22). Between them stands the point where the two roads meet. The foot
// of the front on the road, (6, -8), is not part of a route between buildings, unlike the ring
// routes further down.
TEST_F(TownPaths, BuildingsOfOneTownAreJoinedFrontToFront)
{
    const std::uint16_t a = road(Street, {{-20, -8}, {30, -8}});
    const std::uint16_t b = road(Street, {{30, -8}, {30, -30}, {50, -30}});
    Database::Building& one = building(0, 0, static_cast<std::int16_t>(a), 0);
    Database::Building& two = building(40, -22, static_cast<std::int16_t>(b), 1);
    Points points;
    ASSERT_TRUE(pathBetweenBuildings(points, one, two, kBattleSet));
    expectPoints(points, {{6, 0}, {30, -8}, {46, -22}});
    auto elsewhere = Core::makeRef<Database::Town>();
    Database::Building stranger;
    stranger.town = elsewhere;
    // The stranger gets the same plot as the first building, so its place cannot be the reason for
    // the refusal.
    stranger.plot = plotAt(0, 0);
    EXPECT_FALSE(pathBetweenBuildings(points, one, stranger, kBattleSet));
    EXPECT_TRUE(points.empty());
    // The stack building outlives the call below, so its pointer to the town is dropped before
    // that town is taken apart.
    stranger.town = nullptr;
    Database::takeApart(elsewhere.get());
}

// The level picks the ring and the direction: 0 leads out to the ring of level 0, and 3 = 0 + 3
// leads in from the same ring. On the way out (6, -8) is the foot of the front's middle on the
// street, 8 units ahead of the door.
TEST_F(TownPaths, OuterRingPathsRunOutwardAndBack)
{
    const std::uint16_t street = road(Street, {{-20, -8}, {30, -8}});
    road(Street, {{30, -8}, {30, -30}});
    const std::uint16_t ring = road(OuterRing0, {{30, -30}, {60, -30}, {90, -30}});
    roads().setGateSlot(OuterRing0, ring);
    Database::Building& b = building(0, 0, static_cast<std::int16_t>(street), 0);
    Points out;
    ASSERT_TRUE(pathToOuterRing(out, b, 0));
    expectPoints(out, {{6, 0}, {6, -8}, {30, -8}, {30, -30}});
    Points in;
    // The way in starts at the ring's far end (90, -30) and covers its whole length, whereas the
    // way out stopped at the ring's first point (30, -30).
    ASSERT_TRUE(pathToOuterRing(in, b, 3));
    expectPoints(in, {{90, -30}, {60, -30}, {30, -30}, {30, -8}, {6, -8}, {6, 0}});
    // No outer ring of level 1.
    EXPECT_FALSE(pathToOuterRing(out, b, 1));
    // The list still held the first route, so this also shows that a failed call empties it.
    EXPECT_TRUE(out.empty());
}

// The street lies 10 units before the front here instead of 8, which is out of the front's reach.
// The foot (6, -10) is left out and the route goes from the door straight to the first point of
// the road search, (30, -10).
TEST_F(TownPaths, AFrontThatMeetsNoRoadStartsWithTheSearch)
{
    const std::uint16_t street = road(Street, {{-20, -10}, {30, -10}});
    const std::uint16_t ring = road(OuterRing0, {{30, -10}, {60, -10}});
    roads().setGateSlot(OuterRing0, ring);
    Database::Building& b = building(0, 0, static_cast<std::int16_t>(street), 0);
    Points out;
    ASSERT_TRUE(pathToOuterRing(out, b, 0));
    expectPoints(out, {{6, 0}, {30, -10}});
}

TEST_F(TownPaths, CartsLeaveForTheMainRingAndComeBack)
{
    const std::uint16_t street = road(Street, {{-20, -8}, {30, -8}});
    road(Street, {{30, -8}, {30, -30}});
    const std::uint16_t ring = road(MainRing0, {{30, -30}, {60, -30}, {90, -30}});
    roads().setGateSlot(MainRing0, ring);
    Database::Building& b = building(0, 0, static_cast<std::int16_t>(street), 0);
    // The stale point shows that a route replaces what the list held. The offset 0.5 puts the
    // start in the middle of the front, and unlike the way to an outer ring this route runs on to
    // the main ring's far end.
    Points out{{1, 1}};
    cartPathToMainRing(b, 0, out, 0.5f);
    expectPoints(out, {{6, 0}, {6, -8}, {30, -8}, {30, -30}, {60, -30}, {90, -30}});
    Points back;
    cartPathToMainRing(b, 3, back, 0.5f);
    expectPoints(back, {{90, -30}, {60, -30}, {30, -30}, {30, -8}, {6, -8}, {6, 0}});
    // No main ring of level 1: the output is left alone.
    Points none{{1, 1}};
    cartPathToMainRing(b, 1, none, 0.5f);
    expectPoints(none, {{1, 1}});
}

// The route runs from the ring to the building, even though the function is named for the other
// direction. The far building stands on edge 1 of the street, so the last road point is that
// edge's lower point (10, -20), followed by the front's middle (12 + 6, 2).
TEST_F(TownPaths, TheMarketRingIsReachedThroughTheInnerRoads)
{
    const std::uint16_t market = road(MarketRing, {{0, -40}, {10, -40}});
    const std::uint16_t street = road(Street, {{10, -40}, {10, -20}, {10, 0}, {10, 20}});
    Database::Building& far = building(12, 2, static_cast<std::int16_t>(street), 1);
    Points points;
    ASSERT_TRUE(pathToMarketRing(points, far));
    expectPoints(points, {{10, -40}, {10, -20}, {18, 2}});
    // A building on the ring itself needs no search: the lower point of its own edge and its front
    // make the route. The list is reused uncleared, so the earlier route has to be replaced.
    Database::Building& facing = building(0, -30, static_cast<std::int16_t>(market), 0);
    ASSERT_TRUE(pathToMarketRing(points, facing));
    expectPoints(points, {{0, -40}, {6, -30}});
    // This street touches no other road, so a valid road number alone is not enough to reach the
    // market.
    const std::uint16_t alone = road(Street, {{100, 0}, {120, 0}});
    Database::Building& cut = building(100, 8, static_cast<std::int16_t>(alone), 0);
    EXPECT_FALSE(pathToMarketRing(points, cut));
    EXPECT_TRUE(points.empty());
}

// The same layout as the test before, walked from the door, so the expected points are the earlier
// ones in reverse. The house on road 999 has a number no laid road bears, which must end in a
// plain failure with an empty list, as for the street without a link.
TEST_F(TownPaths, AHouseWalksToTheMarketFromItsDoor)
{
    const std::uint16_t market = road(MarketRing, {{0, -40}, {10, -40}});
    const std::uint16_t street = road(Street, {{10, -40}, {10, -20}, {10, 0}, {10, 20}});
    const std::uint16_t alone = road(Street, {{100, 0}, {120, 0}});
    Database::Building& far = building(12, 2, static_cast<std::int16_t>(street), 1);
    Database::Building& facing = building(0, -30, static_cast<std::int16_t>(market), 0);
    Database::Building& cut = building(100, 8, static_cast<std::int16_t>(alone), 0);
    Database::Building& lost = building(200, 8, 999, 0);
    struct Case {
        const Database::Building* house;
        bool found;
        Points expected;
    };
    for (const Case& c : {Case{&far, true, {{18, 2}, {10, -20}, {10, -40}}}, Case{&facing, true, {{6, -30}, {0, -40}}},
                          Case{&cut, false, {}}, Case{&lost, false, {}}}) {
        Points points{{1, 1}};
        EXPECT_EQ(pathToMarket(points, *c.house), c.found);
        expectPoints(points, c.expected);
    }
}

// A street from the house's road to three outer rings, of which level 2 is missing.
TEST_F(TownPaths, HouseGatePathsLeadOutAndTheReversedGatesBackIn)
{
    const std::uint16_t street = road(Street, {{-20, -8}, {30, -8}});
    road(Street, {{30, -8}, {30, -30}});
    // Both rings begin at (30, -30), so gates 0 and 1 give the same way out. The difference shows
    // on the way in, where gate 3 starts at (90, -30) and gate 4 at (30, -90).
    roads().setGateSlot(OuterRing0, road(OuterRing0, {{30, -30}, {60, -30}, {90, -30}}));
    roads().setGateSlot(OuterRing0 + 1, road(OuterRing0 + 1, {{30, -30}, {30, -60}, {30, -90}}));
    Database::Building& house = building(0, 0, static_cast<std::int16_t>(street), 0);
    // Gates 0 to 2 lead out to the level of that number, and 3 to 5 lead in from level gate - 3.
    // Gates 2 and 5 both name the missing level 2.
    struct Case {
        std::uint8_t gate;
        bool found;
        Points expected;
    };
    const std::vector<Case> cases = {
        {0, true, {{6, 0}, {6, -8}, {30, -8}, {30, -30}}},
        {1, true, {{6, 0}, {6, -8}, {30, -8}, {30, -30}}},
        {3, true, {{90, -30}, {60, -30}, {30, -30}, {30, -8}, {6, -8}, {6, 0}}},
        {4, true, {{30, -90}, {30, -60}, {30, -30}, {30, -8}, {6, -8}, {6, 0}}},
        {2, false, {}},
        {5, false, {}},
        {6, false, {}}, // no gate 6, although 6 mod 3 names a ring that exists
        {255, false, {}},
    };
    for (const Case& c : cases) {
        Points points{{1, 1}};
        // The gate is widened to int for the message because a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(pathHouseGate(points, house, c.gate), c.found) << int{c.gate};
        expectPoints(points, c.expected);
    }
}

TEST_F(TownPaths, PointsAreJoinedThroughTheRoadsNearestToThem)
{
    // These three streets form one chain, while the street at x = 100 stands apart and gives the
    // case in which both ends find a road but no link exists.
    road(Street, {{0, 0}, {10, 0}});
    road(Street, {{10, 0}, {10, 10}, {10, 20}});
    road(Street, {{10, 20}, {20, 20}, {30, 20}});
    road(GateRoad, {{2, -6}, {2, -30}}); // nearer to (2, -5), but no road to walk on
    road(Street, {{100, 0}, {120, 0}});
    struct Case {
        Vector2 from;
        Vector2 to;
        bool found;
        Points expected;
    };
    // Both given points are kept as the ends of the route. Two points beside the same edge are
    // joined directly, with no road point between them. The ways to and from (25, 23) differ by
    // (20, 20), since the start edge adds its lower point and the goal edge does not.
    const std::vector<Case> cases = {
        {{2, -5}, {25, 23}, true, {{2, -5}, {10, 0}, {10, 10}, {10, 20}, {25, 23}}},
        {{25, 23}, {2, -5}, true, {{25, 23}, {20, 20}, {10, 20}, {10, 10}, {10, 0}, {2, -5}}},
        {{2, -3}, {8, -3}, true, {{2, -3}, {8, -3}}},
        {{2, -3}, {110, 3}, false, {}},
    };
    for (const Case& c : cases) {
        Points points{{1, 1}};
        EXPECT_EQ(pathBetweenPoints(points, roads(), c.from, c.to), c.found) << c.from.x << "," << c.from.y;
        expectPoints(points, c.expected);
    }
    // Only a gate road left: nothing to walk on.
    roads().clear();
    road(GateRoad, {{0, 0}, {10, 0}});
    Points points{{1, 1}};
    EXPECT_FALSE(pathBetweenPoints(points, roads(), {2, -3}, {8, -3}));
    EXPECT_TRUE(points.empty());
}

// The main ring of level 0 leads out through the wall ring and the outer ring of its level.
TEST_F(TownPaths, CartTrainsDriveToAnExitAndTheReversedExitsBack)
{
    const std::uint16_t street = road(Street, {{-20, -8}, {30, -8}});
    road(Street, {{30, -8}, {30, -30}});
    // The three rings touch end to end at (60, -30) and (90, -30), so the exit route can run
    // through them as one line. A shared end appears once in the expected points.
    roads().setGateSlot(MainRing0, road(MainRing0, {{30, -30}, {60, -30}}));
    roads().setGateSlot(WallRing0, road(WallRing0, {{60, -30}, {90, -30}}));
    roads().setGateSlot(OuterRing0, road(OuterRing0, {{90, -30}, {120, -30}}));
    Database::Building& depot = building(0, 0, static_cast<std::int16_t>(street), 0);
    Database::Building& lost = building(200, 0, 999, 0);
    // The offset runs from the front's corner 1 (12, 0) to its corner 0 (0, 0).
    const Points out = {{3, 0}, {3, -8}, {30, -8}, {30, -30}, {60, -30}, {90, -30}, {120, -30}};
    // With offset 0.75 the door is at x = 12 - 0.75 * 12 = 3, so both (3, 0) and its foot (3, -8)
    // move along the front. Exits 3 to 5 are the reversed 0 to 2, and here the way back is an
    // exact mirror.
    const Points back(out.rbegin(), out.rend());
    struct Case {
        const Database::Building* building;
        std::uint8_t node;
        Points expected;
    };
    const std::vector<Case> cases = {
        {&depot, 0, out}, {&depot, 3, back}, {&depot, 1, {}}, {&depot, 5, {}},
        {&depot, 6, {}}, // no exit 6, although 6 mod 3 names the ring that exists
        {&lost, 0, {}},
    };
    for (const Case& c : cases) {
        Points points{{1, 1}};
        // A case is taken as found when it expects points, so an empty list stands for a refusal
        // and for cleared output at once.
        EXPECT_EQ(pathBuildingExit(*c.building, c.node, points, 0.75f), !c.expected.empty()) << int{c.node};
        expectPoints(points, c.expected);
    }
}

// Wall and main ring of level 0 belong to one group and can be walked across their joint. The wall
// ring of level 1 touches the main ring at (20, 20) but is another group, so the last walk must
// not step onto it.
TEST_F(TownPaths, RingWalksFollowOneRingGroupEitherWay)
{
    const std::uint16_t a = road(WallRing0, {{0, 0}, {10, 0}, {20, 0}});
    const std::uint16_t b = road(MainRing0, {{20, 0}, {20, 10}, {20, 20}});
    const std::uint16_t other = road(WallRing0 + 1, {{20, 20}, {30, 20}});
    Points points;
    // The numbers here are point indices: the walk writes its start point 0 and its goal point 1
    // of the second road, and the joint (20, 0) once.
    ASSERT_TRUE(ringPath(points, roads(), a, 0, b, 1));
    expectPoints(points, {{0, 0}, {10, 0}, {20, 0}, {20, 10}});
    points.clear();
    ASSERT_TRUE(ringPath(points, roads(), b, 1, a, 1));
    expectPoints(points, {{20, 10}, {20, 0}, {10, 0}});
    points.clear();
    // Index 9 is cut to the last point, 2. Walking back on a single road stops before the goal, so
    // (0, 0) is not written.
    ASSERT_TRUE(ringPath(points, roads(), a, 9, a, 0));
    expectPoints(points, {{20, 0}, {10, 0}});
    points.clear();
    EXPECT_FALSE(ringPath(points, roads(), a, 0, other, 0));
    EXPECT_TRUE(points.empty());
}

// The two wall roads close into a loop through (50, 50), and the goal lies on a road that touches
// neither. The walk must notice that it has come round, or it would never end, and then leave no
// points.
TEST_F(TownPaths, ARingWalkGivesUpALoopWithoutItsGoal)
{
    const std::uint16_t first = road(WallRing0, {{50, 50}, {60, 50}, {60, 60}});
    road(WallRing0, {{60, 60}, {50, 60}, {50, 50}});
    const std::uint16_t goal = road(OuterRing0, {{100, 100}, {110, 100}});
    Points points;
    EXPECT_FALSE(ringPath(points, roads(), first, 0, goal, 1));
    EXPECT_TRUE(points.empty());
}

TEST_F(TownPaths, PositionsNearARoadAndInFrontOfABuilding)
{
    const std::uint16_t along = road(Street, {{0, 0}, {10, 0}, {20, 0}});
    const std::uint16_t up = road(Street, {{30, -10}, {30, 10}});
    std::uint16_t r = 0;
    std::uint16_t e = 0;
    // The point is 2 units beside the stretch from x = 10 to 20, which is edge 1. A road is found
    // just within a limited reach: (15, 10) is 10 units from the nearer road and already counts as
    // beside none.
    ASSERT_TRUE(nearestRoadPosition(r, e, roads(), {15, 2}));
    EXPECT_EQ(r, along);
    EXPECT_EQ(e, 1);
    ASSERT_TRUE(nearestRoadPosition(r, e, roads(), {32, 0}));
    EXPECT_EQ(r, up);
    EXPECT_EQ(e, 0);
    EXPECT_FALSE(nearestRoadPosition(r, e, roads(), {15, 10}));

    // The box covers y 20 to 32 and its front looks toward lower y. The zone takes in the box and
    // 8 units ahead of it: y = 12 belongs to it and 11 does not, and 33 is behind the back wall.
    Database::Building& b = building(0, 20);
    EXPECT_TRUE(frontZoneContains(b, {6, 12}));
    EXPECT_TRUE(frontZoneContains(b, {6, 26}));
    EXPECT_FALSE(frontZoneContains(b, {6, 11}));
    EXPECT_FALSE(frontZoneContains(b, {6, 33}));
}

TEST(AdvanceAlongPath, DropsPassedPointsAndMovesTheFirst)
{
    struct Case {
        float distance;
        Points expected;
    };
    // The path is 20 long. For 15, the first leg uses 10 and its end is dropped, and the remaining
    // 5 place the first point at (10, 5). A distance beyond the end leaves the last point, so the
    // path does not become empty.
    for (const Case& c : {Case{0, {{0, 0}, {10, 0}, {10, 10}}}, Case{4, {{4, 0}, {10, 0}, {10, 10}}},
                          Case{15, {{10, 5}, {10, 10}}}, Case{100, {{10, 10}}}}) {
        Points path{{0, 0}, {10, 0}, {10, 10}};
        advanceAlongPath(c.distance, path);
        expectPoints(path, c.expected);
    }
}

TEST_F(TownPaths, ObstacleRoutesPassTheBoxesCorners)
{
    Points points;
    // With nothing in the way the route is just its two ends. The checks of single legs further
    // down rely on this: a size of 2 means a clear leg.
    ASSERT_TRUE(findObstacleRoute(map(), {0, 0}, {50, 0}, points));
    expectPoints(points, {{0, 0}, {50, 0}});
    building(0, 0);
    // One corner sees both ends.
    ASSERT_TRUE(findObstacleRoute(map(), {-5, 6}, {6, -5}, points));
    expectPoints(points, {{-5, 6}, {-1, -1}, {6, -5}});
    // Straight through the box: round two corners.
    ASSERT_TRUE(findObstacleRoute(map(), {6, -20}, {6, 30}, points));
    // Route corners stand 1 unit outside the box, hence 13 and -1 for a box from 0 to 12. The way
    // round by x = -1 is equally long, as both sides are 7 units from x = 6, so this also pins
    // which side wins a tie.
    expectPoints(points, {{6, -20}, {13, -1}, {13, 13}, {6, 30}});
    // Two boxes in a row.
    building(0, 40);
    ASSERT_TRUE(findObstacleRoute(map(), {6, -20}, {6, 70}, points));
    ASSERT_GE(points.size(), 4u);
    // The exact corners are left open here. Each leg is put through the search again instead,
    // which holds for whichever side the route takes.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Points leg;
        EXPECT_TRUE(findObstacleRoute(map(), points[i], points[i + 1], leg)) << i;
        EXPECT_EQ(leg.size(), 2u) << i; // every leg is clear
    }
}

// A staggered grid of boxes fills the search's 250 nodes long before the goal is seen; the final
// node found then still gives its route.
TEST_F(TownPaths, ARouteFoundWithAFullSearchIsKept)
{
    for (int gx = 0; gx < 10; ++gx) {
        for (int gy = 0; gy < 10; ++gy) {
            // Boxes are 12 wide at a spacing of 20, which leaves lanes 8 wide along y. Odd columns
            // are shifted by 10, so their boxes cover the gaps of the even ones and no straight
            // line along x gets through.
            building(20.0f * gx, 20.0f * gy + (gx % 2) * 10.0f);
        }
    }
    // Both ends lie in lanes: x = 36 between the boxes ending at 32 and starting at 40, x = 156
    // between 152 and 160. Neither starts inside a box.
    const Vector2 s{36, -10};
    const Vector2 e{156, 100};
    Points points;
    ASSERT_TRUE(findObstacleRoute(map(), s, e, points));
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(points.front(), s);
    EXPECT_EQ(points.back(), e);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Points leg;
        EXPECT_TRUE(findObstacleRoute(map(), points[i], points[i + 1], leg)) << i;
        EXPECT_EQ(leg.size(), 2u) << i;
    }
    // Across the whole grid no route is found within the 250 nodes.
    EXPECT_FALSE(findObstacleRoute(map(), {-10, -10}, {210, 210}, points));
    // The list held the route just checked, so a search that runs out of nodes must clear it too.
    EXPECT_TRUE(points.empty());
}

// The point inside a box is the first argument, (6, 6), in the box from 0 to 12; the other end (6,
// -40) is open ground. A route needs a clear line at both ends, so the search has to end in
// failure.
TEST_F(TownPaths, AGoalInsideABoxIsNeverReached)
{
    for (int k = 0; k < 6; ++k) {
        building(-40.0f + 16.0f * k, 10);
    }
    building(0, 0);
    Points points{{1, 1}};
    EXPECT_FALSE(findObstacleRoute(map(), {6, 6}, {6, -40}, points));
    EXPECT_TRUE(points.empty());
}

TEST_F(TownPaths, AnAreaRouteRefusesToCrossTheSea)
{
    auto sea = std::make_shared<Database::ConvexPolygon>();
    const Points corners = {{20, -10}, {30, -10}, {30, 10}, {20, 10}};
    sea->setFromPoints(corners, false);
    map().addWallPolygon(sea);
    Points points{{1, 1}};
    // A way round the sea exists, as the call below at y = 20 shows, yet the area route does not
    // look for it: a direct line that crosses the sea polygon fails.
    EXPECT_FALSE(findAreaRoute(map(), {0, 0}, {50, 0}, points));
    EXPECT_TRUE(points.empty());
    ASSERT_TRUE(findAreaRoute(map(), {0, 20}, {50, 20}, points));
    EXPECT_EQ(points.size(), 2u);
}

TEST(CorridorSide, IntervalsKeepTheNarrowerRoom)
{
    // A side is a list of {room, distance} steps: each room holds from its distance to the next
    // step, and before the first step the full width applies. Thus {3, 2}, {10, 5} means room 3
    // from 2 to 5 and the full 10 elsewhere.
    struct Case {
        CorridorSide before;
        float start;
        float end;
        float room;
        CorridorSide after;
    };
    // The smaller room wins at every distance. In the second case room 6 over 0 to 10 yields to
    // the 3 between 2 and 5 and returns at 5, which splits it. In the fourth the new 3 runs from 4
    // to 8 and swallows the old step at 5.
    const std::vector<Case> cases = {
        {{}, 2, 5, 3, {{3, 2}, {10, 5}}},
        {{{3, 2}, {10, 5}}, 0, 10, 6, {{6, 0}, {3, 2}, {6, 5}, {10, 10}}},
        {{{3, 2}, {10, 5}}, 3, 4, 6, {{3, 2}, {10, 5}}},
        {{{6, 2}, {10, 5}}, 4, 8, 3, {{6, 2}, {3, 4}, {10, 8}}},
        {{{6, 2}, {10, 5}}, 1, 5, 8, {{8, 1}, {6, 2}, {10, 5}}},
    };
    for (const Case& c : cases) {
        CorridorSide side = c.before;
        addCorridorInterval(side, 10, c.start, c.end, c.room);
        EXPECT_EQ(side, c.after) << c.start << ".." << c.end;
    }
}

TEST(CorridorPath, NarrowsAndWidensWithTheRoom)
{
    struct Case {
        float offset;
        CorridorSide side;
        float length;
        std::vector<std::array<float, 2>> expected; // distance, lateral room
    };
    // Room changes at one unit per unit of distance where there is space: widening from 6 to 10
    // takes 8 to 12, and narrowing to 4 at 20 begins at 14. The step at 2 leaves too little run,
    // so the line slopes from the start. In the second case the last widening stretches to the
    // entry's end.
    const std::vector<Case> cases = {
        {10, {{6, 2}, {10, 8}, {4, 20}}, 30, {{0, 10}, {2, 6}, {8, 6}, {12, 10}, {14, 10}, {20, 4}, {30, 4}}},
        {-10, {{4, 2}, {10, 8}}, 20, {{0, 10}, {2, 4}, {8, 4}, {20, 10}}},
        {5, {{4, 0}}, 10, {{0, 2}, {10, 2}}},
        {5, {}, 10, {{0, 5}}},
    };
    for (const Case& c : cases) {
        Corridor corridor;
        corridor.width = 10;
        // The offset is a share of the width: 5 of 10 in a room of 4 gives 4 * 5 / 10 = 2. Its
        // sign picks the side, and an entry without steps gives just its start point.
        CorridorEntry entry;
        entry.start = {0, 0};
        entry.direction = {1, 0};
        entry.length = c.length;
        (c.offset > 0 ? entry.right : entry.left) = c.side;
        corridor.entries.push_back(entry);
        Points points;
        corridorPath(points, c.offset, corridor);
        Points expected;
        for (const auto& [d, r] : c.expected) {
            expected.push_back({d, c.offset > 0 ? -r : r}); // right of +x is -y
        }
        expectPoints(points, expected);
    }
}

TEST_F(TownPaths, ACorridorNarrowsBesideABuilding)
{
    building(10, 0); // x 10..22, y 0..12: left of a path along y = -3
    Corridor corridor;
    corridor.width = 10;
    // The repeated point makes a leg of length 0. It still gets an entry, so entries and legs of
    // the path keep the same index.
    buildCorridor(map(), {{0, -3}, {40, -3}, {40, -3}, {40, 20}}, corridor);
    ASSERT_EQ(corridor.entries.size(), 3u);
    // The box spans x 10 to 22 and the narrow stretch runs from 9 to 23, one unit more at each
    // end. The full width returns after it.
    EXPECT_EQ(corridor.entries[0].left, (CorridorSide{{4, 9}, {10, 23}}));
    EXPECT_TRUE(corridor.entries[0].right.empty());
    EXPECT_EQ(corridor.entries[1].length, 0.0f);
    EXPECT_TRUE(corridor.entries[1].left.empty());
    EXPECT_FLOAT_EQ(corridor.entries[2].length, 23.0f);
}

TEST_F(TownPaths, BuildingsArePickedByTypeFromTheLast)
{
    struct Placed {
        float x;
        std::uint8_t type;
        std::uint8_t level;
    };
    std::vector<Database::Building*> placed;
    for (const Placed p : {Placed{0, 20, 0}, Placed{20, 49, 2}, Placed{40, 49, 0}, Placed{60, 49, 1}}) {
        Database::Building& b = building(p.x, 0);
        b.type = p.type;
        b.setState(p.level);
        town->buildings.push_back(Core::RefPtr<Database::Building>(&b));
        placed.push_back(&b);
    }
    using namespace Shared::DbAccess;
    EXPECT_EQ(lastBuildingOfType(*town, 49), placed[3]);
    EXPECT_EQ(lastBuildingOfType(*town, 20), placed[0]);
    EXPECT_EQ(lastBuildingOfType(*town, 33), nullptr);
    EXPECT_EQ(pickBuildingOfType(map(), 49, 0), placed[3]);
    EXPECT_EQ(pickBuildingOfType(map(), 49, 1), placed[2]);
    // The value wraps round the number of matches: three buildings have type 49 and 5 mod 3 = 2,
    // so the pick is two back from the last.
    EXPECT_EQ(pickBuildingOfType(map(), 49, 5), placed[1]);
    EXPECT_EQ(pickBuildingOfType(map(), 33, 5), nullptr);
    // Level 0 is passed over here, which leaves two candidates, the ones of level 1 and 2. The
    // value 2 therefore wraps to the last again, where a pick by type alone would have gone
    // further back.
    EXPECT_EQ(pickTraderHousing(map(), 0), placed[3]);
    EXPECT_EQ(pickTraderHousing(map(), 1), placed[1]);
    EXPECT_EQ(pickTraderHousing(map(), 2), placed[3]);
}

// Laid in another order than their x: the pick counts along the map's x-ordered chain.
TEST_F(TownPaths, ARandomValuePicksAmongTheBuildingsOfATypeFromTheLast)
{
    struct Placed {
        float x;
        std::uint8_t type;
        std::uint8_t level;
    };
    // Indexed by x / 20, so the expected values follow the position on the map and not the order
    // of laying. The x values are the multiples of 20 from 0 to 100, which fills all six places.
    std::vector<Database::Building*> byX(6);
    for (const Placed p : {Placed{60, 49, 3}, Placed{0, 49, 2}, Placed{100, 33, 0}, Placed{40, 49, 0},
                           Placed{80, 49, 4}, Placed{20, 20, 1}}) {
        Database::Building& b = building(p.x, 0);
        b.type = p.type;
        b.setState(p.level);
        town->buildings.push_back(Core::RefPtr<Database::Building>(&b));
        byX[static_cast<std::size_t>(p.x / 20)] = &b;
    }
    struct Case {
        std::uint8_t type;
        std::uint32_t random;
        Database::Building* expected;
    };
    const std::vector<Case> cases = {
        {49, 0, byX[4]}, {49, 1, byX[3]}, {49, 2, byX[2]}, {49, 3, byX[0]},
        {49, 4, byX[4]}, {49, 0xFFFFFFFFu, byX[0]}, // mod 4
        {33, 7, byX[5]}, {41, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(randomBuildingOfType(*town, c.type, c.random), c.expected) << int{c.type} << " " << c.random;
    }
    // Poor houses: level 1 to 3 only, from the last.
    struct Poor {
        std::uint32_t random;
        Database::Building* expected;
    };
    // Of the four buildings of type 49, those at 40 and 80 drop out with levels 0 and 4. Two
    // remain, so even values give the one at 60 and odd values the one at 0.
    for (const Poor c : {Poor{0, byX[3]}, Poor{1, byX[0]}, Poor{2, byX[3]}, Poor{7, byX[0]}}) {
        EXPECT_EQ(randomPoorHouse(*town, c.random), c.expected) << c.random;
    }
    auto empty = Core::makeRef<Database::Town>();
    // Without candidates there is nothing to take the value modulo of, so the count of zero has to
    // be caught before the division.
    EXPECT_EQ(randomPoorHouse(*empty, 3), nullptr);
    EXPECT_EQ(randomBuildingOfType(*empty, 49, 3), nullptr);
    Database::takeApart(empty.get());
}

} // namespace
