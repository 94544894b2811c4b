// The town route cache: routes computed once per direction, towns off the map, travel days and
// the duration of a trade route's round.
#include "../SharedFixture.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "platform/os/Fatal.h"
#include "shared/Map/RouteMgr.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

namespace {

using Database::SeaMapCell;
using Database::Town;
using Shared::RouteMgr;
using TestSupport::SeaMapWorld;

// Gives each test an open sea of 64 by 32 cells and a sea map without an index. Tests attach the
// world themselves, usually after adding their towns, because attaching is what gives those towns
// their slots in the route cache.
class RouteMgrTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        m_world = std::make_unique<SeaMapWorld>(SeaMapWorld::openSea(64, 32));
        seaMap = std::make_unique<Shared::SeaMap>(m_world->tables(), &m_world->navMap());
    }
    void TearDown() override
    {
        // Detaching comes first, while the towns whose nodes the index links still exist. The sea
        // map goes before the world because it was built on the world's tables and navigation map.
        seaMap->attachWorld(nullptr);
        seaMap.reset();
        m_world.reset();
        SharedFixture::TearDown();
    }
    SeaMapWorld& world() { return *m_world; }
    // Valid only after attachWorld has succeeded; before that index() is null.
    const RouteMgr& cache() const { return seaMap->index()->routeCache(); }
    // False both for a missing entry and for an entry whose route was not computed yet.
    bool hasRoute(std::uint32_t a, std::uint32_t b) const
    {
        const RouteMgr::CachedRoute* entry = cache().entry(a, b);
        return entry != nullptr && entry->route;
    }

    std::unique_ptr<SeaMapWorld> m_world;
    std::unique_ptr<Shared::SeaMap> seaMap; // built in SetUp with the world's tables and map
};

TEST_F(RouteMgrTest, EachDirectionIsComputedOnceAndCached)
{
    Town& a = world().addTown({5, 5});
    Town& b = world().addTown({45, 5});
    EXPECT_EQ(RouteMgr::routeLength(&a, &b, *seaMap), 0.0f) << "no index";
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));

    EXPECT_EQ(RouteMgr::routeLength(&a, &b, *seaMap), 40.0f);
    const Database::Route* there = cache().entry(0, 1)->route.get();
    ASSERT_NE(there, nullptr);
    // Asking for A to B fills only slot (0, 1); the way back is computed on its own request and is
    // a separate record.
    EXPECT_FALSE(cache().entry(1, 0)->route);
    EXPECT_EQ(RouteMgr::routeLength(&b, &a, *seaMap), 40.0f);
    const Database::Route* back = cache().entry(1, 0)->route.get();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, there);
    EXPECT_EQ(RouteMgr::routeLength(&a, &b, *seaMap), 40.0f);
    EXPECT_EQ(cache().entry(0, 1)->route.get(), there) << "taken from the cache";

    // setRoute keeps a stored route and ignores a missing row.
    Shared::SeaMapIndex& index = *seaMap->index();
    auto other = Core::makeRef<Database::Route>();
    // The slot is taken, so the new route is dropped. Column 6 lies past the two towns, yet row 0
    // accepts it, whereas row 7 does not exist and the call changes nothing.
    index.routeCache().setRoute(0, 1, other.get());
    EXPECT_EQ(cache().entry(0, 1)->route.get(), there);
    index.routeCache().setRoute(0, 6, other.get());
    EXPECT_EQ(cache().entry(0, 6)->route.get(), other.get());
    index.routeCache().setRoute(7, 0, other.get());
    EXPECT_EQ(cache().entry(7, 0), nullptr);
}

TEST_F(RouteMgrTest, ATownOffTheMapHasNoLengthAndNoRoute)
{
    Town& a = world().addTown({5, 5});
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    Town& off = world().addTown({20, 5}); // not added to the sea map: node index -1
    EXPECT_EQ(RouteMgr::slotOf(off), RouteMgr::kOffMapSlot);
    EXPECT_EQ(RouteMgr::routeLength(&a, &off, *seaMap), 0.0f);
    EXPECT_EQ(RouteMgr::routeLength(&off, &a, *seaMap), 0.0f);
    // Asking about the unindexed town must not add a row to the cache or store a route in the
    // other town's row.
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_FALSE(hasRoute(0, 0));
}

