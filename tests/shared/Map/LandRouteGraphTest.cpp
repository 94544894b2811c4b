// The land-route graph: distances over the open countryways with the first route to take, the
// margin an improvement must beat, nearest towns and the town flag they keep, the lookups out of
// range, and a trek's days to its target over the graph.
#include "../SharedFixture.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Map/SeaMap.h"
#include "support/SeaMapDoubles.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

namespace {

using Database::SeaMapCell;
using Database::Town;
using Shared::LandRouteGraph;
using TestSupport::SeaMapWorld;

// The fixture sets up a small sea world with four towns and a graph over its land-route tables.
// Tests add ways with addWay, choose which are open, and call rebuild, which works out the
// distances, the first route of each path, the nearest towns and the towns' closed flag; the
// lookups then answer from that result. A way added or closed has no effect until the next
// rebuild. The last two tests use the graph through a sea map and through the computation of a
// trek's remaining days.
class LandRouteGraphTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_world = std::make_unique<SeaMapWorld>(SeaMapWorld::openSea(16, 16), 4);
        for (std::uint16_t i = 0; i < 4; ++i) {
            // The towns' places do not matter for the distances: A and B stand 3 cells apart here,
            // yet a way of length 10 makes their distance 10.
            m_towns.push_back(&m_world->addTown({static_cast<std::uint16_t>(i * 3), 1}));
        }
        graph = std::make_unique<LandRouteGraph>(m_world->tables());
        graph->attach(m_world->world.get());
    }
    void TearDown() override
    {
        // The graph goes first because it was built with the world's tables and attached to the
        // world, and the town pointers lead into that world as well.
        graph.reset();
        m_towns.clear();
        m_world.reset();
        SharedFixture::TearDown();
    }

    // A countryway from a to b along the points; its index.
    std::uint8_t addWay(std::uint8_t a, std::uint8_t b, const std::vector<SeaMapCell>& points)
    {
        Shared::LandRouteData& land = m_world->tables().landRoutes;
        Shared::CountrywayEntry way;
        way.townA = a;
        way.townB = b;
        land.countryways.push_back(way);
        auto forward = Core::makeRef<Database::Route>();
        forward->points() = points;
        auto backward = Core::makeRef<Database::Route>();
        backward->points().assign(points.rbegin(), points.rend());
        // Way i must own route 2i forward and 2i + 1 back. The route numbers the tests expect from
        // link() rest on this order.
        land.routes.push_back(forward);
        land.routes.push_back(backward);
        // Every new way starts open. A test that needs a closed one sets up the open set again
        // before the rebuild.
        open.setUnchecked(static_cast<std::uint8_t>(land.countryways.size() - 1));
        return static_cast<std::uint8_t>(land.countryways.size() - 1);
    }

    std::unique_ptr<SeaMapWorld> m_world;
    std::vector<Town*> m_towns;
    Database::TownSiteSet open;
    std::unique_ptr<LandRouteGraph> graph; // built in SetUp with the world's tables
};

// A town's number is its position in the order SetUp adds them, so it also indexes m_towns.
constexpr std::uint8_t A = 0, B = 1, C = 2, D = 3;

