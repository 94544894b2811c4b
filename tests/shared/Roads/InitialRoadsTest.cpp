// The roads, walls and gates a town starts with, laid from hand-made town-map tables.
#include "database/Geometry/Geometry.h"
#include "shared/Data/Files/TownMapData.h"
#include "shared/Roads/InitialRoads.h"
#include "shared/Roads/RoadMapFixture.h"
#include "shared/Roads/RoadTypes.h"
#include "shared/Roads/SplineSampling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Shared::DbAccessRoads;
using Points = std::vector<Database::Vector2>;

// The value a gate slot holds while no road is recorded for it.
constexpr std::uint16_t kNoRoad = 0xFFFF;

// A spline through the points whose tangents follow the chords: straight between its points.
Core::RefPtr<Database::RoadSpline> straight(const Points& points, std::uint32_t kind = 0)
{
    auto spline = Core::makeRef<Database::RoadSpline>();
    spline->reset(static_cast<std::uint32_t>(points.size()), kind);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Database::Vector2 next = points[std::min(i + 1, points.size() - 1)];
        const Database::Vector2 before = points[i == 0 ? 0 : i - 1];
        // Each point takes the chord to its successor as tangent and the last one reuses the chord
        // that leads to it, so {0, 0}, {100, 0} gets (100, 0) twice. A lone point gets a zero
        // tangent.
        spline->appendPoint(points[i], i + 1 < points.size() ? next - points[i] : points[i] - before);
    }
    return spline;
}

class InitialRoads : public RoadTest::RoadMapFixture {
protected:
    void SetUp() override
    {
        // Every table gets its slots up front, so a test can assign single entries by index and
        // leave the others empty.
        town->index = 0;
        tables.mainSplines.resize(3);
        tables.coastSplines.resize(2);
        tables.marketSplines.resize(1);
        tables.wallSplines.resize(4);
        tables.outerWallSplines.resize(4);
        tables.predefLots.resize(1);
        // The market ring: a square round the centre, segment 0.
        roads().createRing(Points{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}});
    }

    Shared::TownMapData tables;
};

