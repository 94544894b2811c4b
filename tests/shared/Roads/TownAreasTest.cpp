// Town areas, predefined plots and the placement checks of a town map.
#include "database/Towns/Town.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Data/Files/TradeSystemData.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/PolygonPointList.h"
#include "shared/Roads/RoadMapFixture.h"
#include "shared/Roads/RoadPlan.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/TownAreas.h"

#include <gtest/gtest.h>

namespace {

using namespace Shared::DbAccessRoads;
using Database::Vector2;
using Points = std::vector<Vector2>;
using Shared::PolygonPointList;

// Each point's direction leads to the next point, and the last one repeats the final leg: (300,
// -300), (340, -300) gives (40, 0) twice. At least two points are needed, because the last
// direction is taken from the point before it.
Core::RefPtr<Database::RoadSpline> splineThrough(const Points& points)
{
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(static_cast<std::uint32_t>(points.size()), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector2 towards = i + 1 < points.size() ? points[i + 1] - points[i] : points[i] - points[i - 1];
        spline->appendPoint(points[i], towards);
    }
    return spline;
}

// The rules are built from the tables and the trade data, and members are initialised in the order
// of declaration, so rules has to stay below both.
class TownAreas : public RoadTest::RoadMapFixture {
protected:
    void SetUp() override
    {
        town->index = 0;
        // The lists get their full length with empty entries, so that a test can fill just the
        // spline or site it is about.
        tables.coastSplines.resize(2);
        tables.marketSplines.resize(1);
        tables.wallSplines.resize(4);
        tables.outerWallSplines.resize(4);
        tables.lockStart = {0, 0};
        tables.siteObjects.resize(4);
        tables.predefPositions.resize(12);
        // Together with the flag for good 3, these 10 tenants bring the farm rule into force; the
        // test of street access relies on both.
        trade.tenants = 10;
        trade.goodsFlags[3] = 0x1;
    }

