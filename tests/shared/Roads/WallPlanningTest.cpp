// Wall gate planning: the hull and strip tests, gates placed on the wall parts, and the gate
// search and wall plans of the data set's towns.
#include "database/Geometry/ConvexPolygon.h"
#include "database/Geometry/Geometry.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "shared/Roads/InitialRoads.h"
#include "shared/Roads/RoadGeometry.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/SplineSampling.h"
#include "shared/Roads/TownAreas.h"
#include "shared/Roads/WallPlanning.h"

#include "DataSetTowns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Shared::DbAccessRoads;
using Database::Vector2;

// The unit tangents point along x, which fits the straight wall below. Their length is not that of
// the chord, so a test can tell whether the tangents have been fitted again.
Core::RefPtr<Database::RoadSpline> line(Vector2 a, Vector2 b)
{
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(2, kWallKind);
    spline->appendPoint(a, {1, 0});
    spline->appendPoint(b, {1, 0});
    return spline;
}

// Four wall parts end to end along the x axis, 100 long each.
WallSplines straightWall()
{
    // Part k runs from 100k to 100(k + 1), so inner gate g sits at the joint x = 100g between
    // parts g - 1 and g. Neighbouring parts share that point, which means no opening exists until
    // a gate is placed.
    WallSplines splines;
    for (int k = 0; k < 4; ++k) {
        splines.push_back(line({100.0f * k, 0}, {100.0f * (k + 1), 0}));
    }
    return splines;
}

TEST(ConvexHull, KeepsTheOuterPointsCounterClockwiseFromTheLowest)
{
    std::vector<Vector2> hull;
    EXPECT_FALSE(convexHull(hull, {}));
    EXPECT_FALSE(convexHull(hull, {{1, 1}}));
    // The inner point (5, 5) goes, and so do (5, 0) and (10, 5), which lie on an edge between two
    // corners. Both (0, 0) and (10, 0) are lowest, and the hull starts with the left one.
    ASSERT_TRUE(convexHull(hull, {{0, 10}, {5, 5}, {10, 10}, {0, 0}, {5, 0}, {10, 0}, {10, 5}}));
    const std::vector<Vector2> expected = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(hull, expected);
    // Two points are the least that is accepted, though they enclose no area. Callers must be
    // ready for a hull that is just a line.
    ASSERT_TRUE(convexHull(hull, {{3, 4}, {1, 2}}));
    EXPECT_EQ(hull.size(), 2u);
}

TEST(StripHitsPolygon, OverlapsOnlyWithinTheHalfWidth)
{
    Database::ConvexPolygon square;
    const std::vector<Vector2> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    square.setFromPoints(corners, false);
    const std::vector<Vector2> normals = {{0, 1}, {0, 1}, {0, 1}};
    const std::vector<Vector2> below = {{-20, -10}, {0, -10}, {20, -10}};
    // The line runs 10 units below the square. The width counts in full from the line toward the
    // normal: 16 reaches y = 6 and hits, while 8 ends at y = -2.
    EXPECT_TRUE(stripHitsPolygon(below, square, normals, 16));
    EXPECT_FALSE(stripHitsPolygon(below, square, normals, 8));
    EXPECT_FALSE(stripHitsPolygon(below, square, {{0, 1}}, 16)); // a normal per point
    // The point lies inside the square, but one point makes no stretch of a strip, so there is
    // nothing to test.
    EXPECT_FALSE(stripHitsPolygon({{5, 5}}, square, {{0, 1}}, 16));
}

// The first tangent has length 5 and the chord is 20, so it grows by 4 to (12, 16) and keeps its
// direction. A zero tangent has no direction to scale and must stay zero instead of being divided
// by its length. The slot has to survive the fitting, as it ties the spline to its place in the
// wall.
TEST(FitWallTangents, ScalesTwoPointTangentsToTheChord)
{
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(2, kWallKind);
    spline->setSlot(2);
    spline->appendPoint({0, 0}, {3, 4});
    spline->appendPoint({0, 20}, {0, 0});
    fitWallTangents(*spline);
    EXPECT_FLOAT_EQ(spline->tangents()[0].x, 12.0f);
    EXPECT_FLOAT_EQ(spline->tangents()[0].y, 16.0f);
    EXPECT_EQ(spline->tangents()[1], (Vector2{0, 0}));
    EXPECT_EQ(spline->slot(), 2u);
}

