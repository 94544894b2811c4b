// The world's weather: the seasons of the climate zones, the weather each town draws, the storms
// and flotsam the storm timer brings, the storms' paths, the lookup of the storm over a cell, and
// what a convoy finds in a flotsam; the clients end with the server's world.
#include "server/ServerFixture.h"

#include "core/MT19937.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventWorldWeather.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Players/MessageActions.h"
#include "server/World/EventRules.h"
#include "server/World/FlotsamActions.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldWeather.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/Game/DbActionGameStormCreate.h"
#include "shared/Map/NavMapCreator.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Shared::GameRulesData;

// The world's time counts in steps, 256 to a day, so a year is 93440 steps. Half a day, the unit
// in which weather lasts, is 128 steps.
constexpr std::uint32_t kDay = 256;
constexpr std::uint32_t kYear = 365 * kDay;
// Three years in, a little past the day's start: the day of the year is taken modulo 365.
constexpr std::uint32_t kEpoch = 3 * kYear + 5;
// Added to the present step, this lies far beyond the 23040 steps (ninety days) that bound a
// weather run. A storm timer set so far ahead neither falls due nor decides the next run, and a
// town's weather set so far ahead is not drawn anew.
constexpr std::uint32_t kFarAhead = 1000000;
// A storm's legs are about 50 cells long, so five of them can cover 250. On a sea of 300 by 200
// some paths fit whole and others meet the edge, and the path test needs both.
constexpr std::uint16_t kMapWidth = 300;
constexpr std::uint16_t kMapHeight = 200;

// Sets one bit for each weather kind, so {1, 2, 3} gives 2 + 4 + 8 = 14. The shift binds tighter
// than the or, and a kind must stay below 16 to fit the mask.
constexpr std::uint16_t maskOf(std::initializer_list<std::uint8_t> kinds)
{
    std::uint16_t mask = 0;
    for (const std::uint8_t kind : kinds) {
        mask = static_cast<std::uint16_t>(mask | 1u << kind);
    }
    return mask;
}

