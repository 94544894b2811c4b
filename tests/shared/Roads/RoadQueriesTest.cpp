// The road probe, nearest points, plot probes, ring walks and the plot and path tests.
#include "database/Geometry/Geometry.h"
#include "shared/Roads/PlotTests.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadMapFixture.h"
#include "shared/Roads/RoadProbe.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"

#include <gtest/gtest.h>

namespace {

using namespace Shared::DbAccessRoads;
using RoadTest::RoadMapFixture;

// The queries write this value to the road id and also to the edge or vertex output when nothing
// is found, so callers can test either one.
constexpr std::uint16_t kNoRoad = 0xFFFF;

// The arguments are an origin and a direction for each line, and t is the position on the first. A
// hit beyond the first line's range still reports its real t, such as 2 for x = 8 on a length of
// 4. A miss on the second line or a parallel pair sets t to 0.5, so t has no meaning without the
// returned flag.
TEST(RoadGeometry, RaysAndEdgesCrossByTheirParameters)
{
    float t = 0.0f;
    EXPECT_TRUE(intersectRays(t, {0, 0}, {4, 0}, {1, -1}, {0, 2}));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FALSE(intersectRays(t, {0, 0}, {4, 0}, {1, 1}, {0, 2})); // u outside 0..1
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(intersectRays(t, {0, 0}, {4, 0}, {8, -1}, {0, 2})); // s outside 0..1
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(intersectRays(t, {0, 0}, {4, 0}, {0, 1}, {4, 0})); // parallel
    EXPECT_FLOAT_EQ(t, 0.5f);

    EXPECT_TRUE(edgesCross({0, 0}, {4, 0}, {4, -1}, {0, 1}));      // inclusive end
    // The stretches 0..4 and 9..10 do not touch, yet lying on one line is enough. Callers that
    // need a real overlap must check for it themselves.
    EXPECT_TRUE(edgesCross({0, 0}, {4, 0}, {9, 0}, {1, 0}));       // collinear counts
    EXPECT_FALSE(edgesCross({0, 0}, {4, 0}, {0, 1}, {4, 0}));      // parallel apart

    const std::vector<Vector2> path = {{0, 0}, {0, 10}};
    EXPECT_TRUE(crossPathEdge(path, t, 0, {-1, 4}, {2, 0}));
    EXPECT_FLOAT_EQ(t, 0.4f);
    // Two points make one edge, so index 1 is out of range: the answer is false with t at 0.5
    // instead of a read past the last point.
    EXPECT_FALSE(crossPathEdge(path, t, 1, {-1, 4}, {2, 0}));
    EXPECT_FLOAT_EQ(t, 0.5f);

    Vector2 out;
    // The factor weighs the first point, not the second: 0.25 of (10, 0) and 0.75 of (0, 10) give
    // (2.5, 7.5).
    Shared::interpolatePoint({10, 0}, {0, 10}, out, 0.25f);
    EXPECT_EQ(out, (Vector2{2.5f, 7.5f}));
    Vector2 v{3, 4};
    // The vector is scaled in place and the former length is returned, so a caller gets both from
    // one call.
    EXPECT_FLOAT_EQ(normalizeLength(v), 5.0f);
    EXPECT_EQ(v, (Vector2{0.6f, 0.8f}));
    // The parameter is measured from the second argument towards the first and is not clamped: x =
    // 15 on a length of 10 gives 1.5, which tells that the point lies past the end.
    EXPECT_FLOAT_EQ(projectionParameter({10, 0}, {0, 0}, {15, 3}), 1.5f);
}

using RoadProbe = RoadMapFixture;

// Both probes count a hit at the probe's end and ignore an edge they run along. They differ at the
// start: nextRoadCrossingPastStart drops a hit there, so a probe leaving a road does not find that
// same road.
TEST_F(RoadProbe, FindsCrossingsAtItsEndsButNeverAlongAParallelEdge)
{
    road(Street, {{0, 0}, {10, 0}});
    struct Case {
        const char* name;
        Vector2 start, end;
        bool found, foundPastStart;
    };
    const std::vector<Case> cases = {
        {"ends on the edge", {5, -5}, {5, 0}, true, true},
        {"starts on the edge", {5, 0}, {5, 5}, true, false},
        {"parallel overlap", {-5, 0}, {5, 0}, false, false},
        {"short of it", {5, -5}, {5, -0.5f}, false, false},
        {"beyond the road's end", {11, -5}, {11, 5}, false, false},
    };
    for (const Case& c : cases) {
        std::uint16_t roadId = 0;
        std::uint16_t edge = 0;
        Vector2 end = c.end;
        EXPECT_EQ(nextRoadCrossing(edge, roads(), c.start, end, roadId), c.found) << c.name;
        // The road id, the edge and the end are read as well as written by the probe, so they have
        // to be set again before the second variant runs.
        roadId = 0;
        edge = 0;
        end = c.end;
        EXPECT_EQ(nextRoadCrossingPastStart(edge, roads(), c.start, end, roadId), c.foundPastStart) << c.name;
    }
}

// The search goes by road id, not by distance, and each hit shortens the probe to the crossing.
// Repeating it until it fails thus leaves the nearest hit in end: (5, 10) becomes (5, 8) at road
// 0, then (5, 3) at road 1.
TEST_F(RoadProbe, ReturnsTheFartherLowerRoadFirstAndEndsAtTheNearest)
{
    road(Street, {{0, 8}, {10, 8}});   // 0: farther
    road(Street, {{0, 3}, {10, 3}});   // 1: nearer
    road(GateRoad, {{20, 3}, {30, 3}}); // 2: out of the probe's box
    std::uint16_t id = 0;
    std::uint16_t edge = 0;
    const Vector2 start{5, 0};
    Vector2 end{5, 10};
    ASSERT_TRUE(nextRoadCrossing(edge, roads(), start, end, id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(end, (Vector2{5, 8}));
    // The search resumes at the given id. As a hit at the probe's end counts, staying on road 0
    // would find it again at (5, 8); the edge must return to 0 because the next road is searched
    // from its first edge.
    ++id;
    edge = 0;
    ASSERT_TRUE(nextRoadCrossing(edge, roads(), start, end, id));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(end, (Vector2{5, 3}));
    ++id;
    edge = 0;
    EXPECT_FALSE(nextRoadCrossing(edge, roads(), start, end, id));
    // A failed search leaves the end where the last hit put it, so the result of the loop survives
    // its final call.
    EXPECT_EQ(end, (Vector2{5, 3}));

    Vector2 clipped{5, 10};
    EXPECT_TRUE(clipToRoad(start, clipped, *roads().segment(0)));
    EXPECT_EQ(clipped, (Vector2{5, 8}));
    EXPECT_FALSE(clipToRoad(start, clipped, *roads().segment(2)));
}

// The line x = 5 meets this road twice, first on edge 0 at y = 8 and then on edge 2 at y = 2.
// Stopping at the first edge hit would give the farther point.
TEST_F(RoadProbe, ClipToRoadEndsAtTheNearestOfSeveralEdges)
{
    road(Street, {{0, 8}, {10, 8}, {10, 2}, {0, 2}});
    Vector2 end{5, 10};
    EXPECT_TRUE(clipToRoad({5, 0}, end, *roads().segment(0)));
    EXPECT_EQ(end, (Vector2{5, 2}));
}

using NearestRoad = RoadMapFixture;

TEST_F(NearestRoad, VerticesOfTheClassWithTiesToTheHigherRoad)
{
    std::uint16_t id = 0;
    std::uint16_t vertex = 0;
    road(WallRing0, {{0, 0}, {10, 0}});
    // With true only street-class roads are looked at. The wall ring is the sole road so far,
    // hence both outputs say "none" although its vertex is close by.
    nearestRoadVertex(map(), {1, 1}, id, vertex, true);
    EXPECT_EQ(id, kNoRoad);
    EXPECT_EQ(vertex, kNoRoad);

    road(Street, {{0, 4}, {4, 4}, {8, 4}});  // 1
    road(PlotRoad, {{8, 4}, {8, 10}});       // 2: its first vertex ties with road 1's last
    // Road 1's last vertex and road 2's first one are the same point, 1 unit away. The later road
    // wins the tie, and a PlotRoad counts as street class.
    nearestRoadVertex(map(), {9, 4}, id, vertex, true);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(vertex, 0);
    nearestRoadVertex(map(), {1, 1}, id, vertex, false);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(vertex, 0);
}

TEST_F(NearestRoad, DeadEndsOfTheClassWithinTheRadius)
{
    road(Street, {{0, 0}, {10, 0}});    // 0: a dead end at (10, 0)
    road(WallRoad, {{0, 5}, {10, 5}});  // 1: a wall-class dead end
    road(Street, {{20, 0}, {30, 0}});   // 2: its end joined by road 3
    road(Street, {{30, 0}, {30, 10}});
    std::uint16_t id = 0;
    // The dead end at (10, 0) is exactly 1 unit from the point, within a radius of 2 but not
    // within the radius of 1 used next.
    nearestDeadEnd(roads(), {11, 0}, 2.0f, id, true);
    EXPECT_EQ(id, 0);
    nearestDeadEnd(roads(), {11, 0}, 1.0f, id, true); // strictly inside the radius only
    EXPECT_EQ(id, kNoRoad);
    // With false the wall-class end at (10, 5) is found, about 1.41 away.
    nearestDeadEnd(roads(), {11, 4}, 3.0f, id, false);
    EXPECT_EQ(id, 1);
    // The end at (30, 0) is only 1 unit away, but road 3 starts there, so it is a junction and no
    // longer a dead end.
    nearestDeadEnd(roads(), {29, 0}, 3.0f, id, true);
    EXPECT_EQ(id, kNoRoad);
}

// The point is 4 past the end of the last, 10 long edge, so t is 14 / 10 = 1.4 while the nearest
// point is held at the vertex. The last argument decides whether such a clamped result counts as
// success.
TEST_F(NearestRoad, ProjectionBeyondTheLastVertexGivesItWithTheLastEdge)
{
    road(Street, {{0, 0}, {10, 0}, {10, 10}});
    Vector2 normal;
    Vector2 nearest;
    std::uint16_t edge = 0;
    float t = 0.0f;
    EXPECT_FALSE(projectOnRoad(normal, *roads().segment(0), {10, 14}, nearest, edge, t, false));
    EXPECT_EQ(nearest, (Vector2{10, 10}));
    EXPECT_EQ(edge, 1);
    EXPECT_FLOAT_EQ(t, 1.4f);
    EXPECT_EQ(normal, (Vector2{1, 0}));
    EXPECT_TRUE(projectOnRoad(normal, *roads().segment(0), {10, 14}, nearest, edge, t, true));

    EXPECT_TRUE(projectOnRoad(normal, *roads().segment(0), {4, -3}, nearest, edge, t, false));
    EXPECT_EQ(nearest, (Vector2{4, 0}));
    EXPECT_EQ(edge, 0);
    // In both results the normal is the edge's direction turned clockwise: (1, 0) gives (0, -1),
    // and (0, 1) gave (1, 0).
    EXPECT_EQ(normal, (Vector2{0, -1}));
}

using PlotProbes = RoadMapFixture;

TEST_F(PlotProbes, FrontSideAndRayProbesFindTheRoadsNextToAPlot)
{
    road(PlotRoad, {{-20, -7}, {40, -7}}); // 0: in front of the plot at (0, 0)
    road(Street, {{-20, -5}, {40, -5}});   // 1: nearer
    road(Street, {{17, -20}, {17, 30}});   // 2: beside side 1
    std::uint16_t edge = 0;
    std::uint16_t id = 0;
    roadInFrontOfPlot(plotAt(0, 0), edge, id, roads());
    EXPECT_EQ(id, 1); // the last recorded road
    EXPECT_EQ(edge, 0);
    // This plot's front is 25 away from the nearest road before it, out of the probe's reach, so
    // id and edge are both set to "none".
    roadInFrontOfPlot(plotAt(0, 20), edge, id, roads());
    EXPECT_EQ(id, kNoRoad);
    EXPECT_EQ(edge, kNoRoad);

    Database::Building& house = building(0, 0, 1, 0);
    EXPECT_EQ(roadBesidePlot(house, true), 2);
    EXPECT_EQ(roadBesidePlot(house, false), kNoRoad);

    Vector2 point;
    // The last argument picks where the ray leaves the front of the 12 wide house: 0 at x = 12, 1
    // at x = 0 and 255 in the middle, at x = 6.
    EXPECT_TRUE(frontRayOnRoad(house, edge, point, 0));
    EXPECT_EQ(point, (Vector2{12, -5}));
    EXPECT_TRUE(frontRayOnRoad(house, edge, point, 1));
    EXPECT_EQ(point, (Vector2{0, -5}));
    EXPECT_TRUE(frontRayOnRoad(house, edge, point, 255));
    EXPECT_EQ(point, (Vector2{6, -5}));
    // The ray is tested against the house's own road only. Road 2 runs along x = 17, which a ray
    // down x = 6 cannot meet, and -1 names no road at all.
    house.road = 2;
    EXPECT_FALSE(frontRayOnRoad(house, edge, point, 255));
    house.road = -1;
    EXPECT_FALSE(frontRayOnRoad(house, edge, point, 255));

    // Both neighbours stand 2 units from the house. Only the one on the low x side counts as
    // beyond the edge, so the test is about direction and not about distance.
    EXPECT_TRUE(plotBeyondEdge(plotAt(-14, 0), house));
    EXPECT_FALSE(plotBeyondEdge(plotAt(14, 0), house));
}

TEST_F(PlotProbes, PlotSidesAreFreeOfStreetsButNotOfGateRoads)
{
    struct Case {
        std::uint32_t type;
        Vector2 a, b;
        bool free;
    };
    const std::vector<Case> cases = {
        {GateRoad, {-20, -5}, {40, -5}, false},   // in front, 5 away
        {Street, {-20, -5}, {40, -5}, true},
        {GateRoad, {-20, -8.02f}, {40, -8.02f}, false},
        {GateRoad, {-20, -8.5f}, {40, -8.5f}, true}, // beyond 8.025
        {OuterRing0, {19, -30}, {19, 30}, false}, // beside
        {MarketRing, {-3, -30}, {-3, 30}, false},
        {Street, {-3, -30}, {-3, 30}, true},
        // Past a corner: reached only by the probes of sides without a road in front.
        {GateRoad, {-5, -2}, {-5, -30}, false},
    };
    // Each road is judged alone. The gate roads at 8.02 and 8.5 in front of the plot enclose the
    // reach of 8.025, and a street passes at a distance where a gate road or a market ring is
    // refused.
    for (const Case& c : cases) {
        roads().clear();
        road(c.type, {c.a, c.b});
        EXPECT_EQ(plotSidesFree(*town, plotAt(0, 0)), c.free) << c.type << " at " << c.a.y;
    }
}

TEST_F(PlotProbes, MarginTestsLookAtEdgesNotAtBoundingBoxes)
{
    // An L whose bounding box covers the widened plot but whose edges pass it.
    road(Street, {{-30, -30}, {-30, 30}, {30, 30}});
    // A bounding box test alone would report a hit here: the road's box spans -30..30 both ways
    // and so contains the whole plot.
    EXPECT_FALSE(roadsCrossPlotMargin(plotAt(0, 0), map()));
    EXPECT_FALSE(roadsHitBox(map(), plotAt(0, 0)));
    int edge = 0;
    EXPECT_FALSE(roadEdgeHitsPlot(*roads().segment(0), plotAt(0, 0), edge));
    // On a miss the edge output is -1, not left at its former value, so it cannot be mistaken for
    // edge 0.
    EXPECT_EQ(edge, -1);

    road(WallRing0, {{-10, -2}, {30, -2}}); // 1: within the margin, its piece reaches the plot
    EXPECT_TRUE(roadsCrossPlotMargin(plotAt(0, 0), map()));
    // The wall ring lies in the margin but is no street. The street at y = 15, only 3 above the
    // plot's top at y = 12, then turns this answer around.
    EXPECT_FALSE(streetsCrossPlotMargin(plotAt(0, 0), roads()));
    EXPECT_TRUE(roadsHitBox(map(), plotAt(0, 0)));
    EXPECT_TRUE(roadEdgeHitsPlot(*roads().segment(1), plotAt(0, 0), edge));
    EXPECT_EQ(edge, 0);
    road(Street, {{-10, 15}, {30, 15}});
    EXPECT_TRUE(streetsCrossPlotMargin(plotAt(0, 0), roads()));

    roads().clear();
    // The margin test measures to the road's line, 3.9 from the plot. The box test uses the road's
    // piece, which reaches 3.5 to the side and so ends 0.4 short of it.
    road(Street, {{-10, -3.9f}, {30, -3.9f}}); // in the margin, its piece 0.4 off the plot
    EXPECT_TRUE(roadsCrossPlotMargin(plotAt(0, 0), map()));
    EXPECT_FALSE(roadsHitBox(map(), plotAt(0, 0)));
}

TEST_F(PlotProbes, PathsAndProbesMustKeepClearOfBuildingsAndOtherRoads)
{
    building(0, 0);
    const std::vector<Vector2> through = {{-10, 6}, {30, 6}};
    const std::vector<Vector2> past = {{-10, 20}, {30, 20}};
    EXPECT_FALSE(pathIsFree(map(), through));
    EXPECT_TRUE(pathIsFree(map(), past));
    // A single point has no edge to collide with, so the path is free even though the point lies
    // inside the house.
    EXPECT_TRUE(pathIsFree(map(), std::vector<Vector2>{{5, 5}}));
    // A predefined plot blocks a path as a building does: this one covers y from 40 to 52, and the
    // path runs through it at 46.
    map().addPredefinedPlot(Database::Pose{40, 40, 0}, false);
    EXPECT_FALSE(pathIsFree(map(), std::vector<Vector2>{{30, 46}, {60, 46}}));

    road(Street, {{-20, 30}, {40, 30}});   // 0
    road(WallRing0, {{-20, 40}, {40, 40}}); // 1
    road(Street, {{-20, 50}, {40, 50}});   // 2
    std::uint16_t id = 0;
    std::uint16_t edge = 0;
    // The end is shortened to the crossing, so it must be set anew before each probe.
    Vector2 end{-15, 35};
    EXPECT_TRUE(probeIsFree({-15, 20}, id, edge, true, end, map()));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(end, (Vector2{-15, 30}));
    end = {-15, 45};
    EXPECT_FALSE(probeIsFree({-15, 35}, id, edge, true, end, map())); // crosses the wall ring
    end = {-15, 28};
    // Success does not mean that a road was found: nothing lies between y = 20 and 28, so the
    // probe is free and the id says "none". Callers must check both.
    EXPECT_TRUE(probeIsFree({-15, 20}, id, edge, true, end, map()));
    EXPECT_EQ(id, kNoRoad);
    end = {6, 28};
    EXPECT_FALSE(probeIsFree({6, 5}, id, edge, true, end, map())); // the house is in the way

    // Looking through road 0 to the street beyond it, past a wall-class road.
    roads().clear();
    road(Street, {{-20, 30}, {40, 30}});
    road(Street, {{-20, 50}, {40, 50}});
    // Passing 0 leaves that road out of the search, so the crossing at y = 30 is skipped and the
    // one at y = 50 found. With the end at 40 nothing but the skipped road is crossed, and the
    // plan fails.
    end = {-15, 55};
    EXPECT_TRUE(planRoadSplit({-15, 20}, id, 0, edge, true, end, map()));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(end, (Vector2{-15, 50}));
    end = {-15, 40};
    EXPECT_FALSE(planRoadSplit({-15, 20}, id, 0, edge, true, end, map()));
}

using RingWalk = RoadMapFixture;

// The walk goes from junction to junction and takes the next piece of the same type: at (10, 10)
// it passes over street 2 and continues with 3. Meeting the first piece again ends it, or the
// closed chain would be followed forever. The start point appears at both ends of the polyline.
TEST_F(RingWalk, FollowsPiecesOfTheTypeAndStopsOnAClosedChain)
{
    const std::uint16_t first = road(MainRing0, {{0, 0}, {10, 0}});
    road(MainRing0, {{10, 0}, {10, 10}});
    road(Street, {{10, 10}, {20, 20}});
    road(MainRing0, {{10, 10}, {0, 10}});
    road(MainRing0, {{0, 10}, {0, 0}}); // closes the chain
    // The slot tells the walk where to begin; a type without one, such as 16 below, gives empty
    // lists.
    roads().setGateSlot(MainRing0, first);
    std::vector<Vector2> points;
    std::vector<std::uint16_t> ids = {99};
    wallRingPolyline(points, *town, MainRing0, ids);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0, 1, 3, 4}));
    EXPECT_EQ(points, (std::vector<Vector2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));