TEST(PlaceWallGate, InnerGatesLeaveAnOpeningOf24)
{
    auto town = Core::makeRef<Database::Town>();
    for (std::uint32_t gate = 1; gate <= 3; ++gate) {
        WallSplines splines = straightWall();
        // The gate is set 10 along and 5 beside the joint, so both neighbouring ends have to move.
        // The opening of 24 must come from the placing, since the parts touched before.
        placeWallGate({1, 0}, {100.0f * gate + 10, 5}, *town, gate, splines);
        const auto& before = *splines[gate - 1];
        const auto& after = *splines[gate];
        ASSERT_EQ(before.points().size(), 2u);
        ASSERT_EQ(after.points().size(), 2u);
        EXPECT_NEAR(std::sqrt(Database::squaredDistance(before.points()[1], after.points()[0])), 24.0f, 1e-4f)
            << gate;
        // Just the two ends at the gate may move. The far ends belong to the neighbouring gates,
        // and moving them would spoil openings that have been placed already.
        EXPECT_EQ(before.points()[0], (Vector2{100.0f * (gate - 1), 0}));
        EXPECT_EQ(after.points()[1], (Vector2{100.0f * (gate + 1), 0}));
        EXPECT_EQ(before.slot(), gate - 1);
        EXPECT_EQ(after.slot(), gate);
        // Tangents follow the chord's length.
        const float chord = std::sqrt(Database::squaredDistance(before.points()[0], before.points()[1]));
        EXPECT_NEAR(std::sqrt(squaredLength(before.tangents()[1])), chord, 1e-3f);
    }
    Database::takeApart(town.get());
}

// Gates 0 and 4 are the wall's two ends and have a part on one side only. Such an end is put
// exactly on the given position, with no opening cut off, so the points can be compared for
// equality.
TEST(PlaceWallGate, EndGatesFollowTheClosedWall)
{
    auto town = Core::makeRef<Database::Town>();
    WallSplines open = straightWall();
    placeWallGate({0, 1}, {-5, -5}, *town, 0, open);
    EXPECT_EQ(open[0]->points()[0], (Vector2{-5, -5}));
    EXPECT_EQ(open[3]->points()[1], (Vector2{400, 0}));
    placeWallGate({0, 1}, {420, 0}, *town, 4, open);
    EXPECT_EQ(open[3]->points()[1], (Vector2{420, 0}));

    town->addFlags(Database::Town::kClosedWall);
    WallSplines closed = straightWall();
    // In a closed wall the end of part 3 meets the start of part 0, and placing gate 0 moves both.
    // Placing gate 4 afterwards changes nothing; otherwise it would pull the ring open again.
    placeWallGate({0, 1}, {-5, -5}, *town, 0, closed);
    EXPECT_EQ(closed[0]->points()[0], (Vector2{-5, -5}));
    EXPECT_EQ(closed[3]->points()[1], (Vector2{-5, -5}));
    placeWallGate({0, 1}, {420, 0}, *town, 4, closed);
    EXPECT_EQ(closed[3]->points()[1], (Vector2{-5, -5}));

    WallSplines few = straightWall();
    few.pop_back();
    // With three parts instead of four the wall is not whole, and the call leaves the splines as
    // they were.
    placeWallGate({0, 1}, {-5, -5}, *town, 0, few);
    EXPECT_EQ(few[0]->points()[0], (Vector2{0, 0}));
    Database::takeApart(town.get());
}

class WallPlanning : public RoadTest::DataSetTowns {
protected:
    // The towns whose five gate tracks all exist.
    std::vector<std::size_t> trackedTowns()
    {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < townCount(); ++i) {
            std::vector<GateTrack> tracks;
            // Laying a town here is just to look at its tracks. The tests lay the town they want
            // again afterwards, because this loop has gone through the rest in the meantime.
            if (collectGateTracks(layTown(i), tables(), tracks)) {
                found.push_back(i);
            }
        }
        return found;
    }

    // Walled, with three buildings on a wall ring about the map's centre as its built-up hull.
    static void setWalled(Database::Town& town)
    {
        // The built wall is a flag in the town's status, separate from the closed wall flag that
        // tests set with addFlags on the town itself. Either can be set without the other.
        town.status.flagWord |= Database::TownStatus::kWallBuiltFlag;
        const Vector2 c = town.map.centre();
        for (const Vector2 at : {c + Vector2{-20, -20}, c + Vector2{20, -20}, c + Vector2{0, 20}}) {
            auto building = Core::makeRef<Database::Building>();
            building->plot.setFromPoseDefault(Database::Pose{at.x, at.y, 0});
            // The buildings are given the road in the level 0 outer ring's slot, so that slot must
            // be filled, which layTown's towns are relied on for. The road number is stored
            // signed, hence the cast.
            building->road = static_cast<std::int16_t>(town.map.roads().getGateSlot(OuterRing0));
            town.buildings.push_back(building);
        }
    }
};