// Sets up rules with known seasons, weather lengths and storm values, so that a test can work out
// the exact step or draw to expect. The usual course is to plan a world, call start(), put the
// towns' status as the case needs it, copy the generator, run one weather event and compare. Tests
// that loop over cases must detach the sea map and drop the world before the next start().
class WorldWeatherTest : public ServerTest::ServerFixture {
protected:
    WorldWeatherTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        GameRulesData& rules = m_rules->gameRules;
        // Entry i is the day on which season i begins in the zone. The last season runs over the
        // new year up to entry 0: in zone 0 winter begins on day 330 and lasts to day 60, which is
        // 35 + 60 = 95 days.
        rules.zoneChangeDays[0] = {60, 150, 240, 330};
        rules.zoneChangeDays[1] = {90, 170, 250, 320};
        // One mask for each season from spring to winter, with a bit for every weather kind that
        // may be drawn in it.
        rules.seasonWeatherMask = {maskOf({1, 2, 3}), maskOf({0, 1, 5}), maskOf({3, 4, 5, 6}), maskOf({7, 8, 9, 10})};
        // The least length of each kind in half days, different for every kind, so that a wrong
        // kind also shows as a wrong span: kind 1 gives 3 half days or 384 steps, kind 3 gives 5
        // or 640.
        for (std::uint8_t kind = 0; kind < GameRulesData::kWeatherKinds; ++kind) {
            rules.weatherKindValue[kind] = static_cast<std::uint8_t>(2 + kind);
        }
        Shared::SeaMapData& sea = m_rules->seaMapMovement;
        // With the chances at 0 a storm timer that falls due brings neither storm nor flotsam, so
        // a test raises just the chance it is about.
        sea.stormProbability = 0;
        sea.flotsamProb = {0, 0, 0, 0};
        sea.stormSpeedMin = 2.0f;
        sea.stormSpeedRange = 3.0f;
        sea.stormRadiusMin = 10;
        sea.stormRadiusRange = 5;
        TestSupport::SeaMapWorld::draw(*m_map, TestSupport::SeaMapWorld::openSea(kMapWidth, kMapHeight));
        m_server.setNavMap(m_map.get());
    }
    ~WorldWeatherTest() override
    {
        // What may still refer to the world goes first and the world last. The sea map was handed
        // the world's plain pointer in start(), so it must let go of it before dropWorld().
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.seaMap().attachWorld(nullptr);
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // The planned world at the step, its sea map indexed; the events a new world brings are
    // cleared.
    Database::World& start(TestSupport::TestWorld& plan, std::uint32_t step = kEpoch)
    {
        // The plan's time and the step given to createWorld() below must agree, as the tests
        // reckon their due steps from the same epoch.
        plan.time(step);
        Database::RowTable sites;
        sites.rows.resize(8);
        plan.world().initializeSettings(sites, {}, 1, 0, 0, false);
        // The creator holds the plan by reference and builds it when createWorld() runs, so the
        // plan must still be alive then. Each call of start() replaces the creator with one for
        // its own plan.
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(step, {});
        m_server.eventQueue().clear();
        // The world exists only once createWorld() has run, so the sea map can be attached no
        // earlier.
        m_server.seaMap().attachWorld(m_server.simulation().world());
        return *m_server.simulation().world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town(std::size_t i) { return *world().towns().at(i); }

    // A weather event due at the step with its storm timer.
    static Core::RefPtr<Database::EventWorldWeather> weatherAt(std::uint32_t step, std::uint32_t stormTimer)
    {
        auto weather = Core::makeRef<Database::EventWorldWeather>();
        weather->setDueTime(step);
        // The event's value is the step at which storms and flotsam are next decided. It is apart
        // from the due time, which may come sooner because of a town.
        weather->value = stormTimer;
        return weather;
    }
    // Runs the weather event as the event queue does; its next due step.
    std::uint32_t run(Database::EventWorldWeather& weather)
    {
        return Server::runStoredEvent<Database::World, Database::EventWorldWeather>(m_server, world(), weather);
    }
    std::vector<std::uint32_t> flotsamKinds()
    {
        std::vector<std::uint32_t> kinds;
        for (const auto& find : world().flotsam()) {
            kinds.push_back(find->value());
        }
        // Sorted, so that the order in which the finds were dropped does not matter to the
        // comparison.
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }
    // A copy of the server's generator as it stands now. Taken just before a run, it foretells the
    // run's draws without using them up; afterwards the next number of both must be equal, which
    // proves how many draws the run took.
    Core::MT19937 generator() { return m_server.random(); }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::NavMapCreator> m_map = Core::makeRef<Shared::NavMapCreator>();
};

// ---- Seasons ----

TEST_F(WorldWeatherTest, TheSeasonFollowsTheZoneStartDaysAndWinterRunsOverTheNewYear)
{
    struct Case {
        std::uint32_t day;
        std::uint8_t zone;
        std::uint8_t season;
        std::uint32_t daysLeft;
    };
    // Each boundary is tried from both sides. Day 59 in zone 0 is the last of winter with 1 day
    // left, and day 60 is the first of spring with 150 - 60 = 90 left. Day 364 has 1 day of its
    // year and 60 of the next, so 61. Day 250 begins autumn in zone 1, while in zone 0 it would
    // already be the tenth day past its start.
    const Case cases[] = {
        {0, 0, 3, 60},   {59, 0, 3, 1},   {60, 0, 0, 90},  {149, 0, 0, 1}, {150, 0, 1, 90},
        {240, 0, 2, 90}, {330, 0, 3, 95}, {364, 0, 3, 61}, {250, 1, 2, 70}, {249, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.day << " in zone " << int{c.zone});
        TestSupport::TestWorld plan;
        plan.town({.zone = c.zone});
        start(plan);
        Database::Town& t = town(0);
        // Starts the town in a season other than the expected one, so that the run has to change
        // it and set the change marks.
        t.status.byteA = static_cast<std::uint8_t>((c.season + 1) % 4);
        t.status.changeWord = 0;
        t.clearChangeBits();
        const std::uint32_t now = kEpoch + c.day * kDay;
        auto weather = weatherAt(now, now + kFarAhead);
        run(*weather);
        EXPECT_EQ(t.status.byteA, c.season);
        // The end is counted in whole days from the present step and not from the start of the
        // day. The epoch's 5 extra steps are therefore kept: on day 59 the season ends at now +
        // 256.
        EXPECT_EQ(t.status.valueB, now + c.daysLeft * kDay);
        EXPECT_NE(t.status.changeWord & Database::TownStatus::kByteAChanged, 0u);
        EXPECT_NE(t.changeBits() & Database::Town::kStatusChanged, 0u);
        // The next case plans a world of its own, so this one is detached from the sea map and
        // dropped first.
        m_server.eventQueue().clear();
        m_server.seaMap().attachWorld(nullptr);
        m_server.simulation().dropWorld();
    }
}

TEST_F(WorldWeatherTest, TheSeasonEndIsWorkedOutAgainOnlyWhenTheSeasonChangesOrEnds)
{
    TestSupport::TestWorld plan;
    plan.town({}).town({});
    start(plan);
    const std::uint32_t now = kEpoch + 100 * kDay; // spring in zone 0
    // The first keeps its season with an end still ahead; the second's season has run out.
    for (std::size_t i = 0; i < 2; ++i) {
        town(i).status.byteA = 0;
        town(i).status.changeWord = 0;
        town(i).clearChangeBits();
    }
    // An end 7 steps ahead is not one the rules would give on day 100, where spring has 50 days
    // left. If it is still there after the run, it was not worked out again.
    town(0).status.valueB = now + 7;
    // An end equal to the present step counts as run out, so the run has to set a new one: 150 -
    // 100 = 50 days, or 12800 steps ahead.
    town(1).status.valueB = now;
    auto weather = weatherAt(now, now + kFarAhead);
    run(*weather);

    EXPECT_EQ(town(0).status.valueB, now + 7);
    EXPECT_EQ(town(0).changeBits() & Database::Town::kStatusChanged, Database::Town::kStatusChanged)
        << "the new weather marks the status";
    EXPECT_EQ(town(0).status.changeWord & Database::TownStatus::kByteAChanged, 0u);
    EXPECT_EQ(town(1).status.valueB, now + 50 * kDay);
    // The change mark stands for a new season number, not for a new end. Spring following on
    // spring moves valueB and leaves the mark unset.
    EXPECT_EQ(town(1).status.changeWord & Database::TownStatus::kByteAChanged, 0u) << "the same season";
    EXPECT_LE(town(0).status.value, now + 7) << "the weather lasts no longer than the season";
}

// ---- Weather ----

TEST_F(WorldWeatherTest, TownsDrawTheirWeatherLastToFirstFromTheSeasonForItsHalfDays)
{
    TestSupport::TestWorld plan;
    plan.town({}).town({}).town({});
    start(plan);
    const std::uint32_t now = kEpoch + 100 * kDay; // spring in zone 0: kinds 1, 2 and 3
    town(1).status.value = now + 40; // not due: keeps its weather, and its draws are not taken
    town(1).status.statusType = 4;
    const std::uint32_t seasonEnd = now + 50 * kDay;

    Core::MT19937 draws = generator();
    struct Expected {
        std::uint8_t weather;
        std::uint32_t until;
    };
    // Repeats a town's two draws in their order, first the kind and then the length. The length is
    // the span plus a remainder below the span: kind 2 has 4 half days, 512 steps, and so lasts
    // 512 to 1023. The cap at the season's end is never reached here, as the longest weather is
    // 1279 steps and the season has 12800 left.
    const auto next = [&draws, now, seasonEnd] {
        const auto kind = static_cast<std::uint8_t>(1 + draws.nextUInt32() % 3);
        const std::uint32_t span = (2u + kind) * 128;
        return Expected{kind, std::min(seasonEnd, now + span + draws.nextUInt32() % span)};
    };
    // The towns are gone through from the last to the first, so town 2 takes the first pair of
    // draws and town 0 the second. Swapping these two lines would exchange the expected weathers.
    const Expected last = next();
    const Expected first = next();

    auto weather = weatherAt(now, now + kFarAhead);
    EXPECT_EQ(run(*weather), now + 40) << "the town not yet due bounds the next run";
    EXPECT_EQ(town(2).status.statusType, last.weather);
    EXPECT_EQ(town(2).status.value, last.until);
    EXPECT_EQ(town(0).status.statusType, first.weather);
    EXPECT_EQ(town(0).status.value, first.until);
    EXPECT_EQ(town(1).status.statusType, 4);
    EXPECT_EQ(town(1).status.value, now + 40);
    EXPECT_EQ(m_server.random().nextUInt32(), draws.nextUInt32()) << "four draws and no more";
}

TEST_F(WorldWeatherTest, AnEmptySeasonKeepsTheWeatherAndAZeroDurationCountsAsOneHalfDay)
{
    TestSupport::TestWorld plan;
    plan.town({});
    start(plan);
    const std::uint32_t now = kEpoch + 100 * kDay;
    town(0).status.statusType = 8;

    // A mask without bits leaves no kind to choose. The town then keeps its weather and is looked
    // at again after ten steps, and the generator is not touched.
    m_rules->gameRules.seasonWeatherMask[0] = 0;
    auto weather = weatherAt(now, now + kFarAhead);
    Core::MT19937 untouched = generator();
    EXPECT_EQ(run(*weather), now + 10);
    EXPECT_EQ(town(0).status.statusType, 8);
    EXPECT_EQ(town(0).status.value, now + 10);
    EXPECT_EQ(m_server.random().nextUInt32(), untouched.nextUInt32()) << "nothing drawn";

    m_rules->gameRules.seasonWeatherMask[0] = maskOf({4});
    m_rules->gameRules.weatherKindValue[4] = 0;
    // This is the very step at which the town's kept weather runs out, so the second run draws for
    // it.
    const std::uint32_t later = now + 10;
    weather->setDueTime(later);
    Core::MT19937 draws = generator();
    draws.nextUInt32(); // the one kind there is
    // A length of 0 is taken as one half day, giving 128 to 255 steps. The draw for the kind is
    // made even though the mask holds a single one, hence the number skipped before.
    const std::uint32_t until = later + 128 + draws.nextUInt32() % 128;
    EXPECT_EQ(run(*weather), until);
    EXPECT_EQ(town(0).status.statusType, 4);
    EXPECT_EQ(town(0).status.value, until);
}

TEST_F(WorldWeatherTest, TheNextRunIsTheEarliestOfTheTownsTheStormTimerAndNinetyDays)
{
    struct Case {
        const char* what;
        std::uint32_t townChange; // after now
        std::uint32_t stormTimer; // after now
        std::uint32_t due;        // after now
    };
    // In the last case both the town and the timer lie beyond ninety days, and 90 * 256 = 23040
    // steps bound the run. Winter in zone 0 has 50 days or 12800 steps left on day 10, yet the
    // season's end does not shorten the wait.
    const Case cases[] = {
        {"a town", 300, 1000, 300},
        {"the storm timer", 300, 50, 50},
        {"ninety days", 30000, 40000, 23040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld plan;
        plan.town({});
        start(plan);
        const std::uint32_t now = kEpoch + 10 * kDay;
        town(0).status.value = now + c.townChange;
        auto weather = weatherAt(now, now + c.stormTimer);
        Core::MT19937 untouched = generator();
        EXPECT_EQ(run(*weather), now + c.due);
        EXPECT_EQ(weather->dueTime(), now + c.due);
        // A season may be set during such a run, but setting it takes no draw.
        EXPECT_EQ(m_server.random().nextUInt32(), untouched.nextUInt32()) << "nothing was due";
        m_server.seaMap().attachWorld(nullptr);
        m_server.simulation().dropWorld();
    }
}

// ---- The storm timer: storms and flotsam ----

TEST_F(WorldWeatherTest, StormsComeOnlyWhileEveryTownIsInAutumn)
{
    m_rules->seaMapMovement.stormProbability = 100;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> seasons;
        std::size_t storms;
    };
    const Case cases[] = {
        {"every town in autumn", {2, 2}, 1},
        {"one town in summer", {2, 1}, 0},
        {"one town in winter", {3, 2}, 0},
        {"no towns", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld plan;
        for (std::size_t i = 0; i < c.seasons.size(); ++i) {
            plan.town({});
        }
        start(plan);
        // By the rules day 7 is winter in zone 0, yet the first case expects a storm. The storm is
        // thus decided on the seasons the towns bring into the run, before the run brings them up
        // to date, and that order has to stay.
        const std::uint32_t now = kEpoch + 7 * kDay;
        for (std::size_t i = 0; i < c.seasons.size(); ++i) {
            town(i).status.byteA = c.seasons[i];
            town(i).status.value = now + kFarAhead; // no weather draws
        }
        Core::MT19937 draws = generator();
        // The new timer is the first draw of the run: 512 steps, or two days, and up to 19 more.
        // It is then the earliest date of all, since the towns' weather lies far ahead.
        const std::uint32_t timer = now + 512 + draws.nextUInt32() % 20;

        auto weather = weatherAt(now, now);
        EXPECT_EQ(run(*weather), timer);
        EXPECT_EQ(weather->value, timer);
        // A storm waits as a queued action and is counted after the flush, unlike flotsam, which
        // is in the world as soon as it is queued.
        flush();
        EXPECT_EQ(world().storms().size(), c.storms);
        m_server.seaMap().attachWorld(nullptr);
        m_server.simulation().dropWorld();
    }
}

TEST_F(WorldWeatherTest, FlotsamOfEachKindIsDroppedOnlyWhileNoneOfItsKindIsAtSea)
{
    m_rules->seaMapMovement.flotsamProb = {100, 100, 100, 100};
    struct Case {
        const char* what;
        bool maps;                        // the world's option allows maps
        std::vector<std::uint8_t> atSea;  // kinds already there
        std::vector<std::uint32_t> kinds; // afterwards
    };
    // Kinds 0 to 2 are dropped in any world and kind 3 only with the option set. With 1 and 3 at
    // sea just 0 and 2 are added. Kind 4 blocks none of the others and is never dropped by the
    // timer, so it remains beside the three new ones.
    const Case cases[] = {
        {"an empty sea", false, {}, {0, 1, 2}},
        {"maps allowed", true, {}, {0, 1, 2, 3}},
        {"gold and a map at sea", true, {1, 3}, {0, 1, 2, 3}},
        {"a treasure counts for no kind", false, {4}, {0, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld plan;
        start(plan);
        if (c.maps) {
            world().setSettingsFlags(world().settingsFlags() | Database::World::kMissionAccomplishedFlag);
        }
        for (const std::uint8_t kind : c.atSea) {
            auto placed = Core::makeRef<Server::ServerActionSv2ClGameFlotsamCreate>(m_server);
            placed->setFlotsam(10, 10, kind, Server::ServerActionSv2ClGameFlotsamCreate::kNoEvent);
            // The queue takes over the action, so the reference gives up its ownership here.
            Server::queueAction(m_server, placed.release());
        }
        // From here on the queue holds only what the weather run adds, which the count of expiry
        // events below relies on.
        m_server.eventQueue().clear();
        const std::uint32_t now = kEpoch + 3 * kDay;
        auto weather = weatherAt(now, now);
        run(*weather);
        EXPECT_EQ(flotsamKinds(), c.kinds) << "in the world the moment they are queued";

        const std::uint32_t worldNow = world().worldTime();
        std::size_t events = 0;
        m_server.eventQueue().forEach([&](const Server::Event& event) {
            EXPECT_EQ(event.kind(), Server::kFlotsamExpiry);
            // A find lasts from 8 days to just under 12, counted from the world's own time. The
            // weather event's step will not do as the base, as it is 3 days ahead of the epoch.
            EXPECT_GE(event.dueStep(), worldNow + 2048);
            EXPECT_LT(event.dueStep(), worldNow + 3072);
            ++events;
        });
        // Every kind placed beforehand is still there afterwards, so the difference is the number
        // of new finds, each with one expiry event: with 1 and 3 at sea, 4 - 2 = 2.
        EXPECT_EQ(events, c.kinds.size() - c.atSea.size());
        for (const auto& find : world().flotsam()) {
            EXPECT_TRUE(m_map->isWaterCell(find->node().cell().x, find->node().cell().y));
            EXPECT_TRUE(find->node().isLinked());
        }
        flush();
        m_server.eventQueue().clear();
        m_server.seaMap().attachWorld(nullptr);
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }
}

TEST_F(WorldWeatherTest, NoChanceNoFlotsam)
{
    TestSupport::TestWorld plan;
    start(plan);
    // With the option set the map takes part as well, so that its chance is drawn too and the
    // count of four below holds.
    world().setSettingsFlags(world().settingsFlags() | Database::World::kMissionAccomplishedFlag);
    const std::uint32_t now = kEpoch;
    auto weather = weatherAt(now, now);
    // A chance of 0 is still drawn for. The run must take six numbers, the timer, the storm and
    // four kinds, and a place would be drawn only after a chance that succeeds.
    Core::MT19937 draws = generator();
    draws.nextUInt32(); // the storm timer
    draws.nextUInt32(); // the storm's chance: without towns every town is in autumn
    for (int kind = 0; kind < 4; ++kind) {
        draws.nextUInt32(); // each kind's chance
    }
    run(*weather);
    EXPECT_TRUE(world().flotsam().empty());
    EXPECT_EQ(m_server.random().nextUInt32(), draws.nextUInt32()) << "one chance drawn per kind, and no place";
}

// ---- Storm paths ----

TEST_F(WorldWeatherTest, AStormPathHasSixPointsOrEndsAtTheLastCellOfTheMap)
{
    TestSupport::TestWorld plan;
    start(plan);
    std::size_t full = 0;
    std::size_t cut = 0;
    // Sixty storms give both a whole path and a cut one; the two counts at the end make sure that
    // neither branch below went untested.
    for (int storm = 0; storm < 60; ++storm) {
        Server::DbAccess::spawnStorm(m_server);
    }
    flush();
    ASSERT_EQ(world().storms().size(), 60u);
    for (const auto& storm : world().storms()) {
        EXPECT_GE(storm->radius(), 10);
        // The range is exclusive at the top: a least radius of 10 and a range of 5 give 10 to 14.
        EXPECT_LT(storm->radius(), 15);
        EXPECT_GE(storm->mover().speed(), 2.0f);
        EXPECT_LE(storm->mover().speed(), 5.0f);
        const Database::Route* path = storm->mover().route();
        ASSERT_NE(path, nullptr);
        const auto& points = path->points();
        ASSERT_GE(points.size(), 2u);
        ASSERT_LE(points.size(), 6u);
        for (const Database::SeaMapCell& point : points) {
            EXPECT_LT(point.x, kMapWidth);
            EXPECT_LT(point.y, kMapHeight);
        }
        const double firstLeg = std::hypot(static_cast<double>(points[1].x) - points[0].x,
                                           static_cast<double>(points[1].y) - points[0].y);
        const Database::SeaMapCell end = points.back();
        const bool atEdge = end.x == 0 || end.y == 0 || end.x == kMapWidth - 1 || end.y == kMapHeight - 1;
        if (points.size() == 6) {
            ++full;
            // A leg is 50 cells long before its end is set on a whole cell. That can move each
            // coordinate by up to one cell and the length by about 1.41, which the tolerance of
            // 1.5 covers.
            EXPECT_NEAR(firstLeg, 50.0, 1.5);
        } else {
            ++cut;
            EXPECT_TRUE(atEdge) << "a short path ends at the edge";
        }
    }
    EXPECT_GT(full, 0u);
    EXPECT_GT(cut, 0u);
}

TEST_F(WorldWeatherTest, ARadiusRangeOfNoneGivesTheLeastRadius)
{
    // With a range of 5 the radius stays below the least plus the range; a range of 0 leaves no
    // such number, so it has to count as adding nothing and give 12 each time.
    m_rules->seaMapMovement.stormRadiusRange = 0;
    m_rules->seaMapMovement.stormRadiusMin = 12;
    TestSupport::TestWorld plan;
    start(plan);
    for (int storm = 0; storm < 5; ++storm) {
        Server::DbAccess::spawnStorm(m_server);
    }
    flush();
    ASSERT_EQ(world().storms().size(), 5u);
    for (const auto& storm : world().storms()) {
        EXPECT_EQ(storm->radius(), 12);
    }
}

TEST_F(WorldWeatherTest, WithoutAWorldNoStormIsQueued)
{
    // No call of start() comes before this, so the server has its rules and map but no world for
    // the storm.
    Server::DbAccess::spawnStorm(m_server);
    EXPECT_TRUE(m_server.sendQueue().empty());
}

// ---- The storm over a cell ----

TEST_F(WorldWeatherTest, TheFirstStormOfTheListWhoseCircleCoversTheCellIsFound)
{
    TestSupport::TestWorld plan;
    start(plan);
    // Queues a storm that starts at the cell. A path of two points puts it on the map, while one
    // of a single point does not, so the third storm is not found even at its own centre.
    const auto stormAt = [this](Database::SeaMapCell cell, std::uint16_t radius, bool moving) {
        auto* action = new Server::ServerActionDbUpdate<Shared::DbActionGameStormCreate>(m_server, &world(), 1.0f, radius);
        action->addPathPoint(Shared::MapPoint{cell.x, cell.y}.packed());
        if (moving) {
            action->addPathPoint(Shared::MapPoint{static_cast<std::uint16_t>(cell.x + 20), cell.y}.packed());
        }
        // The pointer is fetched before the queue takes over the action, after which the action
        // must no longer be used here.
        Database::Storm* storm = action->storm();
        Server::queueAction(m_server, action);
        return storm;
    };
    Database::Storm* first = stormAt({50, 50}, 10, true);
    Database::Storm* second = stormAt({55, 50}, 20, true);
    stormAt({150, 150}, 30, false); // never on the map
    flush();

    struct Case {
        std::int32_t x;
        std::int32_t y;
        Database::Storm* found;
    };
    // The edge belongs to the circle. (60, 50) is 10 cells from the first storm and only 5 from
    // the second, and the first in the list wins. (62, 50) is 12 from the first and 7 from the
    // second. (55, 70) is exactly 20 from the second, and one cell further on there is none. A
    // cell off the map finds nothing either.
    const Case cases[] = {
        {50, 50, first}, {60, 50, first}, {62, 50, second}, {55, 70, second}, {55, 71, nullptr},
        {150, 150, nullptr}, {-10, 50, nullptr}, {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Server::DbAccess::findStormAt(m_server.context(), c.x, c.y), c.found) << c.x << ", " << c.y;
    }
}

// ---- Finds ----

using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// The player's convoy at sea in the rule world.
Database::Convoy& convoyAtSea(Database::World& w) { return *RuleWorld::trader(w, Role::Player).convoys.at(1); }

// A find of the kind at the convoy, in force at once.
Database::Flotsam* dropFind(Server::ServerData& server, std::uint8_t kind)
{
    auto action = Core::makeRef<Server::ServerActionSv2ClGameFlotsamCreate>(server);
    // Placed without an expiry event, so the find leaves the sea by being collected.
    action->setFlotsam(20, 20, kind, Server::ServerActionSv2ClGameFlotsamCreate::kNoEvent);
    // Fetched while the action is still owned here; the next line hands it over to the queue.
    Database::Flotsam* find = action->flotsam();
    Server::queueAction(server, action.release());
    return find;
}

// Plays the finds in a full rule world with a client beside it. Each test marks the messages read
// so far, collects in one run, lets the client catch up and then looks at what it was told.
class WorldWeatherFindsTest : public ::testing::Test {
protected:
    WorldWeatherFindsTest()
    {
        // The world is a member and so is already built when this body draws the sea; it was given
        // the map's pointer and sees the 64 by 64 cells from here on.
        TestSupport::SeaMapWorld::draw(*m_map, TestSupport::SeaMapWorld::openSea(64, 64));
    }

    // The values of the user messages the client read since the mark.
    std::vector<std::string> toldSince(std::size_t mark)
    {
        const auto told = m_world.harness().client().fieldsOf(Server::ServerActionMessageUserMessage::kType);
        // The mark is held to the number of messages there are, so a mark past the end gives an
        // empty list instead of an iterator beyond it.
        return {told.begin() + static_cast<std::ptrdiff_t>(std::min(mark, told.size())), told.end()};
    }
    std::size_t toldCount() { return m_world.harness().client().fieldsOf(Server::ServerActionMessageUserMessage::kType).size(); }

    Core::RefPtr<Shared::NavMapCreator> m_map = Core::makeRef<Shared::NavMapCreator>();
    // Declared after the map, whose pointer it is given: the map has to be built before the world
    // and outlive it.
    RuleWorld m_world{{}, RuleWorld::kShortRunAhead, {.navMap = m_map.get()}};
};

TEST_F(WorldWeatherFindsTest, GoodsGoIntoTheHoldAsFarAsItHasRoom)
{
    std::vector<std::uint32_t> before;
    std::uint32_t added = 0;
    const std::size_t mark = toldCount();
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = convoyAtSea(w);
        Database::GoodsContainer& hold = *convoy.cargo();
        // Room for 1000 more is far above the 100 or so that a find of four goods can bring, so
        // the hold's limit does not cut the amounts checked below.
        hold.setCapacity(hold.total() + 1000);
        for (std::uint32_t good = 0; good < 20; ++good) {
            before.push_back(hold.amount(good));
        }
        Database::Flotsam* find = dropFind(server, 0);
        Server::DbAccess::collectFlotsam(convoy, server, *find);
        std::size_t goods = 0;
        for (std::uint32_t good = 0; good < 20; ++good) {
            // The amounts are unsigned: a good that shrank would wrap to a huge number and fail
            // the check for 25 or 30.
            const std::uint32_t more = hold.amount(good) - before[good];
            if (more != 0) {
                ++goods;
                // Rank 1: one good may bring 25 or 30, more goods bring 25 each.
                EXPECT_TRUE(more == 25 || more == 30) << more;
                // A find carries no price. A good the hold did not have before stays at 0, and one
                // it had keeps a price other than 0.
                EXPECT_EQ(hold.price(good) == 0.0f, before[good] == 0) << "prices stay as they were";
            }
            added += more;
        }
        EXPECT_GE(goods, 1u);
        EXPECT_LE(goods, 4u);
    });
    EXPECT_TRUE(m_world.clientAgrees());
    const auto told = toldSince(mark);
    ASSERT_EQ(told.size(), 1u);
    // The message ends with the sum over all goods, so four goods of 25 are told as 100.
    EXPECT_TRUE(told[0].ends_with("u8 9, u8 0, u8 0, s32 " + std::to_string(added))) << told[0];
    m_world.run([](Server::ServerData&, Database::World& w) { EXPECT_TRUE(w.flotsam().empty()) << "taken"; });
}

TEST_F(WorldWeatherFindsTest, AFullHoldTakesNothingAndReportsNothing)
{
    const std::size_t mark = toldCount();
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = convoyAtSea(w);
        Database::GoodsContainer& hold = *convoy.cargo();
        // A capacity equal to what is already loaded leaves no room at all.
        hold.setCapacity(hold.total());
        const std::uint32_t total = hold.total();
        Server::DbAccess::collectFlotsam(convoy, server, *dropFind(server, 0));
        EXPECT_EQ(hold.total(), total);
    });
    EXPECT_TRUE(m_world.clientAgrees());
    const auto told = toldSince(mark);
    // One message still goes out for a find of which nothing fits, with 0 as its amount.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].ends_with("u8 9, u8 0, u8 0, s32 0")) << told[0];
}