TEST(SplineSampling, ControlPointsFarApartGetEvaluatedPointsBetween)
{
    Points points;
    sampleSpline(points, *straight({{0, 0}, {100, 0}}));
    ASSERT_EQ(points.size(), 4u); // 100 apart: two evaluated points between
    EXPECT_NEAR(points[1].x, 100.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(points[2].x, 200.0f / 3.0f, 1e-3f);
    // The output list still holds the four points from above; the call replaces them instead of
    // appending.
    sampleSpline(points, *straight({{0, 0}, {30, 0}, {30, 0}}));
    EXPECT_EQ(points, (Points{{0, 0}, {30, 0}})); // 30 apart: none; the repeat skipped

    Points normals;
    // Five units are less than one resampling step, so only the two end points remain. The normal
    // of a run towards +x is (0, 1), to the left of travel.
    resampleSpline(*straight({{0, 0}, {5, 0}}), points, normals);
    EXPECT_EQ(points, (Points{{0, 0}, {5, 0}}));
    ASSERT_EQ(normals.size(), 2u);
    EXPECT_EQ(normals[0], (Database::Vector2{0, 1}));

    resampleSpline(*straight({{0, 0}, {40, 0}}), points, normals);
    ASSERT_EQ(points.size(), 6u); // every 8 units, and the end
    EXPECT_NEAR(points[1].x, 8.0f, 1e-3f);
    EXPECT_EQ(points.back(), (Database::Vector2{40, 0}));

    // At a step of 5 the corner (10, 0) is itself a sample. The last leg runs towards +y and its
    // normal is (1, 0), to the right of travel, unlike the left-hand normals that resampleSpline
    // gave above.
    resamplePolyline(normals, Points{{0, 0}, {10, 0}, {10, 10}}, points, 5.0f);
    EXPECT_EQ(points, (Points{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}));
    EXPECT_EQ(normals.back(), (Database::Vector2{1, 0}));
}

TEST(SplineSampling, RoadEdgesLieHalfARoadWidthBesideTheResampledPoints)
{
    // Both lists start with a stale point, so the size checks below also show that roadEdges
    // empties its outputs first.
    Points left{{1, 1}};
    Points right{{1, 1}};
    roadEdges(*straight({{0, 0}, {40, 0}}, Database::RoadSpline::kGate), left, right);
    Points expectLeft;
    Points expectRight;
    // Forty units in steps of 8 give six pairs. The gate road is 12 wide, so along +x its left
    // edge lies at y = 6 and its right edge at y = -6.
    for (const float x : {0.0f, 8.0f, 16.0f, 24.0f, 32.0f, 40.0f}) {
        expectLeft.push_back({x, 6});
        expectRight.push_back({x, -6});
    }
    ASSERT_EQ(left.size(), expectLeft.size());
    ASSERT_EQ(right.size(), expectRight.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_NEAR(left[i].x, expectLeft[i].x, 1e-3f) << i;
        EXPECT_NEAR(left[i].y, expectLeft[i].y, 1e-3f) << i;
        EXPECT_NEAR(right[i].x, expectRight[i].x, 1e-3f) << i;
        EXPECT_NEAR(right[i].y, expectRight[i].y, 1e-3f) << i;
    }

    // A quarter turn: every pair of edge points is 12 apart round a resampled point, the ends
    // square to the end tangents.
    auto bend = Core::makeRef<Database::RoadSpline>();
    bend->reset(2, Database::RoadSpline::kGate);
    bend->appendPoint({0, 0}, {60, 0});
    bend->appendPoint({40, 40}, {0, 60});
    Points centre;
    Points normals;
    resampleSpline(*bend, centre, normals);
    roadEdges(*bend, left, right);
    ASSERT_EQ(left.size(), centre.size());
    ASSERT_EQ(right.size(), centre.size());
    for (std::size_t i = 0; i < centre.size(); ++i) {
        EXPECT_NEAR(std::sqrt(Database::squaredDistance(left[i], right[i])), 12.0f, 1e-3f) << i;
        EXPECT_NEAR((left[i].x + right[i].x) / 2, centre[i].x, 1e-3f) << i;
        EXPECT_NEAR((left[i].y + right[i].y) / 2, centre[i].y, 1e-3f) << i;
    }
    // The start tangent points to +x, so left of (0, 0) is (0, 6). The end tangent points to +y,
    // so right of (40, 40) is (46, 40).
    EXPECT_EQ(left.front(), (Database::Vector2{0, 6}));
    EXPECT_EQ(right.back(), (Database::Vector2{46, 40}));

    // One control point lays no road.
    roadEdges(*straight({{5, 5}}), left, right);
    // The lists held the edges of the bend before this call, so they are cleared even when no road
    // results.
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(right.empty());
}

TEST_F(InitialRoads, ARingMeetingNoRoadLaysNothing)
{
    tables.mainSplines[0] = straight({{100, 100}, {200, 100}});
    tables.mainSplines[1] = straight({{-40, -60}, {-40, 60}, {40, 60}}); // crosses nothing
    tables.mainSplines[2] = straight({{0, 0}, {0, 80}});                 // from inside the market ring out
    createInitialRoads(*town, tables);
    EXPECT_EQ(roads().getGateSlot(MainRing0), kNoRoad);
    EXPECT_EQ(roads().getGateSlot(MainRing0 + 1), kNoRoad);
    // Ring 2 starts inside the market square and leaves it at (0, 20). The stretch from the centre
    // to that crossing is dropped, and the laid road starts on the market ring.
    const std::uint16_t ring = roads().getGateSlot(MainRing0 + 2);
    ASSERT_NE(ring, kNoRoad);
    EXPECT_EQ(roads().segment(ring)->points().front(), (Database::Vector2{0, 20}));
    EXPECT_EQ(roads().segment(ring)->points().back(), (Database::Vector2{0, 80}));
    // The market ring was split where the ring met it.
    EXPECT_EQ(roads().segmentCount(), 3u);
}

TEST_F(InitialRoads, ALaterRingSplitsTheEarlierOneWhereItStartsOnIt)
{
    // This ring is laid from the market ring at (0, 20) up to (0, 80), so the next one can meet it
    // at (0, 50).
    tables.mainSplines[0] = straight({{0, 0}, {0, 80}});
    tables.mainSplines[1] = straight({{-60, 50}, {60, 50}}); // meets ring 0 at (0, 50)
    createInitialRoads(*town, tables);
    // Ring 0 ends up in two pieces, below and above (0, 50), while ring 1 stays whole.
    std::size_t pieces15 = 0;
    std::size_t pieces16 = 0;
    for (std::size_t id = 0; id < roads().segmentCount(); ++id) {
        const auto* segment = roads().segment(static_cast<std::uint16_t>(id));
        pieces15 += segment->type() == MainRing0 ? 1 : 0;
        pieces16 += segment->type() == MainRing0 + 1 ? 1 : 0;
        // Both pieces of a split hold the crossing point. A second copy beside it would make an
        // edge of length zero, so neighbouring points have to differ.
        for (std::size_t i = 1; i < segment->points().size(); ++i) {
            EXPECT_NE(segment->points()[i], segment->points()[i - 1]) << "segment " << id;
        }
    }
    EXPECT_EQ(pieces15, 2u);
    EXPECT_EQ(pieces16, 1u);
    const auto* ring1 = roads().segment(roads().getGateSlot(MainRing0 + 1));
    // Ring 1 keeps only its run from the crossing onward; the half from x = -60 to 0 is not laid.
    EXPECT_EQ(ring1->points().front(), (Database::Vector2{0, 50}));
    EXPECT_EQ(ring1->points().back(), (Database::Vector2{60, 50}));
}

TEST_F(InitialRoads, PlotRoadsSnapOntoANearRoadAndConnectToAFarOne)
{
    road(Street, {{-100, 50}, {100, 50}});
    struct Case {
        float x;
        float gap; // of the plot road's first point beyond the street
        Points connector;
    };
    // With a gap of 5 the first point (40, 45) gives way to (40, 50) on the street. With 9 it lies
    // at (70, 41), too far to snap, and a short road from the street to that point is expected
    // ahead of the plot road.
    const std::vector<Case> cases = {
        {40, 5, {}},
        {70, 9, {{70, 50}, {70, 41}}},
    };
    for (const Case& c : cases) {
        const std::size_t before = roads().segmentCount();
        addLotRoad(map(), *straight({{c.x, 50 - c.gap}, {c.x, 80}}));
        std::vector<Points> laid;
        // Ids from before onward are those added by this call. The type test leaves out street
        // pieces that a split may have put among them.
        for (std::size_t id = before; id < roads().segmentCount(); ++id) {
            const auto* segment = roads().segment(static_cast<std::uint16_t>(id));
            if (segment->type() == PlotRoad) {
                laid.push_back(segment->points());
            }
        }
        std::vector<Points> expected;
        if (!c.connector.empty()) {
            expected.push_back(c.connector);
        }
        expected.push_back({{c.x, 50}, {c.x, 80}});
        EXPECT_EQ(laid, expected) << c.gap;
    }
}

TEST_F(InitialRoads, GatesCutTheRingsAndLayTheirGateRoads)
{
    road(MainRing0, {{-60, 40}, {60, 40}}); // 1: a main ring
    tables.wallSplines[0] = straight({{-50, 60}, {-40, 45}});
    tables.wallSplines[1] = straight({{-40, 35}, {40, 35}}); // the probe from gate 0 crosses the ring
    auto attached = straight({{-50, 60}, {-40, 45}}, Database::RoadSpline::kGate);
    attached->setSlot(0);
    map().attachGateSpline(attached.get());

    // Kind 9 is not accepted as a wall: the call returns 0 and the map keeps just the market ring
    // and the main ring.
    EXPECT_EQ(createInitialWall(*town, tables, 9), 0);
    EXPECT_EQ(roads().segmentCount(), 2u);
    EXPECT_EQ(createInitialWall(*town, tables, kWallKind), 1);
    const std::uint16_t wallRing = roads().getGateSlot(WallRing0);
    ASSERT_NE(wallRing, kNoRoad);
    // The probe runs from the end of gate 0's spline, (-40, 45), to the start of gate 1's, (-40,
    // 35). It meets the main ring at y = 40, and the wall ring begins there.
    EXPECT_EQ(roads().segment(wallRing)->points().front(), (Database::Vector2{-40, 40}));
    for (std::size_t gate : {0u, 1u}) {
        const std::uint16_t gateRoad = roads().slotTableA()[gate][0];
        ASSERT_NE(gateRoad, kNoRoad) << gate;
        EXPECT_EQ(roads().segment(gateRoad)->type(), GateRoad);
    }
    // wallSplines has four entries but only the first two are filled, so gate 2 gets no gate road.
    EXPECT_EQ(roads().slotTableA()[2][0], kNoRoad);
}

TEST_F(InitialRoads, GateSplinesMeetingOnlyTheMarketRingAreADataError)
{
    tables.wallSplines[0] = straight({{-40, 0}, {-30, 0}});
    tables.wallSplines[1] = straight({{30, 0}, {40, 0}}); // the probe crosses only segment 0
    // The statement dies in a child process, so the map here stays as it was and the second case
    // can build on it. The message is matched as a regular expression, hence the escaped
    // parentheses.
    EXPECT_DEATH(createInitialWall(*town, tables, kWallKind),
                 "invalid townroad.ini data for town 0! No road split can be done for gate 0 of wall type "
                 "STREET_WALL \\(no intersection found\\)");
    // The probe from (-30, 0) to (30, 0) now also crosses a street at (0, 0). That is a crossing
    // beyond the market ring, but not with a road type that counts, so the message differs.
    road(Street, {{0, -10}, {0, 10}});
    EXPECT_DEATH(createInitialWall(*town, tables, kWallKind), "no intersection with intersect type found");
}

TEST_F(InitialRoads, TheCoastRunsToTheWallGate)
{
    tables.coastSplines[0] = straight({{0, 100}, {50, 100}, {100, 100}});
    tables.wallSplines[0] = straight({{60, 90}, {60, 40}});
    tables.outerWallSplines[0] = straight({{80, 95}, {80, 40}});
    Points points;
    Database::Vector2 normal;
    ASSERT_TRUE(coastToWallGate(*town, tables, 0, points, normal));
    // The wall gate's line x = 60 meets the coast at (60, 100), ahead of the spline's own first
    // point at y = 90. The 50 units between two coast points get one evaluated point, here (25,
    // 100), and the run is cut at the crossing.
    EXPECT_EQ(points, (Points{{0, 100}, {25, 100}, {50, 100}, {60, 100}}));
    EXPECT_EQ(normal, (Database::Vector2{0, -1}));
    ASSERT_TRUE(coastBetweenGates(*town, tables, 0, points, normal));
    // The second run goes from the wall gate's crossing to that of the outer wall at x = 80; (75,
    // 100) is the evaluated point of the coast stretch from 50 to 100.
    EXPECT_EQ(points, (Points{{60, 100}, {75, 100}, {80, 100}}));
}

} // namespace