TEST_F(WallPlanning, AnUnwalledTownHasItsGatesAtTheTracksFirstPoints)
{
    const auto towns = trackedTowns();
    ASSERT_FALSE(towns.empty());
    std::size_t coasts = 0;
    for (const std::size_t i : towns) {
        Database::Town& town = layTown(i);
        std::vector<GateTrack> tracks;
        ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
        ASSERT_EQ(tracks.size(), 5u);
        // Counts the towns in which both end gates have a track with points. Without such a town
        // the comparison below would skip gates 0 and 4 and still pass.
        coasts += !tracks[0].points.empty() && !tracks[4].points.empty() ? 1 : 0;
        GatePoints gates;
        ASSERT_TRUE(wallGatePositions(town, tables(), 25, gates)) << i;
        // A track's number is not its place in the list: gates 1 to 3 carry the numbers 2, 3 and
        // 4, and the last one carries 1. Results are matched by place, as gates[m] belongs to
        // tracks[m].
        const std::array<std::uint32_t, 5> numbers = {0, 2, 3, 4, 1};
        for (std::size_t m = 0; m < 5; ++m) {
            EXPECT_EQ(tracks[m].number, numbers[m]);
            // A town may lack the points of a track, and then there is no first point to compare
            // the gate with.
            if (!tracks[m].points.empty()) {
                EXPECT_EQ(gates[m], tracks[m].points.front()) << "town " << i << " gate " << m;
            }
        }
    }
    // The coasts reach from the wall's end gates to the largest wall's.
    EXPECT_GT(coasts, 0u);
}

TEST_F(WallPlanning, AWalledTownSearchesFrom16AlongEachTrack)
{
    std::size_t inside = 0;
    for (const std::size_t i : trackedTowns()) {
        Database::Town& town = layTown(i);
        setWalled(town);
        GatePoints near;
        GatePoints least;
        // Asking for 10 must give the same gates as asking for 16, because a smaller distance is
        // raised to 16 before the search begins.
        ASSERT_TRUE(wallGatePositions(town, tables(), 10, near));
        ASSERT_TRUE(wallGatePositions(town, tables(), 16, least));
        EXPECT_EQ(near, least) << i;
        std::vector<GateTrack> tracks;
        ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
        for (std::size_t m = 0; m < 5; ++m) {
            const auto& points = tracks[m].points;
            // A track of one point has no length to search along, so its gate cannot keep any
            // distance from the start.
            if (points.size() < 2) {
                continue;
            }
            // Never nearer to the track's start than the fourth step of 4 units, less a little.
            EXPECT_GE(std::sqrt(Database::squaredDistance(near[m], points.front())), 15.0f)
                << "town " << i << " gate " << m;
            // Counts the gates that stopped before their track's end. If every gate had run to the
            // end, the distance check above would say nothing about the search for a clear place.
            inside += near[m] == points.back() ? 0 : 1;
        }
    }
    // A small built-up hull leaves clear places before the tracks' ends.
    EXPECT_GT(inside, 0u);
}