TEST_F(WorldWeatherFindsTest, GoldPaysTheRanksValueAndUpToAsMuchAgain)
{
    const std::size_t mark = toldCount();
    std::int32_t gain = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = convoyAtSea(w);
        Database::Trader& player = RuleWorld::trader(w, Role::Player);
        // The value that playerRank() gives for the player is the least a find of gold pays. The
        // bounds below are that value and twice it, so 100 would allow 100 to 200.
        const std::int32_t least = Shared::DbAccess::playerRank(server.rules(), &player);
        // A value of 0 would let a find that pays nothing pass both bounds.
        ASSERT_GT(least, 0);
        const std::int32_t money = player.money();
        Server::DbAccess::collectFlotsam(convoy, server, *dropFind(server, 1));
        gain = player.money() - money;
        EXPECT_GE(gain, least);
        EXPECT_LE(gain, 2 * least);
    });
    EXPECT_TRUE(m_world.clientAgrees());
    const auto told = toldSince(mark);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].ends_with("u8 10, u8 0, u8 0, s32 " + std::to_string(gain))) << told[0];
}

TEST_F(WorldWeatherFindsTest, ACastawayComesAboardWithAHomeTownAndAMapStartsTheHunt)
{
    const std::size_t mark = toldCount();
    std::uint32_t home = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = convoyAtSea(w);
        Server::DbAccess::collectFlotsam(convoy, server, *dropFind(server, 2));
        // The town's number is read only after the flag that marks it as valid has been checked.
        EXPECT_NE(convoy.flagWord() & Database::Convoy::kNamedTownValid, 0);
        home = convoy.namedTown();
        EXPECT_LT(home, RuleWorld::kTowns);
        Server::DbAccess::collectFlotsam(convoy, server, *dropFind(server, 3));
        Server::DbAccess::collectFlotsam(convoy, server, *dropFind(server, 4));
    });
    EXPECT_TRUE(m_world.clientAgrees());
    const auto told = toldSince(mark);
    // At least one and not exactly one, as the map and the treasure collected after the castaway
    // may tell something too. The castaway was first, so its message is the first.
    ASSERT_GE(told.size(), 1u);
    EXPECT_TRUE(told[0].ends_with("u8 37, u8 " + std::to_string(home) + ", u8 0, s32 0")) << told[0];
    m_world.run([](Server::ServerData&, Database::World& w) { EXPECT_TRUE(w.flotsam().empty()); });
}