TEST_F(RouteMgrTest, TravelDaysAddOnePointEightDaysAndTruncate)
{
    Town& a = world().addTown({5, 5});
    Town& b = world().addTown({45, 5});
    Town& same = world().addTown({5, 5});
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    // Speed 0.1 x 20 = 2 units a step, 512 a day.
    EXPECT_EQ(RouteMgr::travelDays(&a, &same, *seaMap), 1);
    // 40 / 512 + 1.8 = 1.88 is cut to 1, the same as for two towns on one cell.
    EXPECT_EQ(RouteMgr::travelDays(&a, &b, *seaMap), 1);
    // The speed is given per step here, without the factor 20: 0.05 x 256 = 12.8 a day, so 3.125 +
    // 1.8 = 4.925 is cut to 4.
    EXPECT_EQ(RouteMgr::travelDaysAtSpeed(*seaMap, &b, 0.05f, &a), 4); // 40 / 12.8 + 1.8
    EXPECT_EQ(RouteMgr::travelDaysAtSpeed(*seaMap, &b, 0.0f, &a), INT32_MAX) << "no speed: the largest value";
}

TEST_F(RouteMgrTest, ATradeRouteRoundSumsTheClosedLoopAndTheStopTimes)
{
    Town& a = world().addTown({5, 5});
    Town& b = world().addTown({45, 5});
    Town& c = world().addTown({25, 5});
    ASSERT_TRUE(seaMap->attachWorld(world().world.get()));
    // Each stop costs 64 + 128 = 192 time units, and a fixed 192 is added once per round; 256
    // units make a day.
    world().tables().tradeSystem.saleTime = 64;
    world().tables().tradeSystem.portTime = 128;

    auto route = Core::makeRef<Database::AutoTradeLogic>();
    // A missing sea map or a missing route counts as 0 days.
    EXPECT_EQ(RouteMgr::tradeRouteDays(route.get(), nullptr), 0);
    EXPECT_EQ(RouteMgr::tradeRouteDays(nullptr, seaMap.get()), 0);
    route->addStop(&a);
    EXPECT_EQ(RouteMgr::tradeRouteDays(route.get(), seaMap.get()), 1) << "(64 + 128 + 192) / 256";
    EXPECT_FALSE(hasRoute(0, 0)) << "one stop sails nowhere";

    route->addStop(&b);
    route->addStop(&c);
    // C to A 20, A to B 40, B to C 20: 80 units at 2 a step is 40 steps; (40 + 3 x 192 + 192) / 256.
    EXPECT_EQ(RouteMgr::tradeRouteDays(route.get(), seaMap.get()), 3);
    // Only the legs sailed are computed, C to A, A to B and B to C in slots 2, 0 and 1. The
    // opposite direction from A to C stays empty.
    EXPECT_TRUE(hasRoute(2, 0));
    EXPECT_TRUE(hasRoute(0, 1));
    EXPECT_TRUE(hasRoute(1, 2));
    EXPECT_FALSE(hasRoute(0, 2));

    // The route actions ask the sea map and store the round as the route's duration.
    Shared::TradeRouteDays::refresh(seaMap.get(), *route);
    // The 3 days from above, read back through options().
    EXPECT_EQ(route->options(), 3u);
}

TEST_F(RouteMgrTest, GivingADataRecordASecondTownIsFatal)
{
    Town& a = world().addTown({5, 5});
    RouteMgr::RouteMgrData row;
    row.setTown(&a);
    // Even the same town is refused the second time. The statement runs in a child process, so the
    // fatal exit ends that process and not the test run.
    EXPECT_EXIT(row.setTown(&a), ::testing::ExitedWithCode(os::kFatalExitCode), "failed to create new RouteMgrData");
}

} // namespace