TEST_F(WallPlanning, OnAClearTrackTheGateTakesTheFirstSearchedPoint)
{
    const auto towns = trackedTowns();
    ASSERT_FALSE(towns.empty());
    Database::Town& town = layTown(towns.front());
    town.status.flagWord |= Database::TownStatus::kWallBuiltFlag;
    // A built-up hull far off the map: every wall position is clear.
    for (const Vector2 at : {Vector2{5000, 5000}, Vector2{5100, 5000}}) {
        // setWalled is not used here, since it would put buildings round the map's centre, where
        // they could block places on the tracks.
        auto building = Core::makeRef<Database::Building>();
        building->plot.setFromPoseDefault(Database::Pose{at.x, at.y, 0});
        building->road = static_cast<std::int16_t>(town.map.roads().getGateSlot(OuterRing0));
        town.buildings.push_back(building);
    }
    std::vector<GateTrack> tracks;
    ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
    struct Case {
        float distance;
        std::size_t point;
    };
    std::size_t checked = 0;
    // The point is the distance divided by the step of 4: 20 gives point 5 and 40 gives point 10.
    // The distance 10 is first raised to 16 and so shares point 4 with it.
    for (const Case c : {Case{10, 4}, Case{16, 4}, Case{20, 5}, Case{40, 10}}) {
        GatePoints gates;
        ASSERT_TRUE(wallGatePositions(town, tables(), c.distance, gates));
        for (std::size_t m = 0; m < 5; ++m) {
            std::vector<Vector2> points;
            std::vector<Vector2> normals;
            // The track is sampled again with the step of 4 used above, so the expected gate can
            // be read straight from the list by index.
            resamplePolyline(normals, tracks[m].points, points, 4.0f);
            // Tracks that end at or before the expected point are skipped, as the gate then cannot
            // be told from one left at the end. The count of checked gates guards against skipping
            // them all.
            if (points.size() > c.point + 1) {
                EXPECT_EQ(gates[m], points[c.point]) << c.distance << " gate " << m;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(WallPlanning, AGateWithoutAClearPlaceStaysAtItsTracksEnd)
{
    const auto towns = trackedTowns();
    ASSERT_FALSE(towns.empty());
    Database::Town& town = layTown(towns.front());
    setWalled(town);
    // A building on a wall road far out makes the whole map built up.
    auto building = Core::makeRef<Database::Building>();
    // This building and the three after it stand thousands of units out in four directions. Their
    // hull covers the tracks, so the search meets no clear place and runs to the end of each
    // track.
    building->plot.setFromPoseDefault(Database::Pose{-2000, 2000, 0});
    const Database::TownMap& roads = town.map.roads();
    building->road = static_cast<std::int16_t>(roads.getGateSlot(OuterRing0));
    auto other = Core::makeRef<Database::Building>();
    other->plot.setFromPoseDefault(Database::Pose{3000, -3000, 0});
    other->road = building->road;
    auto third = Core::makeRef<Database::Building>();
    third->plot.setFromPoseDefault(Database::Pose{3000, 3000, 0});
    third->road = building->road;
    auto fourth = Core::makeRef<Database::Building>();
    fourth->plot.setFromPoseDefault(Database::Pose{-3000, -3000, 0});
    fourth->road = building->road;
    town.buildings.push_back(building);
    town.buildings.push_back(other);
    town.buildings.push_back(third);
    town.buildings.push_back(fourth);
    GatePoints gates;
    ASSERT_TRUE(wallGatePositions(town, tables(), 25, gates));
    std::vector<GateTrack> tracks;
    ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
    for (std::size_t m = 0; m < 5; ++m) {
        if (!tracks[m].points.empty()) {
            // Compared with a tolerance because the gate comes from the search along the track and
            // need not match the stored end point bit for bit.
            EXPECT_NEAR(gates[m].x, tracks[m].points.back().x, 1e-3f) << m;
            EXPECT_NEAR(gates[m].y, tracks[m].points.back().y, 1e-3f) << m;
        }
    }
}

TEST_F(WallPlanning, AClosedWallPutsGate4OnGate0)
{
    const auto towns = trackedTowns();
    ASSERT_FALSE(towns.empty());
    Database::Town& town = layTown(towns.front());
    setWalled(town);
    town.addFlags(Database::Town::kClosedWall);
    std::vector<GateTrack> tracks;
    ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
    GatePoints gates;
    ASSERT_TRUE(wallGatePositions(town, tables(), 25, gates));
    // A track 4 of its own keeps that gate at its end.
    ASSERT_FALSE(tracks[4].points.empty());
    EXPECT_EQ(gates[4], tracks[4].points.back());
    // A closed wall has no second coast: gate 4 is gate 0.
    data->townMaps.coastSplines[std::size_t{town.index} * 2 + 1] = nullptr;
    // The tracks are collected again because the list from before still holds the second coast.
    // The entry cleared above is the second of the town's pair, at index * 2 + 1.
    ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
    EXPECT_TRUE(tracks[4].points.empty());
    ASSERT_TRUE(wallGatePositions(town, tables(), 25, gates));
    EXPECT_EQ(gates[4], gates[0]);
    // Gate 0 stopped before its track's end, so the equal gates above are a real copy of the
    // searched place and not two gates that both ran to an end.
    EXPECT_NE(gates[0], tracks[0].points.back());
}

TEST_F(WallPlanning, SmallMovesKeepTheWallAndNoMoveFailsThePlan)
{
    const auto towns = trackedTowns();
    ASSERT_FALSE(towns.empty());
    bool planned = false;
    for (const std::size_t i : towns) {
        Database::Town& town = layTown(i);
        const Database::TownMap& roads = town.map.roads();
        // The wall's first and last parts supply the old places of gates 0 and 4, so a town
        // without either part is passed over.
        if (roads.slotTableA()[0][0] == kNone || roads.slotTableA()[3][0] == kNone) {
            continue;
        }
        setWalled(town);
        std::vector<GateTrack> tracks;
        ASSERT_TRUE(collectGateTracks(town, tables(), tracks));
        GatePoints old;
        // Rebuilds where the standing wall has its gates: the two ends come from the wall's own
        // segments and the inner gates from their tracks. Any gate that differs from this would
        // count as moved and upset the count below.
        old[0] = roads.presentSegment(roads.slotTableA()[0][0])->points().front();
        old[4] = roads.presentSegment(roads.slotTableA()[3][0])->points().back();
        for (std::size_t n = 1; n <= 3; ++n) {
            old[n] = tracks[n].points.size() < 2 ? tracks[n].points.back() : tracks[n].points.front();
        }
        std::vector<WallPart> parts;
        std::vector<WallGate> moved;
        GatePoints nudged = old;
        // The move is 0.15 in x and y, about 0.21 in all, and is too small to count. With no gate
        // moved there is nothing to plan, so the call fails and hands back empty lists.
        nudged[2] = nudged[2] + Vector2{0.15f, 0.15f};
        EXPECT_FALSE(planWallRing(town, tables(), nudged, parts, moved)) << i;
        EXPECT_TRUE(parts.empty());
        EXPECT_TRUE(moved.empty());
        // The index below is size / 2 + 1, which for two points would be 2 and past the end. Three
        // points give index 2, the last one.
        if (tracks[2].points.size() < 3) {
            continue;
        }
        GatePoints further = old;
        further[2] = tracks[2].points[tracks[2].points.size() / 2 + 1];
        ASSERT_TRUE(planWallRing(town, tables(), further, parts, moved)) << i;
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].gate, 2u);
        EXPECT_NEAR(moved[0].position.x, further[2].x, 1e-3f);
        // Moving gate 2 touches just the wall parts on either side of it, 1 and 2. The other two
        // parts stay out of the plan.
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].part, 1u);
        EXPECT_EQ(parts[1].part, 2u);
        EXPECT_FALSE(parts[0].points.empty());
        EXPECT_NEAR(std::sqrt(Database::squaredDistance(parts[0].spline->points().back(),
                                                        parts[1].spline->points().front())),
                    24.0f, 1e-3f);
        // A negative segment means there is no road segment to check. Otherwise the index names an
        // edge, so a point must follow it, which is why index + 1 is compared with the size.
        if (moved[0].segment >= 0) {
            const auto* segment = roads.presentSegment(static_cast<std::uint16_t>(moved[0].segment));
            ASSERT_NE(segment, nullptr);
            EXPECT_LT(moved[0].index + 1u, segment->points().size());
        }
        planned = true;
    }
    // Towns may be skipped at two places in the loop, so this makes sure that at least one went
    // through the whole check.
    EXPECT_TRUE(planned);
}