TEST_F(WorldWeatherFindsTest, AConvoyWithoutOwnerOnlyRemovesTheFind)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Convoy& convoy = convoyAtSea(w);
        // This convoy is made on its own and belongs to no trader, so there is nobody to receive
        // goods or a castaway. The find has to leave the sea all the same.
        auto loose = Core::makeRef<Database::Convoy>();
        const std::uint32_t total = convoy.cargo()->total();
        Server::DbAccess::collectFlotsam(*loose, server, *dropFind(server, 0));
        Server::DbAccess::collectFlotsam(*loose, server, *dropFind(server, 2));
        // The goods must not end up in the player's convoy instead.
        EXPECT_EQ(convoy.cargo()->total(), total);
    });
    EXPECT_TRUE(m_world.clientAgrees());
    m_world.run([](Server::ServerData&, Database::World& w) { EXPECT_TRUE(w.flotsam().empty()); });
}

TEST_F(WorldWeatherFindsTest, TheClientsFollowTheWeatherStepsWithTheirStormsAndFlotsam)
{
    // Autumn in the bundled rules' first zone, and a storm timer due at every run.
    auto weather = Core::makeRef<Database::EventWorldWeather>();
    // Day 300 of the fourth year. A run puts the next one at most 531 steps ahead, so the
    // twentieth begins no more than 19 * 531 = 10089 steps later, about 39 days, and the check for
    // autumn below relies on the season lasting that long.
    weather->setDueTime(300 * kDay + 3 * kYear);
    // One storm is sent by hand, so that the clients have a storm to follow whatever the chances
    // bring.
    m_world.run([](Server::ServerData& server, Database::World&) { Server::DbAccess::spawnStorm(server); });
    for (int run = 0; run < 20; ++run) {
        m_world.run([&weather](Server::ServerData& server, Database::World& w) {
            Server::runStoredEvent<Database::World, Database::EventWorldWeather>(server, w, *weather);
            // Sets the timer to the step of the next run, so that every run decides on storms and
            // flotsam, even one that a town's weather brought forward.
            weather->value = weather->dueTime();
            for (const auto& town : w.towns()) {
                EXPECT_EQ(town->status.byteA, 2);
            }
        });
        // Compared after each run and not just at the end, so that the first step at which the
        // client departs from the server is the one reported.
        ASSERT_TRUE(m_world.clientAgrees()) << "after run " << run;
    }
    m_world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_GE(w.storms().size(), 1u);
        EXPECT_FALSE(w.flotsam().empty());
    });
}

} // namespace