TEST_F(LandRouteGraphTest, DistancesRunOverOpenWaysAndAnImprovementMustBeatTheMargin)
{
    struct Case {
        const char* name;
        std::vector<SeaMapCell> dToC; // the second way from A to C: A-D of 10, then D-C
        float distance;
        std::int16_t firstRoute;
    };
    // The path by B is 10 + 10 = 20. In the first case D-C measures 3.606 + 6.325 = 9.93, so the
    // path by D is 19.93, only 0.07 shorter, and the path by B stays. In the second D-C is 7 times
    // the root of 2, 9.8995, which is 0.1005 shorter in all, and the path by D wins with route 4,
    // the forward route of way 2.
    const Case cases[] = {
        {"19.93 does not beat 20 by more than 0.1", {{0, 0}, {2, 3}, {4, 9}}, 20.0f, 0},
        {"19.8995 does", {{0, 0}, {7, 7}}, 10.0f + 9.899495f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the ways and the open set are emptied, so way and route numbers start at 0 again in
        // each case.
        m_world->tables().landRoutes = {};
        open = {};
        addWay(A, B, {{0, 0}, {10, 0}});
        addWay(B, C, {{0, 0}, {0, 10}});
        addWay(A, D, {{0, 0}, {6, 8}});
        addWay(D, C, c.dToC);
        graph->rebuild(open);
        EXPECT_FLOAT_EQ(graph->distance(A, C), c.distance);
        EXPECT_EQ(graph->link(A, C), c.firstRoute);
        EXPECT_EQ(graph->distance(A, B), 10.0f);
        // Going from B to A uses the backward route of way 0.
        EXPECT_EQ(graph->link(B, A), 1);
        EXPECT_TRUE(graph->isDirect(A, B));
        EXPECT_FALSE(graph->isDirect(A, C));
        EXPECT_EQ(graph->distance(C, C), 0.0f);
        EXPECT_EQ(graph->link(C, C), -1);
    }

    // Ways A-B and B-C only; C-D closed.
    m_world->tables().landRoutes = {};
    open = {};
    addWay(A, B, {{0, 0}, {10, 0}});
    addWay(B, C, {{0, 0}, {0, 10}});
    addWay(C, D, {{0, 0}, {0, 5}});
    open.clear(2);
    open = {};
    open.setUnchecked(0);
    open.setUnchecked(1);
    graph->rebuild(open);
    EXPECT_EQ(graph->distance(A, C), 20.0f);
    EXPECT_EQ(graph->link(A, C), 0);
    // From C the first step is the backward route of way 1, 2 x 1 + 1 = 3.
    EXPECT_EQ(graph->link(C, A), 3);
    EXPECT_EQ(graph->link(A, D), -1);
    EXPECT_EQ(graph->distance(A, D), Shared::LandRouteEntry::kUnreachable);
    std::vector<Town*> reachable;
    graph->reachableTowns(reachable, A);
    // The list leaves out the starting town itself and D, whose way is closed.
    EXPECT_EQ(reachable, (std::vector<Town*>{m_towns[B], m_towns[C]}));

    // trunc(distance / (trek speed 5 x 0.1 x 256) + 1.8)
    EXPECT_EQ(graph->travelDays(A, C), 1);
    // The speed is looked up at each call, so the new value counts without a rebuild. 20 / 1.28 =
    // 15.625, plus 1.8 is 17.425, so 17.
    m_world->tables().landRoutes.trekSpeed = 0.05f;
    EXPECT_EQ(graph->travelDays(A, C), 17); // 20 / 1.28 + 1.8
    // An unreachable town gives the largest number of days, unlike a town number out of range,
    // which gives -1.
    EXPECT_EQ(graph->travelDays(A, D), INT32_MAX);
}

TEST_F(LandRouteGraphTest, NearestTownsAndTheClosedFlag)
{
    addWay(A, B, {{0, 0}, {10, 0}});
    addWay(A, C, {{0, 0}, {0, 5}});
    // The flags are set before the rebuild because it reads them to pick the nearest towns. A
    // cannot be its own nearest town, C is closed, and D is both.
    m_towns[A]->setStickyFlags(LandRouteGraph::kNotTrekTownBit);
    m_towns[C]->setStickyFlags(LandRouteGraph::kClosedBit);
    m_towns[D]->setStickyFlags(LandRouteGraph::kNotTrekTownBit | LandRouteGraph::kClosedBit);
    graph->rebuild(open);

    EXPECT_EQ(graph->nearestTown(B, false), m_towns[B]) << "a trek town is its own nearest town";
    EXPECT_EQ(graph->nearestTown(B, true), m_towns[B]);
    EXPECT_EQ(graph->nearestTown(C, false), m_towns[C]);
    EXPECT_EQ(graph->nearestTown(C, true), nullptr) << "closed";
    // With false closed towns count too, so C at distance 5 wins. With true C is passed over and B
    // at distance 10 is taken.
    EXPECT_EQ(graph->nearestTown(A, false), m_towns[C]);
    EXPECT_EQ(graph->nearestTown(A, true), m_towns[B]);
    EXPECT_EQ(m_towns[A]->stickyFlags() & LandRouteGraph::kClosedBit, 0u);

    // D reaches nothing: its closed flag stays set; A loses its open town once B closes.
    EXPECT_EQ(graph->nearestTown(D, false), nullptr);
    EXPECT_NE(m_towns[D]->stickyFlags() & LandRouteGraph::kClosedBit, 0u);
    // Now both towns that A can reach are closed, so the rebuild must set A's own closed flag.
    m_towns[B]->setStickyFlags(LandRouteGraph::kClosedBit);
    // Cleared right before the rebuild, so the change bit checked below can only come from the
    // rebuild setting the flag.
    m_towns[A]->clearChangeBits();
    graph->rebuild(open);
    EXPECT_EQ(graph->nearestTown(A, true), nullptr);
    EXPECT_NE(m_towns[A]->stickyFlags() & LandRouteGraph::kClosedBit, 0u);
    EXPECT_EQ(m_towns[A]->changeBits(), Town::kStickyFlagsChanged);
}

TEST_F(LandRouteGraphTest, LookupsOutOfRangeAndWithoutAWorld)
{
    addWay(A, B, {{0, 0}, {10, 0}});
    graph->rebuild(open);
    // There are four towns, so 4 is the first number out of range.
    EXPECT_EQ(graph->link(4, A), -1);
    // -1 is not the distance of an unreachable town; that one has its own constant, kUnreachable.
    EXPECT_EQ(graph->distance(A, 4), -1.0f);
    EXPECT_FALSE(graph->isDirect(4, 4));
    EXPECT_EQ(graph->nearestTown(4, false), nullptr);
    EXPECT_EQ(graph->travelDays(A, 9), -1);
    // The list starts with an entry to show that it is emptied even when the town number is out of
    // range.
    std::vector<Town*> reachable = {m_towns[C]};
    graph->reachableTowns(reachable, 9);
    EXPECT_TRUE(reachable.empty());

    graph->clear();
    // After clear() the graph has no world, so a rebuild leaves it without rows and the lookups
    // answer as if out of range.
    graph->rebuild(open);
    EXPECT_TRUE(graph->rows().empty());
    EXPECT_EQ(graph->link(A, B), -1);
}

TEST_F(LandRouteGraphTest, ASeaMapBuildsItsGraphOverTheOpenWaysOfItsWorld)
{
    addWay(A, B, {{0, 0}, {10, 0}});
    addWay(B, C, {{0, 0}, {0, 10}});
    // The sea map takes the open ways from this set of the world and not from the fixture's own,
    // in which addWay has opened both.
    m_world->world->thirdSites().setUnchecked(0);
    TestSupport::ServerSeaMapDouble seaMap(m_world->tables());
    ASSERT_TRUE(seaMap.attachWorld(m_world->world.get()));
    EXPECT_TRUE(seaMap.landRoutes().isDirect(A, B));
    EXPECT_EQ(seaMap.landRoutes().distance(A, B), 10.0f);
    EXPECT_EQ(seaMap.landRoutes().distance(B, C), Shared::LandRouteEntry::kUnreachable) << "way 1 is closed";
    seaMap.attachWorld(nullptr);
}

// Speed 0.5 at the factor 0.1 covers 12.8 cells a day.
TEST_F(LandRouteGraphTest, ATreksDaysToItsTarget)
{
    // 0.5 x 0.1 x 256 = 12.8. The days computed here are a plain quotient with a fraction, without
    // the added 1.8 and the truncation of travelDays.
    constexpr float kCellsPerDay = 12.8f;
    addWay(A, B, {{0, 0}, {10, 0}});
    addWay(B, C, {{0, 0}, {0, 10}});
    graph->rebuild(open);
    Database::Trek& trek = m_world->addTrek(m_world->addTrader(), m_towns[A]);
    trek.mover().setSpeed(0.5f);
    struct Case {
        const char* what;
        Town* target;
        float days;
    };
    const Case cases[] = {
        {"no target", nullptr, 0.0f},
        {"at its target", m_towns[A], 0.0f},
        {"two ways on", m_towns[C], 20.0f / kCellsPerDay},
        {"unreachable", m_towns[D], graph->distance(A, D) / kCellsPerDay},
    };
    for (const Case& c : cases) {
        trek.setRecordX(c.target);
        EXPECT_FLOAT_EQ(Shared::DbAccess::convoyPathDays(m_world->tables(), trek, *graph), c.days) << c.what;
    }

    // A direct way into a town battle counts nothing; a battle further on does not matter.
    m_towns[B]->status.flagWord |= 0x4000;
    trek.setRecordX(m_towns[B]);
    EXPECT_EQ(Shared::DbAccess::convoyPathDays(m_world->tables(), trek, *graph), 0.0f);
    // B's battle flag is still set as well, and the path to C leads through B, yet it counts in
    // full: only a target reached by a direct way is dropped.
    m_towns[C]->status.flagWord |= 0x4000;
    trek.setRecordX(m_towns[C]);
    EXPECT_FLOAT_EQ(Shared::DbAccess::convoyPathDays(m_world->tables(), trek, *graph), 20.0f / kCellsPerDay);

    // On way 0 from A to B, at its start: its points, then from B on when the target is further.
    auto way = m_world->tables().landRoutes.routes[0];
    // Without a town as its location the trek counts as being on the way, and its remaining points
    // are measured from its position.
    trek.setLocation(nullptr);
    trek.mover().setPosition(0.0f, 0.0f, {0, 0});
    trek.mover().setRoute(way.get(), false);
    trek.setValueAA(0);
    EXPECT_FLOAT_EQ(Shared::DbAccess::convoyPathDays(m_world->tables(), trek, *graph), 20.0f / kCellsPerDay);
    // B still has its battle flag, but a trek already on the way to it counts the rest of the way,
    // 10 / 12.8 = 0.78 days.
    trek.setRecordX(m_towns[B]);
    EXPECT_FLOAT_EQ(Shared::DbAccess::convoyPathDays(m_world->tables(), trek, *graph), 10.0f / kCellsPerDay);
    // Only the route number changes here, while the mover keeps its route of length 10. The number
    // decides the town the trek arrives in, now A, from where the graph adds another 10 to B.
    trek.setValueAA(1); // the way back ends in A: B is one way on
    EXPECT_FLOAT_EQ(Shared::DbAccess::convoyPathDays(m_world->tables(), trek, *graph), 20.0f / kCellsPerDay);
    trek.mover().stop();
}

} // namespace