    wallRingPolyline(points, *town, 16, ids); // no slot
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(ids.empty());
    // The list is filled beforehand to show that a type that is no ring returns before anything is
    // cleared, unlike a ring without a slot.
    ids = {99};
    wallRingPolyline(points, *town, Street, ids); // not a ring type
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{99}));

    EXPECT_EQ(ringLevel(first, roads()), 0);
    EXPECT_EQ(ringLevel(2, roads()), -1);
    EXPECT_EQ(ringLevel(kNoRoad, roads()), -1);
}

// The search moves through the three kinds in one direction. At (10, 0) the second main piece is
// taken before the wall piece, at (10, 5) the outer piece follows, and at (10, 9) the walk stops,
// as it does not go back to main pieces.
TEST_F(RingWalk, ALevelRunsFromMainPiecesToWallPiecesToOuterPieces)
{
    const std::uint16_t first = road(MainRing0 + 1, {{0, 0}, {10, 0}});
    road(WallRing0 + 1, {{10, 0}, {20, 0}});
    road(MainRing0 + 1, {{10, 0}, {10, 5}}); // taken before the wall piece at the same junction
    road(OuterRing0 + 1, {{10, 5}, {10, 9}});
    road(MainRing0 + 1, {{10, 9}, {0, 9}}); // main pieces are not sought again
    roads().setGateSlot(MainRing0 + 1, first);
    std::vector<Vector2> points;
    // The argument 4 leads to the chain held in the slot of MainRing0 + 1. It is not the level
    // itself, which ringLevel gives as 1 for a piece of this chain.
    ringPolylineOfLevel(4, *town, points);
    EXPECT_EQ(points, (std::vector<Vector2>{{0, 0}, {10, 0}, {10, 5}, {10, 9}}));
    EXPECT_EQ(ringLevel(3, roads()), 1);
}