TEST_F(WallPlanning, APlanNeedsTheOuterRingsAndAWholeWall)
{
    const auto towns = trackedTowns();
    ASSERT_FALSE(towns.empty());
    Database::Town& town = layTown(towns.front());
    GatePoints gates;
    ASSERT_TRUE(wallGatePositions(town, tables(), 25, gates));
    std::vector<WallPart> parts;
    std::vector<WallGate> moved;
    // Unwalled, every gate counts as moved.
    ASSERT_TRUE(planWallRing(town, tables(), gates, parts, moved));
    // No standing wall means no old gate to compare with, so all five gates and all four parts are
    // in the plan.
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(parts.size(), 4u);

    Database::TownMap& roads = town.map.roads();
    setWalled(town);
    const std::uint16_t last = roads.slotTableA()[3][0];
    // This differs from kNone, which marks an empty slot: the slot looks filled, but no segment
    // answers to the number, and the plan must notice that.
    roads.slotTableA()[3][0] = 0xFFFE; // a segment that does not exist
    EXPECT_FALSE(planWallRing(town, tables(), gates, parts, moved));
    // Every changed slot is put back before the next one is changed, so the faults do not add up.
    roads.slotTableA()[3][0] = last;
    const std::uint16_t first = roads.slotTableA()[0][0];
    roads.slotTableA()[0][0] = kNone; // a filled slot after an empty one
    EXPECT_FALSE(planWallRing(town, tables(), gates, parts, moved));
    roads.slotTableA()[0][0] = first;
    // The outer ring of level 1 is taken away while the wall parts are whole again, so the refusal
    // has to come from the rings.
    const std::uint16_t outer = roads.getGateSlot(OuterRing0 + 1);
    roads.setGateSlot(OuterRing0 + 1, kNone);
    EXPECT_FALSE(planWallRing(town, tables(), gates, parts, moved));
    EXPECT_TRUE(parts.empty());
    roads.setGateSlot(OuterRing0 + 1, outer);
}

} // namespace