    Shared::TownMapData tables;
    Shared::TradeSystemData trade;
    PlacementRules rules{tables, trade};
};

// The map reaches from 0 to 768 in x and from 0 down to -768 in y. Its centre (384, -384) is 384
// from all four edges, and the tie goes to edge 2, the lower one. The other points have a clear
// nearest edge, such as (760, -700) with 8 to the right and 68 to the bottom.
TEST(TownMapGeometry, TheNearestBorderPrefersEdgeTwoOnTies)
{
    struct Case {
        Vector2 p;
        int edge;
        Vector2 border;
    };
    const std::vector<Case> cases = {
        {{700, -10}, 0, {700, 0}},
        {{760, -700}, 1, {768, -700}},
        {{384, -384}, 2, {384, -768}},
        {{5, -300}, 3, {0, -300}},
    };
    for (const Case& c : cases) {
        Vector2 border;
        EXPECT_EQ(nearestMapBorder(c.p, border), c.edge);
        EXPECT_EQ(border, c.border);
    }
}

TEST(TownMapGeometry, PointsAlongAPolylineAndTheMapBounds)
{
    Vector2 direction;
    Vector2 point;
    bool ok = true;
    // Starts at a value that no edge of the polyline has, so an output left unwritten would show.
    std::uint16_t edge = 9;
    float length = 0.0f;
    const Points polyline = {{0, 0}, {1, 0}, {1, 3}};
    // The position is a share of the whole length: 0.5 of 4 is 2, of which the first edge uses up
    // 1, leaving 1 along the second.
    pointAlongPolyline(direction, polyline, ok, 0.5f, point, edge, length);
    EXPECT_TRUE(ok);
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(point, (Vector2{1, 1})); // 2 from the start
    EXPECT_EQ(direction, (Vector2{0, 1}));
    EXPECT_FLOAT_EQ(length, 4.0f);
    // Shares outside 0..1 are held at the ends, 1.5 at the last point and -1 at the first. Only a
    // polyline without an edge clears ok.
    pointAlongPolyline(direction, polyline, ok, 1.5f, point, edge, length);
    EXPECT_EQ(point, (Vector2{1, 3}));
    EXPECT_EQ(edge, 1);
    pointAlongPolyline(direction, polyline, ok, -1.0f, point, edge, length);
    EXPECT_EQ(point, (Vector2{0, 0}));
    EXPECT_EQ(edge, 0);
    pointAlongPolyline(direction, Points{{1, 1}}, ok, 0.5f, point, edge, length);
    EXPECT_FALSE(ok);

    Database::CollisionBox box;
    box.setFromPoseDefault(Database::Pose{757, -100, 0}); // corner 1 at x 769
    EXPECT_EQ(townMapBounds(box), PlacementBlocked);
    // From 756 the 12 wide plot ends exactly at 768, and touching the border is allowed; one unit
    // more puts it outside.
    box.setFromPoseDefault(Database::Pose{756, -100, 0});
    EXPECT_EQ(townMapBounds(box), PlacementFree);
}

// A market needs at least three points to enclose ground. The refusal leaves nothing behind, so
// the second call on the same town can build the area, one MarketRing road and a building that is
// found in the middle of the square.
TEST_F(TownAreas, AMarketOfTwoPointsMakesNoAreaOrRing)
{
    tables.marketSplines[0] = splineThrough({{300, -300}, {340, -300}});
    createTownAreas(*town, tables);
    EXPECT_TRUE(map().pieceListA().empty());
    EXPECT_EQ(roads().segmentCount(), 0u);

    tables.marketSplines[0] = splineThrough({{300, -300}, {340, -300}, {340, -260}, {300, -260}});
    createTownAreas(*town, tables);
    EXPECT_EQ(map().pieceListA().size(), 1u);
    ASSERT_EQ(roads().segmentCount(), 1u);
    EXPECT_EQ(roads().segment(0)->type(), MarketRing);
    EXPECT_NE(map().findBuildingAt({320, -280}), nullptr);
}

// The two coasts start at the same point and run to opposite borders, closing off the strip
// between y = -600 and the lower border at -768.
TEST_F(TownAreas, TheSeaLiesBetweenTheCoastsAndTheBorder)
{
    // Coast 0 runs down to the left border, coast 1 to the right one; the sea is below.
    tables.coastSplines[0] = splineThrough({{300, -600}, {0, -600}});
    tables.coastSplines[1] = splineThrough({{300, -600}, {768, -600}});
    createSeaArea(*town, tables);
    ASSERT_FALSE(map().pieceListD().empty());
    EXPECT_TRUE(map().pieceListD()[0]->containsPoint({300, -700}));
    // All pieces are searched, since the sea may consist of several and land above the coast must
    // be in none of them.
    bool above = false;
    for (const auto& area : map().pieceListD()) {
        above = above || area->containsPoint({300, -500});
    }
    EXPECT_FALSE(above);

    // With this flag set createTownAreas skips the sea, so the piece made by the direct call stays
    // the only one.
    town->addFlags(Database::Town::kClosedWall);
    Database::TownMapContents fresh;
    createTownAreas(*town, tables);
    EXPECT_EQ(map().pieceListD().size(), 1u); // a closed town gets no further sea
}

TEST_F(TownAreas, PredefinedSitesArePlottedOutermostFirstByTheStreetArea)
{
    // The street area has to exist before the sites are plotted, because it decides the list: the
    // sites at 50 and 20 lie within 0..100 and go to the first, the one at 300 to the second.
    // Within a list the order of the table is kept.
    PolygonPointList::blockRing(Points{{0, -100}, {100, -100}, {100, 0}, {0, 0}}, map(), PolygonPointList::Streets);
    tables.siteObjects[3] = {{50, -50, 0, 0}, {300, -300, 0, 0}, {20, -20, 0.5f, 0}};
    createPredefinedSiteLots(*town, tables);
    ASSERT_EQ(map().lotListA().size(), 2u); // on the street area
    ASSERT_EQ(map().lotListB().size(), 1u);
    EXPECT_EQ(map().lotListA()[0].corner(0).point, (Vector2{50, -50}));
    EXPECT_EQ(map().lotListA()[1].corner(0).point, (Vector2{20, -20}));
    // A filled first list serves as the mark that the work is done, so a repeated call cannot
    // double the lots.
    createPredefinedSiteLots(*town, tables); // the first list is taken: nothing
    EXPECT_EQ(map().lotListA().size(), 2u);
}

// Road 0 is promoted although both its ends lie outside the market, as its middle point (50, -50)
// is inside. Road 2 lies inside altogether but has only two points, and so it stays a plot road.
TEST_F(TownAreas, PlotRoadsIntoTheMarketBecomeStreets)
{
    PolygonPointList::blockRing(Points{{0, -100}, {100, -100}, {100, 0}, {0, 0}}, map(), PolygonPointList::Market);
    road(PlotRoad, {{150, -50}, {50, -50}, {-50, -50}});   // 0: its middle point in the market
    road(PlotRoad, {{150, -150}, {120, -150}, {110, -150}}); // 1: outside
    road(PlotRoad, {{50, -50}, {60, -50}});                 // 2: too short
    promoteMarketLotRoads(map());
    EXPECT_EQ(roads().segment(0)->type(), Street);
    EXPECT_EQ(roads().segment(1)->type(), PlotRoad);
    EXPECT_EQ(roads().segment(2)->type(), PlotRoad);
}

// The codes show the order of the checks. On a free plot type 41 gets as far as the street access
// and ends with PlacementWrongType, while type 36 passes. The map border, another building or a
// road through the plot is reported earlier, so these codes replace it.
TEST_F(TownAreas, AGateNeverGetsZero)
{
    PolygonPointList::blockRing(Points{{0, -400}, {400, -400}, {400, 0}, {0, 0}}, map(), PolygonPointList::Streets);
    const Database::CollisionBox free = plotAt(100, -200);
    EXPECT_EQ(checkBuildingPlacement(41, *town, free, rules), PlacementWrongType);
    EXPECT_EQ(checkBuildingPlacement(36, *town, free, rules), PlacementFree);
    // A lock area alone does not stop a gate's checks before the street access.
    PolygonPointList::blockRing(Points{{90, -210}, {130, -210}, {130, -170}, {90, -170}}, map(),
                                PolygonPointList::Locks);
    EXPECT_EQ(checkBuildingPlacement(41, *town, free, rules), PlacementWrongType);
    // The lock area encloses the plot and stops type 36, but for type 41 the answer is the same as
    // without it.
    EXPECT_EQ(checkBuildingPlacement(36, *town, free, rules), PlacementBlocked);
    building(105, -200).type = 20;
    EXPECT_EQ(checkBuildingPlacement(41, *town, free, rules), PlacementTaken);
    // The plot would reach x = 772, past the border at 768.
    EXPECT_EQ(checkBuildingPlacement(41, *town, plotAt(760, -200), rules), PlacementBlocked);
    road(Street, {{200, -300}, {200, -100}});
    EXPECT_EQ(checkBuildingPlacement(41, *town, plotAt(194, -210), rules), PlacementRoadThrough);
}

// The tower covers x from 100 to 112 with a neighbour 2 units off on either side. The house at 114
// does not matter to it, but the gate ending at 98 is too close, for type 45 as for 43.
TEST_F(TownAreas, WallTowersAreStoppedByGatesAndTowersOnly)
{
    const Database::CollisionBox tower = plotAt(100, -200);
    building(114, -200).type = 49; // a house 2 beside the tower
    EXPECT_EQ(checkBuildingPlacement(43, *town, tower, rules), PlacementFree);
    building(86, -200).type = 41; // a gate 2 beside on the other side
    EXPECT_EQ(checkBuildingPlacement(43, *town, tower, rules), PlacementTaken);
    EXPECT_EQ(checkBuildingPlacement(45, *town, tower, rules), PlacementTaken);
}

TEST_F(TownAreas, StreetAccessByTypeAndTheFarmRule)
{
    PolygonPointList::blockRing(Points{{0, -400}, {400, -400}, {400, 0}, {0, 0}}, map(), PolygonPointList::Streets);
    const Database::CollisionBox onStreet = plotAt(100, -200);
    const Database::CollisionBox offStreet = plotAt(500, -200);
    struct Case {
        std::uint32_t type;
        const Database::CollisionBox* box;
        std::int32_t code;
    };
    // One box lies inside the street area and one outside it. Type 3 is refused on the street and
    // allowed off it, the reverse of type 36; type 4 carries no farm flag and is accepted on the
    // street.
    const std::vector<Case> cases = {
        {3, &onStreet, PlacementFarmOnStreet}, // a farm good in a small town
        {4, &onStreet, PlacementFree},
        {3, &offStreet, PlacementFree},
        {36, &offStreet, PlacementNoStreet},
        {36, &onStreet, PlacementFree},
        {46, &onStreet, PlacementWrongType},
        {48, &offStreet, PlacementNoStreet},
        {23, &onStreet, PlacementWrongType}, // no predefined position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkBuildingPlacement(c.type, *town, *c.box, rules), c.code) << c.type;
    }
    town->status.flagWord |= 0x800;
    EXPECT_EQ(checkStreetAccess(39, onStreet, *town, rules), PlacementWrongType);
    // Without tenants the farm restriction is lifted, though good 3 still has its flag.
    trade.tenants = 0;
    EXPECT_EQ(farmStreetRestriction(*town, 3, rules), 0);
}

// A ring is found through its slot, so the start pose fails before one is registered, and for
// level 3, which has none. checkPathCollisions returns true when the path may pass.
TEST_F(TownAreas, WallRingStartPoseAndWallPaths)
{
    Shared::RoadPlan plan;
    EXPECT_FALSE(wallRingStartPose(*town, 0, plan));
    const std::uint16_t ring = road(WallRing0, {{100, -100}, {200, -100}});
    roads().setGateSlot(WallRing0, ring);
    ASSERT_TRUE(wallRingStartPose(*town, 0, plan));
    EXPECT_EQ(plan.road, ring);
    EXPECT_EQ(plan.edge, 0);
    EXPECT_FALSE(wallRingStartPose(*town, 3, plan));

    const std::uint16_t gate = road(GateRoad, {{150, -150}, {150, -50}});
    // Enters the road as a gate road of the town; the path across it at (150, -80) is then
    // allowed, while the one across the ring at (140, -100) is not.
    roads().slotTableA()[0][0] = gate;
    EXPECT_TRUE(checkPathCollisions(*town, Points{{140, -80}, {160, -80}}));  // crosses the gate road
    EXPECT_FALSE(checkPathCollisions(*town, Points{{140, -110}, {140, -90}})); // crosses the ring
    // The path runs through the middle of this building at y = -94 and may still pass, because
    // type 43 does not stop a wall path. The same path through a type 20 building is refused.
    building(300, -100).type = 43;
    EXPECT_TRUE(checkPathCollisions(*town, Points{{290, -94}, {320, -94}}));
    building(400, -100).type = 20;
    EXPECT_FALSE(checkPathCollisions(*town, Points{{390, -94}, {420, -94}}));
    EXPECT_FALSE(plotFree(*town, plotAt(405, -100)));
}

} // namespace