using WallTowers = RoadMapFixture;

// A gate tower stands where the ring of its level meets the wall: between wall parts k and k + 1.
TEST_F(WallTowers, AGateTowersJointIsTheRingLevelOfItsRoad)
{
    struct Case {
        std::uint8_t type;
        std::int16_t road; // -2: a road of `roadType` laid for the case
        std::uint32_t roadType;
        int joint;
    };
    const std::vector<Case> cases = {
        {41, -2, WallRing0 + 1, 1},
        {41, -2, MainRing0 + 2, 2},
        {41, -2, OuterRing0, 0},
        {41, -2, Street, -1},
        {49, -2, WallRing0, -1}, // a house on the ring is no tower
        {41, -1, 0, -1},
        {41, 300, 0, -1}, // a road number beyond the map
        {41, -2, FreeSegment, -1}, // a removed road
    };
    for (const Case& c : cases) {
        std::int16_t onRoad = c.road;
        if (onRoad == -2) {
            // Spacing the roads 20 apart by the number of buildings keeps them from sharing end
            // points, and thus junctions, with roads of earlier cases.
            const float y = 20.0f * static_cast<float>(town->buildings.size());
            const std::uint16_t id = road(Street, {{0, y}, {10, y}});
            // A removed road cannot be laid as such: it is built as a street and then removed, so
            // the building holds the id of a segment no longer in use.
            if (c.roadType == FreeSegment) {
                roads().removeSegment(id);
            } else {
                roads().setSegmentType(id, c.roadType);
            }
            onRoad = static_cast<std::int16_t>(id);
        }
        Database::Building& b = building(0, 0, onRoad, 0);
        b.type = c.type;
        // towerJointIndex looks buildings up by their position in this list. One entry is pushed
        // per case, so case i and building i match in the loop below.
        town->buildings.push_back(Core::RefPtr<Database::Building>(&b));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(towerJointIndex(i, *town), cases[i].joint) << i;
    }
    // An empty entry, an index just past the list and the largest possible index must all give -1.
    // The last one catches a range check that adds 1 first and wraps to 0.
    town->buildings.push_back(nullptr);
    EXPECT_EQ(towerJointIndex(cases.size(), *town), -1);
    EXPECT_EQ(towerJointIndex(cases.size() + 1, *town), -1);
    EXPECT_EQ(towerJointIndex(static_cast<std::size_t>(-1), *town), -1);
}

using CoveredRectangle = RoadMapFixture;

// A turned 12 x 12 rectangle, grown by 4 along its own axes, against roads laid in its frame.
TEST_F(CoveredRectangle, ARectangleGrownAlongItsAxesMeetsOnlyStreetsAndGateRoads)
{
    const Database::CollisionBox box = plotAt(50, 30, 0.5f);
    const Vector2 origin = box.corner(0).point;
    Vector2 u = box.corner(1).point - origin;
    Vector2 v = box.corner(3).point - origin;
    normalizeLength(u);
    normalizeLength(v);
    // Turns coordinates of the rectangle's own frame into map positions. It needs u and v at
    // length 1, so that the distances in the table are map units.
    const auto at = [&](float x, float y) { return origin + u * x + v * y; };
    struct Case {
        std::uint32_t type;
        Vector2 from; // in the rectangle's frame
        Vector2 to;
        bool crosses;
    };
    // The grown rectangle spans -4..16 on both axes, so 15.5 crosses and 16.5 does not. The
    // slanted roads follow x + y = -7 and -9, while the grown corner (-4, -4) lies at -8. The
    // first is about 4.95 from the real corner and still crosses, which a test by plain distance
    // would miss.
    const std::vector<Case> cases = {
        {Street, {-3.5f, -20}, {-3.5f, 30}, true},
        {Street, {-4.5f, -20}, {-4.5f, 30}, false},
        {WallRoad, {15.5f, -20}, {15.5f, 30}, true},
        {GateRoad, {-20, 15.5f}, {30, 15.5f}, true},
        {OuterGateRoad, {-20, -3.5f}, {30, -3.5f}, true},
        {Street, {-20, 16.5f}, {30, 16.5f}, false},
        // Past the corner, farther than 4 from it but inside the grown corner.
        {Street, {-23.5f, 16.5f}, {16.5f, -23.5f}, true},
        {Street, {-24.5f, 15.5f}, {15.5f, -24.5f}, false},
        {MarketRing, {-3.5f, -20}, {-3.5f, 30}, false},
        {WallRing0, {-3.5f, -20}, {-3.5f, 30}, false},
        {MainRing0, {-3.5f, -20}, {-3.5f, 30}, false},
        {OuterRing0, {-3.5f, -20}, {-3.5f, 30}, false},
        {PlotRoad, {-3.5f, -20}, {-3.5f, 30}, false},
    };
    for (const Case& c : cases) {
        roads().clear();
        road(c.type, {at(c.from.x, c.from.y), at(c.to.x, c.to.y)});
        EXPECT_EQ(rectCrossesRoads(box, roads()), c.crosses)
            << c.type << " from " << c.from.x << "," << c.from.y;
    }
}

} // namespace
