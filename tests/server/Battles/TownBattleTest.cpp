// Sieges: timed paths, the march, the siege's patience, the ram at the gate, the capture and its
// plunder, the sovereign's ratio, the retreat when the ram is lost, and the client following a
// siege from the march to the plunder.
#include "server/ServerFixture.h"
#include "server/TownBattleWorld.h"

#include "core/MT19937.h"
#include "core/Report.h"
#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/Chronicle.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Database::TownBattle;
using Database::TownBattleWalker;
using Database::TownSoldier;
using Database::Vector2;
using Server::DbTownBattle;
using TownBattleWorld::SiegeTown;

// Step 25600. The patience cases further down count 1792 steps as a week, so a day is 256 steps
// and this is the start of day 100. Steps in the siege tests are written relative to it.
constexpr std::uint32_t kNow = 100 * 256;
// The second of the two towns that start() lays out. Index 1 rather than 0 also makes a delay
// derived from the town's index visible in the waiting test.
constexpr std::uint8_t kTownIndex = 1;
constexpr std::uint8_t kRegion = 2;

// A plain copy of a path point that compares exactly, floats included. Expected coordinates must
// therefore be values the path code reproduces bit for bit, such as 4.5f.
struct Timed {
    float x;
    float y;
    std::uint32_t step;
    bool operator==(const Timed&) const = default;
};

// Where the walker stands and the points ahead of it, in walking order.
std::vector<Timed> walkOf(const TownBattleWalker& walker)
{
    // The pending points are stored with the farthest first, so they are read from the back to get
    // walking order. For the same reason pendingPoints().back() is the next point the walker
    // reaches.
    std::vector<Timed> walk{{walker.position().x, walker.position().y, walker.step()}};
    for (auto it = walker.pendingPoints().rbegin(); it != walker.pendingPoints().rend(); ++it) {
        walk.push_back({it->position.x, it->position.y, it->step});
    }
    return walk;
}

// Spells a walk out for failure messages, since gtest can print a Timed only as raw bytes.
std::string show(const std::vector<Timed>& walk)
{
    std::string text;
    for (const Timed& p : walk) {
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + " @" + std::to_string(p.step) + ") ";
    }
    return text;
}

// Gives the walker a path of a single point: it is at `where` from `step` on and has nothing left
// to walk. Tests use this to overrule whatever path the battle gave it before.
void standAt(TownBattleWalker& walker, Vector2 where, std::uint32_t step)
{
    const TownBattleWalker::PathPoint here{where, step};
    walker.setPath({&here, 1});
}

// ---------------------------------------------------------------------------------------------
// Pure computations

TEST(TownBattlePaths, APolylineIsTimedSegmentBySegmentFromTheStartStep)
{
    enum class Walk { Forward, Backward, FromSecond };
    struct Case {
        const char* what;
        std::vector<Vector2> polyline;
        float speed;
        DbTownBattle::Rounding rounding;
        Walk walk;
        std::vector<Timed> expected;
    };
    using R = DbTownBattle::Rounding;
    // Legs of 3 and 4.5 units. At speed 1 the second leg takes 4.5 steps, cut down to 4 (100, 103,
    // 107) or rounded to 5 (108). Walked backwards the long leg comes first, giving 104 and then
    // 107, which shows that each leg is rounded by itself.
    const std::vector<Vector2> corner = {{0.0f, 0.0f}, {3.0f, 0.0f}, {3.0f, 4.5f}};
    // The thinning compares with the last point kept, not the last one seen: 0.5 and 0.99 both lie
    // within 1.0 of the start and go, while (2, 0) stays. The final point gets no exception, so
    // (2, 0.9) is dropped and the walk ends at (2, 0). A gap of exactly 1.0 is kept, and at speed
    // 5 its 0.2 steps are raised to 1.
    const std::vector<Case> cases = {
        {"length over speed, cut down", corner, 1.0f, R::Down, Walk::Forward,
         {{0, 0, 100}, {3, 0, 103}, {3, 4.5f, 107}}},
        {"the ram's rounding to the nearest step", corner, 1.0f, R::Nearest, Walk::Forward,
         {{0, 0, 100}, {3, 0, 103}, {3, 4.5f, 108}}},
        {"walked from its last point", corner, 1.0f, R::Down, Walk::Backward,
         {{3, 4.5f, 100}, {3, 0, 104}, {0, 0, 107}}},
        {"walked from its second point", corner, 1.0f, R::Down, Walk::FromSecond, {{3, 0, 100}, {3, 4.5f, 104}}},
        {"points nearer than 1.0 to the last kept are left out",
         {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.99f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.9f}},
         1.0f,
         R::Down,
         Walk::Forward,
         {{0, 0, 100}, {2, 0, 102}}},
        {"a segment shorter than a step's walk still takes a step", {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}}, 5.0f,
         R::Down, Walk::Forward, {{0, 0, 100}, {1, 0, 101}, {2, 0, 102}}},
        {"the ram's rounding never gives 0 steps", {{0.0f, 0.0f}, {1.0f, 0.0f}}, 5.0f, R::Nearest, Walk::Forward,
         {{0, 0, 100}, {1, 0, 101}}},
    };
    for (const Case& c : cases) {
        // A fresh walker for each case, so no path is left over from the one before.
        TownSoldier walker;
        switch (c.walk) {
        case Walk::Forward:
            DbTownBattle::timePath(walker, c.polyline, c.speed, 100, c.rounding);
            break;
        case Walk::Backward:
            DbTownBattle::timePathBackward(walker, c.polyline, c.speed, 100, c.rounding);
            break;
        case Walk::FromSecond:
            DbTownBattle::timePathFrom(walker, c.polyline, 1, c.speed, 100, c.rounding);
            break;
        }
        EXPECT_EQ(walkOf(walker), c.expected) << c.what << ": " << show(walkOf(walker));
    }
}

TEST(TownBattlePaths, TheNearestPointMustBeStrictlyNearerThanTheBestSoFar)
{
    // Points 1 and 2 coincide so that a tie can be tested. Distances are squared: from (9, 1) to
    // (10, 0) it is 1 + 1 = 2, and from (25, 0) to (20, 0) it is 25.
    const std::vector<Vector2> line = {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 0.0f}};
    struct Case {
        const char* what;
        Vector2 point;
        float best;
        int index;
        float bestAfter;
    };
    const std::vector<Case> cases = {
        {"the first of two equal points", {9.0f, 1.0f}, std::numeric_limits<float>::max(), 1, 2.0f},
        {"a best already as near keeps", {9.0f, 1.0f}, 2.0f, -1, 2.0f},
        {"a nearer best keeps", {19.0f, 0.0f}, 0.5f, -1, 0.5f},
        {"the last point", {25.0f, 0.0f}, 100.0f, 3, 25.0f},
    };
    for (const Case& c : cases) {
        // The best distance goes in and out: the search lowers it when it finds something nearer
        // and leaves it alone when it answers -1. A caller can therefore carry one value through
        // several polylines and keep the nearest point of them all.
        float best = c.best;
        EXPECT_EQ(DbTownBattle::nearestPointIndex(line, c.point, best), c.index) << c.what;
        EXPECT_FLOAT_EQ(best, c.bestAfter) << c.what;
    }
}

TEST(TownBattleCombat, SoldiersStandRoundATowerSideBySideAndInRowsBeforeOtherBuildings)
{
    TestSupport::TestWorld plan;
    plan.town();
    Database::Town& town = plan.townAt(0);
    const Database::Building& tower = TestSupport::TestWorld::addBuilding(town, nullptr, 42, {0.0f, 0.0f, 0.0f});
    const Database::Building& wallTower = TestSupport::TestWorld::addBuilding(town, nullptr, 43, {0.0f, 0.0f, 0.0f});
    const Database::Building& farm = TestSupport::TestWorld::addBuilding(town, nullptr, 2, {0.0f, 0.0f, 0.0f});
    // The farm's expected place is derived from its own first side, a unit vector along it and the
    // side's normal, so the case holds whatever the farm's plot measures.
    const Vector2 c0 = farm.plot.corner(0).point;
    const Vector2 c1 = farm.plot.corner(1).point;
    const float length = std::sqrt(dot(c1 - c0, c1 - c0));
    const Vector2 along = (c1 - c0) * (1.0f / length);
    const Vector2 out = farm.plot.corner(0).normal;

    // The rows fit six soldiers each, 2 apart and starting 1 from the corner, with the first row
    // 1.1 out and the next 1.4 behind it. Soldier 8 before the farm is thus column 2 of row 1: 1 +
    // 2 x 2 = 5 along and 1.1 + 1.4 = 2.5 out. They face the building, against the side's normal.
    struct Case {
        const char* what;
        const Database::Building* building;
        // Counted from 0. Round a tower the places go from side to side, so 0 and 4 share side 0,
        // at 2.5 and 5.5 along. A ring holds 24: place 25 is column 1 of ring 1, on the same side
        // as place 1 but 2 units farther out (11.1 instead of 9.1). Round a tower the soldiers
        // face along the side, not towards it.
        std::uint32_t k;
        Vector2 point;
        Vector2 facing;
        std::uint8_t column;
        std::uint8_t rank;
    };
    // The 8 x 8 tower's corners run (0, 0), (8, 0), (8, 8), (0, 8); its sides' normals point out.
    const std::vector<Case> cases = {
        {"first place: side 0, 2.5 along, 1.1 out", &tower, 0, {2.5f, -1.1f}, {-1.0f, 0.0f}, 0, 0},
        {"second place: side 1", &tower, 1, {9.1f, 2.5f}, {0.0f, -1.0f}, 1, 0},
        {"fifth place: side 0 again, 5.5 along", &tower, 4, {5.5f, -1.1f}, {-1.0f, 0.0f}, 4, 0},
        {"the 24th place starts the second ring", &tower, 25, {11.1f, 2.5f}, {0.0f, -1.0f}, 1, 1},
        {"a wall tower's row behind it", &wallTower, 0, {7.0f, 9.1f}, {0.0f, -1.0f}, 0, 0},
        {"a wall tower's second row", &wallTower, 7, {5.0f, 10.5f}, {0.0f, -1.0f}, 1, 1},
        {"before a farm's front", &farm, 8, c0 + along * 5.0f + out * 2.5f, -out, 2, 1},
    };
    for (const Case& c : cases) {
        const DbTownBattle::Place place = DbTownBattle::placeAroundBuilding(c.k, *c.building);
        EXPECT_NEAR(place.point.x, c.point.x, 1e-4f) << c.what;
        EXPECT_NEAR(place.point.y, c.point.y, 1e-4f) << c.what;
        EXPECT_NEAR(place.facing.x, c.facing.x, 1e-5f) << c.what;
        EXPECT_NEAR(place.facing.y, c.facing.y, 1e-5f) << c.what;
        EXPECT_EQ(place.column, c.column) << c.what;
        EXPECT_EQ(place.rank, c.rank) << c.what;
    }
    plan.build();
}

// ---------------------------------------------------------------------------------------------
// A besieged town on the server

class TownBattleRules : public ServerTest::ServerFixture {
protected:
    // The members are built before this body runs, so the fresh library already exists when the
    // types are registered in it.
    TownBattleRules() { Database::registerDatabaseTypes(m_singletons.library()); }
    // One test swaps the report sink for its own, so the former one is put back here. Queued
    // events and actions may still refer to objects of the world, such as the besieged town, which
    // is why the queues are emptied before the world is dropped.
    ~TownBattleRules() override
    {
        Core::replaceReportSink(m_previousSink);
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // Town 1 of region 2 laid out for a siege; its sovereign holds `ready` soldiers for it.
    Database::World& start(float ready = 6.0f, float required = 4.0f)
    {
        m_plan.time(kNow);
        m_plan.town({.region = 1, .market = true}).town({.region = kRegion, .market = true});
        // Keeps pointers to the laid buildings. They still point into the running world after
        // createWorld, because the creator set below hands over this very plan; later tests
        // compare slot targets with them.
        m_laid = TownBattleWorld::laySiegeTown(m_plan.townAt(kTownIndex));
        TownBattleWorld::addSovereign(m_plan.world(), m_plan.townAt(kTownIndex), ready, required);
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Events queued while the world was created go, so that a test starts with what its own
        // siege queues.
        m_server.eventQueue().clear();
        return world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town() { return *world().towns().at(kTownIndex); }
    Database::Sovereign& sovereign() { return *world().sovereigns().at(0); }
    // Needs a running siege: the battle pointer is followed unchecked, so call besiege() first and
    // do not call this once the battle has been removed.
    TownBattle& battle() { return *town().townBattle; }

    void send(Shared::Sv2ClAction* action)
    {
        // The action was made with new and is handed over here; the tests do not delete it.
        Server::queueAction(m_server, action);
        flush();
        flush();
        m_server.messages().dispatchAll();
    }

    // The sovereign's siege begins (gathering strength): the soldiers march from the gate of the
    // wall's ring.
    TownBattle& besiege()
    {
        auto* siege = new Server::ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(m_server);
        siege->set(&town(), TownBattleWorld::kWallRing, true, *m_rules);
        send(siege);
        // An EXPECT because gtest's ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(town().townBattle);
        return battle();
    }

    // Steps the battle from `due` until its phase is `phase`; the step it is due next.
    std::uint32_t runUntilPhase(std::uint32_t due, std::uint32_t phase, int most = 2000)
    {
        // A due step of 0 means the battle is over and ends the loop. The limit turns a battle
        // that never reaches the phase into a failed test instead of an endless one.
        for (int i = 0; i < most && due != 0 && battle().state() != phase; ++i) {
            const std::uint32_t next = DbTownBattle::step(town(), m_server, due);
            // Each step must answer either 0 or a step later than its own. An answer equal to
            // `due` would make the town's event run again in the same step without end.
            EXPECT_TRUE(next == 0 || next > due) << "phase " << battle().state() << " at " << due;
            due = next;
        }
        EXPECT_EQ(battle().state(), phase);
        return due;
    }

    // The siege at the outer wall: the army has marched.
    std::uint32_t atSiege()
    {
        besiege();
        // The siege's event is first due one step after the action, as the event test asserts, so
        // stepping starts at kNow + 1. The value returned is the due step of the siege's first
        // look at its strength.
        return runUntilPhase(kNow + 1, DbTownBattle::kSiege);
    }

    // Counts the chronicle's lines of one kind. The tests below use 13 for a siege given up, 14
    // for one beaten off and 15 for a town taken.
    std::size_t chronicleLines(std::uint8_t kind)
    {
        std::size_t n = 0;
        for (const auto& line : world().chronicle().entries) {
            n += line.kind == kind ? 1 : 0;
        }
        return n;
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
    SiegeTown m_laid;
    // Fetched when the fixture is built, before a test can install its own sink, so that the
    // destructor has the right one to put back.
    Core::ReportSink m_previousSink = Core::reportSink();
};

// ---- Through the town's event ----

TEST_F(TownBattleRules, TheTownsEventSetsTheSiegeUpAndMarchesTheArmyToTheOuterWall)
{
    // Changed before the battle exists, so the fortified tower's hit points further down must come
    // from units[3] of the rules as they stand when the siege is set up.
    m_rules->townBattle.units[3].hitpoints = 80;
    start();
    besiege();
    std::vector<std::uint32_t> due;
    m_server.eventQueue().forEach([&](const Server::Event& event) {
        // The queue may hold events of other kinds, so the siege's event is picked out by its
        // type. The comparison below then demands exactly one, due a step after the action.
        if (dynamic_cast<const Server::LogicEvent<Database::Town, Server::kTownBattle>*>(&event) != nullptr) {
            due.push_back(event.dueStep());
        }
    });
    ASSERT_EQ(due, std::vector<std::uint32_t>{kNow + 1});

    // The set-up: towers at their weapons' hit points, the ram on the outer road, the column beside it.
    const std::uint32_t marchDue =
        Server::runLogicEvent<Database::Town, Server::kTownBattle>(m_server, town(), kNow + 1);
    // The set-up takes a step of its own: it places the army, switches to the march and asks to be
    // called again in the next step.
    EXPECT_EQ(marchDue, kNow + 2);
    EXPECT_EQ(battle().state(), DbTownBattle::kMarch);
    ASSERT_EQ(battle().towers().size(), 2u);
    EXPECT_FLOAT_EQ(battle().towers()[0].realA, m_rules->townBattle.units[0].hitpoints) << "a sentry tower of level 0";
    EXPECT_FLOAT_EQ(battle().towers()[1].realA, m_rules->townBattle.units[3].hitpoints) << "a fortified tower";
    const std::vector<Timed> march = walkOf(battle().ram());
    ASSERT_GE(march.size(), 2u);
    EXPECT_EQ((Vector2{march.front().x, march.front().y}), TownBattleWorld::kRoadEnd)
        << "no point of the road lies beyond the map: the march starts at its end";
    EXPECT_EQ((Vector2{march.back().x, march.back().y}), TownBattleWorld::kOuterPoint);
    // Each piece takes 70 / 0.15 = 466.67 steps and is rounded to 467 by itself, 934 together.
    // Rounding the whole road once, 140 / 0.15 = 933.33, would give 933. The march is timed from
    // the set-up step kNow + 1, not from the step it is next due.
    EXPECT_EQ(march.back().step, kNow + 1 + 2 * 467) << "two pieces of 70 units at 0.15 a step, rounded";
    ASSERT_EQ(battle().soldiers().size(), 6u);
    const Shared::TownBattleData::Offset slot0 = m_rules->townBattle.formationOffset(0);
    const Vector2 soldier = battle().soldiers()[0].position();
    // The ram heads south (0, -1): the formation's x lies to the west of it.
    EXPECT_NEAR(soldier.x, TownBattleWorld::kRoadEnd.x - slot0.x, 1e-4f);
    // The formation's y counts ahead of the ram. The ram heads south, so a soldier with a positive
    // y stands at a smaller map y than the ram.
    EXPECT_NEAR(soldier.y, TownBattleWorld::kRoadEnd.y - slot0.y, 1e-4f);

    // While marching the event is due when the ram arrives; then the siege begins.
    const std::uint32_t arrival =
        Server::runLogicEvent<Database::Town, Server::kTownBattle>(m_server, town(), marchDue);
    EXPECT_EQ(arrival, march.back().step);
    const std::uint32_t look = Server::runLogicEvent<Database::Town, Server::kTownBattle>(m_server, town(), arrival);
    // The first look comes a full day after the siege began; the looks that follow while it keeps
    // gathering are half a day apart, as the patience cases show.
    EXPECT_EQ(look, arrival + 256);
    EXPECT_EQ(battle().state(), DbTownBattle::kSiege);
    EXPECT_EQ(battle().valueB(), arrival) << "the siege's start";
    for (const TownSoldier& s : battle().soldiers()) {
        EXPECT_EQ(s.furtherByte, DbTownBattle::kWaiting);
        EXPECT_TRUE(s.pendingPoints().empty());
    }
}

TEST_F(TownBattleRules, TheArmysArrivalIsReportedOnTheSiegeChannel)
{
    start();
    besiege();
    // The sink is a lambda without captures, and a static local is something it can reach without
    // one. Being static, the list outlives the test body, so it is cleared before use.
    static std::vector<std::pair<std::uint32_t, std::string>> reports;
    reports.clear();
    // Installed after besiege(), so that reports made while the siege was being created do not
    // count towards the single one expected. The text comes with its length, and the string is
    // built from that rather than from a terminating zero.
    Core::replaceReportSink([](std::uint32_t code, int, const char* text, int length) {
        reports.emplace_back(code, std::string(text, static_cast<std::size_t>(length)));
    });
    runUntilPhase(kNow + 1, DbTownBattle::kSiege);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, DbTownBattle::kReportChannel);
    EXPECT_NE(reports[0].second.find("Report from 'Server::DbTownBattle::townBattleParade' : "
                                     "Database::TownBattle::TB_SIEGE"),
              std::string::npos)
        << reports[0].second;
}

// ---- The siege's patience ----

TEST_F(TownBattleRules, TheSiegeStormsWithEnoughStrengthTakesNinetyPercentAfterAWeekAndGivesUpAfterTwo)
{
    // Four soldiers are ready, so G starts from 4 in each case below and the entry's target is
    // added to it.
    start(4.0f, 100.0f);
    const std::uint32_t first = atSiege();
    const std::uint32_t begun = battle().valueB();
    ASSERT_EQ(first, begun + 256);
    // Value and target are kept per town in the sovereign's entries, so the one belonging to this
    // town has to be looked up first.
    const std::uint8_t entry = sovereign().findEntry(town().index);
    // G is the entry's target plus the 4 soldiers; R the entry's value.
    struct Case {
        // Worked with R = 5: a target of 1 gives G = 5, and equality is enough to storm. After a
        // week more than 4.5 is enough, so 4.8 storms and 4.4 waits. Both time limits are
        // exclusive: at 1792 and 3584 steps (7 and 14 times 256) nothing changes yet, one step
        // later it does.
        const char* what;
        std::uint32_t waited;
        float target;
        float value;
        std::uint32_t phase; // after the look
        std::int64_t next;   // steps after the look; -1: the ram's return
    };
    const std::vector<Case> cases = {
        {"not yet strong enough", 100, 0.0f, 5.0f, DbTownBattle::kSiege, 128},
        {"strong enough", 100, 1.0f, 5.0f, DbTownBattle::kAssault, 1},
        {"90 % is not enough within the first week", 1792, 0.5f, 5.0f, DbTownBattle::kSiege, 128},
        {"more than 90 % after a week", 1793, 0.8f, 5.0f, DbTownBattle::kAssault, 1},
        {"less than 90 % after a week", 1793, 0.4f, 5.0f, DbTownBattle::kSiege, 128},
        {"nothing gathered within two weeks", 3584, 0.0f, 100.0f, DbTownBattle::kSiege, 128},
        {"nothing gathered after two weeks", 3585, 0.0f, 100.0f, DbTownBattle::kWithdrawal, -1},
    };
    for (const Case& c : cases) {
        // An earlier case may have left the battle in the assault, so phase and mode are put back
        // for each look. Setting the phase by hand does not go through the battle's own change of
        // phase, so the town's flag is refreshed by hand as well.
        battle().setState(DbTownBattle::kSiege);
        battle().setMode(DbTownBattle::kGather);
        town().refreshBattleFlag();
        sovereign().setEntryValue(entry, town().index, c.value);
        sovereign().setEntryTarget(entry, c.target);
        const std::uint32_t t = begun + c.waited;
        // Calls the siege's look directly instead of step(), so that the case depends on the
        // strength and the waiting time and not on the rest of a battle step.
        const std::uint32_t next = DbTownBattle::siege(m_server, battle(), t);
        EXPECT_EQ(battle().state(), c.phase) << c.what;
        if (c.next >= 0) {
            EXPECT_EQ(next, t + c.next) << c.what;
        } else {
            ASSERT_FALSE(battle().ram().pendingPoints().empty()) << c.what;
            // The withdrawal is due at the ram's next point and not at the end of its way: the
            // pending points are stored farthest first, so back() is the nearest one.
            EXPECT_EQ(next, battle().ram().pendingPoints().back().step) << c.what << ": the return's second point";
            EXPECT_EQ((Vector2{walkOf(battle().ram()).back().x, walkOf(battle().ram()).back().y}),
                      TownBattleWorld::kRoadEnd)
                << c.what << ": back out along the road";
            for (const TownSoldier& soldier : battle().soldiers()) {
                EXPECT_EQ(soldier.furtherByte, DbTownBattle::kMarching) << c.what;
                // The soldiers keep to the ram's column, so each of them gets a path with as many
                // points as the ram's.
                EXPECT_EQ(soldier.pendingPoints().size(), battle().ram().pendingPoints().size()) << c.what;
            }
            // The flag goes as soon as the army turns back, although the battle itself still
            // exists until the withdrawal is over.
            EXPECT_EQ(town().status.flagWord & Database::Town::kStatusBattle, 0u) << c.what << ": no longer besieged";
        }
    }
    // Just the last case gives up; a look that waits or storms must not write this line.
    EXPECT_EQ(chronicleLines(13), 1u) << "one siege given up";
}

TEST_F(TownBattleRules, AWaitingSiegeWaitsOnlyForTheCampaignOrTheEldersTask)
{
    start();
    atSiege();
    struct Case {
        const char* what;
        std::uint8_t stage;
        std::uint32_t task; // 0: none
        std::uint32_t wait;
        std::uint32_t state;
    };
    const std::vector<Case> cases = {
        {"the campaign's stage 2 holds it", 2, 0, 256, DbTownBattle::kWait},
        {"the elder's task 21 holds it", 0, 21, 256, DbTownBattle::kWait},
        {"another task does not", 0, 20, 3584, DbTownBattle::kGiveUp},
        {"nothing holds it", 0, 0, 3584, DbTownBattle::kGiveUp},
    };
    const std::uint32_t t = kNow + 5000;
    // The town's index is added to each of these waits, which spreads the looks of several towns
    // over different steps. For town 1 at t = 30600, a held siege looks again at 30600 + 1 + 256 =
    // 30857, and one that nothing holds at 30600 + 1 + 3584 = 34185.
    const std::uint32_t delay = battle().townIndex();
    for (const Case& c : cases) {
        // A case without a reason to wait leaves the mode at kGiveUp, so the mode is set anew each
        // time.
        battle().setMode(DbTownBattle::kWait);
        world().setCampaignStage(c.stage);
        // The previous case's task would otherwise hold the siege in this one too.
        world().worldEvents().clear();
        if (c.task != 0) {
            auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
            task->taskKind = c.task;
            world().worldEvents().emplace_back(task.get());
        }
        EXPECT_EQ(DbTownBattle::siege(m_server, battle(), t), t + delay + c.wait) << c.what;
        EXPECT_EQ(battle().mode(), c.state) << c.what;
    }
    world().worldEvents().clear();
}

// ---- The ram at the gate ----

TEST_F(TownBattleRules, ARamBreaksTheGateWithTheHitThatMatchesItsHitPointsElseWearsItDown)
{
    start();
    atSiege();
    // In storm mode the next look goes over to the assault without weighing the army's strength,
    // which spares the test the gathering.
    battle().setMode(DbTownBattle::kStorm);
    ASSERT_NE(DbTownBattle::siege(m_server, battle(), kNow + 4000), 0u);
    ASSERT_EQ(battle().state(), DbTownBattle::kAssault);
    struct Case {
        const char* what;
        // The gate loses the damage with each hit: 5 - 4 leaves 1. A hit that equals or exceeds
        // what is left gives exactly 0, not a value below it, and opens the town in the same step.
        std::uint32_t gate;
        float damage;
        std::uint8_t attackSteps;
        std::uint32_t gateAfter;
        std::uint32_t phase;
        std::uint32_t ramNext; // steps after t
    };
    const std::vector<Case> cases = {
        {"damage below the gate's hit points", 5, 4.0f, 10, 1, DbTownBattle::kAssault, 10},
        {"a frequency above the steps per second: one step per attack", 20, 1.0f, 0, 19, DbTownBattle::kAssault, 1},
        {"damage above them", 3, 4.0f, 10, 0, DbTownBattle::kInTown, 0},
        {"damage equal to them", 4, 4.0f, 10, 0, DbTownBattle::kInTown, 0},
    };
    std::uint32_t t = kNow + 5000;
    for (const Case& c : cases) {
        // The ram stands at the gate, due to hit; the soldiers stand out of the towers' reach and
        // the towers hold their fire.
        t += 1000;
        battle().setState(DbTownBattle::kAssault);
        standAt(battle().ram(), {0.0f, 110.0f}, t);
        // This field is the step of the ram's next hit. Set to t, the hit falls into the very step
        // under test; afterwards it holds t plus the steps per attack, or t + 1 when those are 0.
        battle().ram().ramValue2 = t;
        for (TownSoldier& soldier : battle().soldiers()) {
            standAt(soldier, {200.0f, 300.0f}, t);
        }
        for (auto& tower : battle().towers()) {
            // The tower's next shot is put off to the largest signed 32-bit step, which no test
            // reaches, so no shot disturbs the result.
            tower.order = 0x7FFFFFFF;
        }
        auto& ram = m_rules->townBattle.troops[Shared::TownBattleData::kRams];
        ram.damage = c.damage;
        ram.attackSteps = c.attackSteps;
        battle().setValueA(c.gate);

        const std::uint32_t next = DbTownBattle::step(town(), m_server, t);
        EXPECT_GT(next, t) << c.what << ": the next due step lies after this one";
        EXPECT_EQ(battle().valueA(), c.gateAfter) << c.what;
        EXPECT_EQ(battle().state(), c.phase) << c.what;
        if (c.phase == DbTownBattle::kAssault) {
            EXPECT_EQ(battle().ram().ramValue2, t + c.ramNext) << c.what;
            // At most, not equal: soldiers or target slots may ask for an earlier step than the
            // ram's next hit.
            EXPECT_LE(next, t + c.ramNext) << c.what;
            continue;
        }
        EXPECT_FALSE(battle().ram().pendingPoints().empty()) << c.what << ": the ram drives through the gate";
        // The fall of the gate sends everybody in at once: in the step of the last hit the
        // soldiers already have their ways through the town, as the ram has.
        for (const TownSoldier& soldier : battle().soldiers()) {
            EXPECT_EQ(soldier.furtherByte, DbTownBattle::kMovingInTown) << c.what;
            EXPECT_FALSE(soldier.pendingPoints().empty()) << c.what;
        }
    }
}

TEST_F(TownBattleRules, TheRamArrivingAtTheGateFillsASlotWithTheFarmInReachAndIsDueAgainNextStep)
{
    start();
    atSiege();
    battle().setMode(DbTownBattle::kStorm);
    ASSERT_NE(DbTownBattle::siege(m_server, battle(), kNow + 4000), 0u);
    const std::uint32_t t = kNow + 5000;
    // The ram's last piece of road ends exactly at t, so this one step sees it arrive and has to
    // look for targets straight away.
    const std::array<TownBattleWalker::PathPoint, 2> last = {{{{0.0f, 120.0f}, t - 10}, {{0.0f, 110.0f}, t}}};
    battle().ram().setPath(last);
    for (TownSoldier& soldier : battle().soldiers()) {
        standAt(soldier, {200.0f, 300.0f}, t);
    }
    for (auto& tower : battle().towers()) {
        tower.order = 0x7FFFFFFF;
    }
    // The newly filled slot has time 0 and wants attention immediately, yet a step must not name
    // itself as the next one due. The answer is therefore t + 1.
    EXPECT_EQ(DbTownBattle::step(town(), m_server, t), t + 1) << "the phase answered its own step";
    const Database::TownBattleEntry& slot = battle().ram().entries[0];
    EXPECT_EQ(slot.record.get(), m_laid.farm) << "the only production building within reach";
    EXPECT_FLOAT_EQ(slot.value, 100.0f);
    EXPECT_EQ(slot.time, 0u);
    // The index links a slot to a tower of the battle; a farm is no tower, hence -1.
    EXPECT_EQ(slot.index, -1);
    for (std::size_t j = 1; j < 4; ++j) {
        EXPECT_FALSE(battle().ram().entries[j].record) << "slot " << j;
    }
}

// ---- The capture ----

TEST_F(TownBattleRules, TheFirstSoldierAtItsGoalTakesTheTownOnceAndThePlunderLeavesGoodsZeroAndOne)
{
    start();
    atSiege();
    Database::TradeContainer& market = *town().market();
    for (std::uint32_t good = 0; good < 20; ++good) {
        market.setGoods(good, 0, 5.0f);
        market.setValueC(good, 0);
    }
    market.setValueC(3, 30);
    // Consumption adds up to 30 + 20 = 50 a day, so 100 units may be taken. Good 5 goes first with
    // 60, then good 2 with 30, and the last 10 come out of good 7's 20, leaving 10. Goods 0 and 1
    // hold far more but are passed over.
    market.setValueC(9, 20); // allowance 2 x 50 = 100
    market.setGoods(0, 500, 5.0f);
    market.setGoods(1, 400, 5.0f);
    market.setGoods(2, 30, 5.0f);
    market.setGoods(5, 60, 5.0f);
    market.setGoods(7, 20, 5.0f);
    town().addUpgradeValue(5000);

    // Two soldiers at their goals in the same step.
    const std::uint32_t t = kNow + 9000;
    battle().setState(DbTownBattle::kInTown);
    standAt(battle().soldiers()[1], {5.0f, 5.0f}, t);
    standAt(battle().soldiers()[2], {6.0f, 5.0f}, t);
    for (std::size_t i = 0; i < battle().soldiers().size(); ++i) {
        // While the army is in the town this field holds a step: -1 is the starting value here,
        // and the capture writes the step of leaving into it. Soldiers other than 1 and 2 are
        // dead, so just these two can arrive, both at t.
        battle().soldiers()[i].target = -1;
        if (i != 1 && i != 2) {
            battle().soldiers()[i].hitPoints = 0.0f;
        }
    }
    const float ratioBefore = sovereign().ratio();
    const std::uint32_t next = DbTownBattle::step(town(), m_server, t);

    EXPECT_EQ(battle().state(), DbTownBattle::kWithdrawal);
    EXPECT_EQ(battle().soldiers()[1].target, static_cast<std::int32_t>(t + 10)) << "the first leaves after 10 steps";
    // Soldiers are handled in index order, so soldier 1 makes the capture. Soldier 2 stands at its
    // goal in the same step but must not repeat it; a second pass would add a second chronicle
    // line.
    EXPECT_EQ(battle().soldiers()[2].target, 0) << "the others' steps are cleared";
    EXPECT_EQ(next, t + 10);
    flush();
    EXPECT_EQ(chronicleLines(15), 1u) << "the town is taken once";
    // A capture adds 1.0, which from any ratio of 0 or more ends at the cap of 0.8.
    EXPECT_FLOAT_EQ(sovereign().ratio(), std::min(ratioBefore + 1.0f, 0.8f));
    EXPECT_EQ(town().upgrades.value, 0u) << "the treasury is emptied";
    // The largest stock of goods 2 to 19 first, while the allowance covers it.
    const std::vector<std::uint32_t> expected = {500, 400, 0, 0, 0, 0, 0, 10};
    for (std::uint32_t good = 0; good < expected.size(); ++good) {
        EXPECT_EQ(market.amount(good), expected[good]) << "good " << good;
    }
    EXPECT_FLOAT_EQ(market.price(5), 0.0f) << "an emptied good loses its price";
    EXPECT_FLOAT_EQ(market.price(7), 5.0f) << "a good only reduced keeps it";
    EXPECT_FALSE(town().status.flagWord & Database::Town::kStatusBattle) << "the town is no longer under siege";
}

TEST_F(TownBattleRules, ThePlunderTakesTheLargestStocksUpToTwiceTheDailyConsumption)
{
    start();
    Database::TradeContainer& market = *town().market();
    struct Case {
        // In the tie the allowance is 2 x 30 = 60: good 3 loses all 50 and good 4 the remaining
        // 10, leaving 40. In the third case the consumption of good 0 counts towards the allowance
        // (200) although its stock is spared, so just the 5 of good 2 go.
        const char* what;
        std::vector<std::uint32_t> stocks; // goods 0 up
        std::vector<std::uint16_t> consumption;
        std::vector<std::uint32_t> left;
    };
    const std::vector<Case> cases = {
        {"an earlier good wins a tie", {0, 0, 0, 50, 50}, {0, 30}, {0, 0, 0, 0, 40}},
        {"nothing consumed, nothing taken", {9, 9, 70, 80}, {}, {9, 9, 70, 80}},
        {"goods 0 and 1 are never taken", {300, 300, 5}, {100}, {300, 300, 0}},
        {"everything there is, and no more", {0, 0, 4, 3}, {1000}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint64_t before = 0;
        std::uint64_t allowance = 0;
        // All 20 goods are written in each case, so no stock or consumption remains from the case
        // before.
        for (std::uint32_t good = 0; good < 20; ++good) {
            const std::uint32_t stock = good < c.stocks.size() ? c.stocks[good] : 0;
            market.setGoods(good, stock, 1.0f);
            market.setValueC(good, good < c.consumption.size() ? c.consumption[good] : 0);
            before += stock;
            allowance += 2u * market.valueC(good);
        }
        DbTownBattle::plunderTown(town());
        std::uint64_t after = 0;
        for (std::uint32_t good = 0; good < 20; ++good) {
            const std::uint32_t left = good < c.left.size() ? c.left[good] : 0;
            EXPECT_EQ(market.amount(good), left) << c.what << ", good " << good;
            after += market.amount(good);
        }
        // Holds the plunder to its limit independently of the listed stocks. The subtraction is
        // unsigned, so a plunder that added goods would wrap to a huge number and fail here as
        // well.
        EXPECT_LE(before - after, allowance) << c.what;
    }
}

TEST_F(TownBattleRules, TheSovereignsRatioStaysWithinZeroAndFourFifthsAndTheMissionsHearOfIt)
{
    start();
    struct Heard {
        void on(const Core::Message& message)
        {
            // The cast rests on the message id: the handler is connected to this one id, whose
            // messages carry a sovereign.
            const auto& about = static_cast<const Server::ObjectMessage<Database::Sovereign>&>(message);
            ids.push_back(message.id());
            values.push_back(about.value());
        }
        std::vector<std::uint32_t> ids;
        std::vector<std::int32_t> values;
    } heard;
    const auto link = m_server.messages().connect(
        Server::serverMessageId(Server::MessageCode::SovereignRatioChanged), &heard, &Heard::on);
    struct Case {
        float ratio;
        float x;
        float after;
    };
    // The sum is held between 0 and 0.8, so 0.7 + 0.3 stops at 0.8 and 0.2 - 0.5 at 0. A ratio
    // already above the cap is brought down by a change upwards: 1.0 + 0.3 also gives 0.8.
    const std::vector<Case> cases = {{0.1f, 0.3f, 0.4f}, {0.7f, 0.3f, 0.8f}, {1.0f, 0.3f, 0.8f}, {0.2f, -0.5f, 0.0f}};
    for (const Case& c : cases) {
        sovereign().setRatio(c.ratio);
        DbTownBattle::changeSovereignRatio(m_server, town(), c.x);
        EXPECT_FLOAT_EQ(sovereign().ratio(), c.after) << c.ratio << " + " << c.x;
    }
    m_server.messages().dispatchAll();
    // The messages wait until dispatchAll and are not merged: four changes give four messages.
    // Each carries the same value 128, whichever way the ratio moved, so the new ratio cannot be
    // read from it.
    EXPECT_EQ(heard.ids, std::vector<std::uint32_t>(cases.size(), 7689u));
    EXPECT_EQ(heard.values, std::vector<std::int32_t>(cases.size(), 128));
}

// ---- Soldiers and towers ----

class TownBattleFight : public TownBattleRules {
protected:
    // The assault at `t`: the ram stands at the gate, the soldiers far out, the towers hold fire.
    void assaultAt(std::uint32_t t)
    {
        start();
        atSiege();
        battle().setMode(DbTownBattle::kStorm);
        // The look that starts the assault is held 1000 steps before t, so t has to lie more than
        // 1000 steps after the siege began. An ASSERT that fails here leaves this helper but not
        // the test that called it.
        ASSERT_NE(DbTownBattle::siege(m_server, battle(), t - 1000), 0u);
        standAt(battle().ram(), {0.0f, 110.0f}, t);
        // Puts the ram's next hit out of reach, so the gate stays up while soldiers or towers are
        // tested.
        battle().ram().ramValue2 = 0x7FFFFFFF;
        for (TownSoldier& soldier : battle().soldiers()) {
            standAt(soldier, {200.0f, 300.0f}, t);
        }
        for (auto& tower : battle().towers()) {
            tower.order = 0x7FFFFFFF;
        }
    }
    // Defenders and towers run in parallel: defender k is the building, and tower k holds its
    // fighting values.
    Vector2 towerCentre(std::size_t k) { return battle().defenders()[k]->plot.getCentre(); }
};

TEST_F(TownBattleFight, AHastenedTowerFiresAtHalfItsIntervalUntilTheCounterIsTwoThenPausesSixIntervals)
{
    const std::uint32_t t = kNow + 6000;
    assaultAt(t);
    battle().setState(DbTownBattle::kSiege); // no attack slots for the towers
    standAt(battle().ram(), towerCentre(0), t);
    // Enough hit points for the ram to survive six shots, so that their sum can be checked at the
    // end.
    battle().ram().ramValue = 100;
    auto& tower = battle().towers()[0];
    tower.order = t;
    tower.orderByte = 5;
    const auto& unit = m_rules->townBattle.units[0];
    // The counter falls by one with each shot down to 0 and stays there. Its value before the shot
    // picks the pause: 5, 4 and 3 give half the interval, 2 the long reload, 1 and 0 the normal
    // interval.
    struct Shot {
        std::uint32_t after; // steps to the next shot
        std::uint8_t counter;
    };
    const std::vector<Shot> expected = {{unit.reloadSteps / 2u, 4u}, {unit.reloadSteps / 2u, 3u},
                                        {unit.reloadSteps / 2u, 2u}, {unit.longReloadSteps, 1u},
                                        {unit.reloadSteps, 0u},      {unit.reloadSteps, 0u}};
    std::uint32_t at = t;
    for (std::size_t shot = 0; shot < expected.size(); ++shot) {
        // Goes in as a late bound and comes back lowered to the tower's next shot, which is how
        // the battle step gathers its next due step from its parts.
        std::uint32_t next = at + 256;
        DbTownBattle::towersFire(m_server.context(), battle(), at, next);
        EXPECT_EQ(tower.order, at + expected[shot].after) << "shot " << shot;
        EXPECT_EQ(tower.orderByte, expected[shot].counter) << "shot " << shot;
        EXPECT_EQ(tower.valueA, at) << "the last shot's step";
        // Targets 0 to size - 1 are soldiers; the number just past them stands for the ram.
        EXPECT_EQ(tower.index, battle().soldiers().size()) << "the ram is the target";
        EXPECT_EQ(next, tower.order);
        at = tower.order;
    }
    EXPECT_EQ(battle().ram().ramValue, 100u - expected.size() * static_cast<std::uint32_t>(unit.damage));
}

TEST_F(TownBattleFight, ATowerWithNobodyInRangeWaitsUntilTheNearestSoldierCouldArrive)
{
    const std::uint32_t t = kNow + 6000;
    struct Case {
        const char* what;
        bool linked;
        float soldier; // distance east of the tower, 0 for none near
        float ram;     // distance north of the tower
        float minimum;
        // The waits fit a range of 20: (50 - 20) / 0.6 = 50 steps. Four times the squared distance
        // is twice the distance, so the ram at 60 counts as 120 and gives (120 - 20) / 0.6 = 166.
        // The square root of 6000 is about 77.5, which gives about 95. Somebody too close gives no
        // wait to work out, so the tower looks again in the next step.
        std::uint32_t wait; // about, at 0.6 a step from the edge of the range
    };
    const std::vector<Case> cases = {
        {"a soldier 50 out", false, 50.0f, 1000.0f, 0.0f, 50},
        {"the ram out of range counts four times its squared distance", false, 0.0f, 60.0f, 0.0f, 166},
        {"a tower under attack looks no farther than sqrt 6000", true, 0.0f, 1000.0f, 0.0f, 95},
        {"a soldier within the least range", false, 2.0f, 1000.0f, 4.0f, 1},
    };
    assaultAt(t);
    battle().setState(DbTownBattle::kSiege);
    auto& unit = m_rules->townBattle.units[0];
    std::uint32_t at = t;
    for (const Case& c : cases) {
        at += 1000;
        // The rules keep the least range and its square as separate values, so both have to be
        // changed together.
        unit.rangeMin = c.minimum;
        unit.rangeMinSq = c.minimum * c.minimum;
        const Vector2 here = towerCentre(0);
        for (TownSoldier& soldier : battle().soldiers()) {
            standAt(soldier, {here.x + 5000.0f, here.y}, at);
        }
        if (c.soldier > 0.0f) {
            standAt(battle().soldiers()[3], {here.x + c.soldier, here.y}, at);
        }
        standAt(battle().ram(), {here.x, here.y + c.ram}, at);
        auto& tower = battle().towers()[0];
        tower.order = at;
        tower.orderByte = 0;
        // Here the link to the slot attacking this tower: a slot's number, or 255 for none. A
        // linked tower caps how far it looks, and with it how long it can sleep.
        tower.byteA = c.linked ? 0 : 255;
        std::uint32_t next = at + 2000;
        DbTownBattle::towersFire(m_server.context(), battle(), at, next);
        EXPECT_NEAR(static_cast<double>(tower.order - at), c.wait, 1.0) << c.what;
        EXPECT_EQ(tower.index, 0xFFFF) << c.what << ": no shot";
    }
}

TEST_F(TownBattleFight, AFallenTowerSendsItsSlotOnWithinEightOrSixteenStepsStaggeredByIndex)
{
    const std::uint32_t t = kNow + 6000;
    assaultAt(t);
    Database::TownBattleEntry& slot = battle().ram().entries[0];
    slot.set(battle().defenders()[0].get(), 0, 1.0f);
    // The slot is not due by itself, so the t + 1 found in it afterwards must come from the fall
    // of the tower.
    slot.time = 0xFFFFFFFF;
    slot.last = 6;
    // A single hit point left, so soldier 0's first hit brings the tower down.
    battle().towers()[0].realA = 1.0f;
    // Soldier 0 hits; the others stand behind it with steps near and far.
    const std::vector<std::int32_t> steps = {static_cast<std::int32_t>(t), static_cast<std::int32_t>(t + 5),
                                             static_cast<std::int32_t>(t + 40), -1,
                                             static_cast<std::int32_t>(t + 17), static_cast<std::int32_t>(t + 16)};
    for (std::size_t i = 0; i < battle().soldiers().size(); ++i) {
        TownSoldier& soldier = battle().soldiers()[i];
        standAt(soldier, towerCentre(0) + Vector2{0.0f, -6.0f - static_cast<float>(i)}, t);
        soldier.state = 0;
        soldier.byteB = i == 0 ? 0 : 1;
        soldier.target = steps[i];
    }
    std::uint32_t next = t + 256;
    EXPECT_EQ(DbTownBattle::soldiersAct(m_server, battle(), t, next), 6u);
    EXPECT_LE(next, t + 1);
    EXPECT_LE(battle().towers()[0].realA, 0.0f);
    EXPECT_EQ(battle().towers()[0].order, 0x7FFFFFFFu) << "out of action";
    EXPECT_EQ(battle().towers()[0].orderByte, 1);
    EXPECT_FALSE(slot.record) << "the slot's target is released";
    EXPECT_EQ(slot.time, t + 1);
    // Soldier i leaves at t + 1 + i if its old step was at most 16 ahead, otherwise at t + 8 + i.
    // The limit shows in the last two: t + 17 becomes t + 8 + 4, while t + 16 becomes t + 1 + 5. A
    // step of -1 counts as near. Adding the index keeps them from all setting off at once.
    const std::vector<std::uint32_t> sentOn = {t + 1 + 0, t + 1 + 1, t + 8 + 2, t + 1 + 3, t + 8 + 4, t + 1 + 5};
    for (std::size_t i = 0; i < sentOn.size(); ++i) {
        EXPECT_EQ(battle().soldiers()[i].target, static_cast<std::int32_t>(sentOn[i])) << "soldier " << i;
    }
    EXPECT_EQ(battle().soldiers()[0].furtherByte, DbTownBattle::kWaiting);
}

TEST_F(TownBattleFight, ASlotTakesItsShareOfTheNearestFreeSoldiersOrIsReleasedWhenTheShareIsNone)
{
    const std::uint32_t t = kNow + 6000;
    assaultAt(t);
    const Vector2 farm = m_laid.farm->plot.getCentre();
    struct Case {
        const char* what;
        // The share is the living soldiers divided by the slots that have none yet, this slot
        // included, rounded down: 6 / 4 = 1, 6 / 2 = 3 and 3 / 4 = 0. With 3 to place, those at 3,
        // 3 and 4 go; with 1, soldiers 2 and 4 tie at 3 and the later gets it.
        std::vector<std::uint16_t> othersBusy; // soldiers already in slots 1..3
        std::vector<float> distance;           // per soldier; negative: dead
        std::vector<std::uint8_t> slots;       // after
    };
    const std::vector<Case> cases = {
        {"four open slots, six soldiers: one, a tie going to the later", {0, 0, 0},
         {9.0f, 4.0f, 3.0f, 8.0f, 3.0f, 7.0f}, {4, 4, 4, 4, 0, 4}},
        {"two open slots, six soldiers: three", {1, 1, 0}, {9.0f, 4.0f, 3.0f, 8.0f, 3.0f, 7.0f}, {4, 0, 0, 4, 0, 4}},
        {"four open slots, three living soldiers: none, and the slot lets go", {0, 0, 0},
         {9.0f, -1.0f, 3.0f, -1.0f, -1.0f, 7.0f}, {4, 4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        for (std::size_t j = 0; j < 4; ++j) {
            battle().ram().entries[j].reset();
            battle().ram().entries[j].last = j == 0 ? 0 : c.othersBusy[j - 1];
        }
        Database::TownBattleEntry& slot = battle().ram().entries[0];
        // The index 0 ties the slot to tower 0, and the next line ties the tower back to slot 0.
        // Letting the slot go has to undo both sides, otherwise the tower would still count as
        // attacked.
        slot.set(m_laid.farm, 0, 100.0f);
        battle().towers()[0].byteA = 0;
        for (std::size_t i = 0; i < battle().soldiers().size(); ++i) {
            TownSoldier& soldier = battle().soldiers()[i];
            soldier.hitPoints = c.distance[i] < 0.0f ? 0.0f : 15.0f;
            soldier.state = 255;
            standAt(soldier, farm + Vector2{std::fabs(c.distance[i]), 0.0f}, t);
        }
        DbTownBattle::assignSoldiersToSlot(battle(), 0);
        std::vector<std::uint8_t> slots;
        std::uint16_t assigned = 0;
        for (const TownSoldier& soldier : battle().soldiers()) {
            // A state below 4 is the number of the soldier's slot; 255, which means none, is shown
            // as 4 to keep the expected lists short.
            slots.push_back(soldier.state < 4 ? soldier.state : 4);
            assigned = static_cast<std::uint16_t>(assigned + (soldier.state == 0 ? 1 : 0));
        }
        EXPECT_EQ(slots, c.slots) << c.what;
        EXPECT_EQ(slot.last, assigned) << c.what;
        if (assigned == 0) {
            EXPECT_FALSE(slot.record) << c.what;
            EXPECT_EQ(slot.time, 0x7FFFFFFFu) << c.what;
            EXPECT_EQ(slot.index, -1) << c.what;
            EXPECT_EQ(battle().towers()[0].byteA, 255) << c.what << ": the tower's link goes";
        }
    }
}

// ---- Losing the ram ----

TEST_F(TownBattleFight, WithoutItsRamTheArmyRetreatsAlongTheRoadsItFindsFromTheExitOut)
{
    const std::uint32_t t = kNow + 6000;
    assaultAt(t);
    // Two soldiers stand by the lane, one has fallen.
    standAt(battle().soldiers()[0], {35.0f, 136.0f}, t);
    standAt(battle().soldiers()[2], {30.0f, 138.0f}, t);
    for (std::size_t i = 0; i < battle().soldiers().size(); ++i) {
        if (i != 0 && i != 2) {
            // Soldier 1 is left below 0 on purpose: the retreat has to raise it to exactly 0,
            // which is checked after the step.
            battle().soldiers()[i].hitPoints = i == 1 ? -3.0f : 0.0f;
        }
    }
    battle().ram().ramValue = 0;
    // A copy of the server's generator taken just before the step, so it yields the same numbers
    // the retreat draws. This works as long as the step draws nothing before the soldiers'
    // offsets, and the copy must be read in the same order.
    Core::MT19937 twin = m_server.random();
    const float ratio = sovereign().ratio();
    DbTownBattle::step(town(), m_server, t);

    EXPECT_EQ(battle().state(), DbTownBattle::kWithdrawal);
    EXPECT_EQ(chronicleLines(14), 1u) << "the siege is beaten off";
    EXPECT_FLOAT_EQ(sovereign().ratio(), std::min(ratio + 0.3f, 0.8f));
    EXPECT_FLOAT_EQ(battle().soldiers()[1].hitPoints, 0.0f) << "the fallen count 0";
    // Each soldier: to the lane's next point in its walking direction, on along the lane, then the
    // wall's road and the outer road, which it was reached through, out to the exit.
    for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
        // Two numbers for each living soldier, in index order; the fallen draw none. The first
        // shifts y and the second x, by up to 3 either way: 0.5 and 0.75 give the offset (1.5, 0).
        const float u1 = twin.nextFloat();
        const float u2 = twin.nextFloat();
        const Vector2 o{6.0f * (u2 - 0.5f), 6.0f * (u1 - 0.5f)};
        const Vector2 from = i == 0 ? Vector2{35.0f, 136.0f} : Vector2{30.0f, 138.0f};
        // The soldier's own place and the first lane point it heads for are exact. From there on
        // the one offset moves every point, so each soldier walks a line parallel to the road and
        // they do not all tread the same one.
        const std::vector<Vector2> expected = {from,
                                               {20.0f, 135.0f},
                                               Vector2{0.0f, 130.0f} + o,
                                               Vector2{0.0f, 145.0f} + o,
                                               Vector2{0.0f, 160.0f} + o,
                                               Vector2{0.0f, 230.0f} + o,
                                               Vector2{0.0f, 300.0f} + o};
        const std::vector<Timed> walk = walkOf(battle().soldiers()[i]);
        ASSERT_EQ(walk.size(), expected.size()) << "soldier " << i << ": " << show(walk);
        for (std::size_t p = 0; p < walk.size(); ++p) {
            EXPECT_EQ((Vector2{walk[p].x, walk[p].y}), expected[p]) << "soldier " << i << ", point " << p;
        }
        EXPECT_EQ(walk.front().step, t);
        EXPECT_EQ(battle().soldiers()[i].furtherByte, DbTownBattle::kMovingInTown);
    }
}

TEST_F(TownBattleFight, TheRetreatsSearchLooksAtTheNodeAtASegmentsLastPointFirst)
{
    const std::uint32_t t = kNow + 6000;
    assaultAt(t);
    // Two lanes off the outer road, one at each of its ends, whose points lie equally near the
    // soldier: the one met first in the search wins.
    const std::uint16_t atEnd = TownBattleWorld::road(town(), TownBattleWorld::kWallStreet,
                                                      {TownBattleWorld::kRoadEnd, {25.0f, 200.0f}, {60.0f, 300.0f}});
    // From the soldier at (30, 230) both middle points are equally far: to (25, 200) and to (35,
    // 260) the squared distance is 25 + 900 = 925. Since a point must be strictly nearer to
    // replace the best, the lane searched first keeps its place.
    TownBattleWorld::road(town(), TownBattleWorld::kWallStreet,
                          {TownBattleWorld::kOuterPoint, {35.0f, 260.0f}, {60.0f, 160.0f}});
    ASSERT_NE(atEnd, Database::TownMap::kNone);
    standAt(battle().soldiers()[0], {30.0f, 230.0f}, t);
    // With the others dead, soldier 0 is the one that draws random numbers, so the copy's first
    // two belong to it.
    for (std::size_t i = 1; i < battle().soldiers().size(); ++i) {
        battle().soldiers()[i].hitPoints = 0.0f;
    }
    battle().ram().ramValue = 0;
    Core::MT19937 twin = m_server.random();
    DbTownBattle::step(town(), m_server, t);

    const float u1 = twin.nextFloat();
    const float u2 = twin.nextFloat();
    const Vector2 o{6.0f * (u2 - 0.5f), 6.0f * (u1 - 0.5f)};
    // The lane at the road's end was reached through its first point, so it is walked backwards:
    // from its nearest point (25, 200) on to its first; then the exit, forwards without its first.
    const std::vector<Vector2> expected = {
        {30.0f, 230.0f}, TownBattleWorld::kRoadEnd, Vector2{0.0f, 230.0f} + o, TownBattleWorld::kRoadEnd + o};
    const std::vector<Timed> walk = walkOf(battle().soldiers()[0]);
    ASSERT_EQ(walk.size(), expected.size()) << show(walk);
    for (std::size_t p = 0; p < walk.size(); ++p) {
        EXPECT_EQ((Vector2{walk[p].x, walk[p].y}), expected[p]) << "point " << p;
    }
}

TEST_F(TownBattleFight, WithoutItsRamAnArmyWhoseCampHasNoRoadFalls)
{
    const std::uint32_t t = kNow + 6000;
    assaultAt(t);
    // The search for a way out starts from the road at the camp's gate. Without one there is no
    // retreat, so the soldiers are lost, yet the battle still goes into its withdrawal.
    m_laid.gate->road = -1;
    battle().ram().ramValue = 0;
    DbTownBattle::step(town(), m_server, t);
    EXPECT_EQ(battle().state(), DbTownBattle::kWithdrawal);
    for (const TownSoldier& soldier : battle().soldiers()) {
        EXPECT_FLOAT_EQ(soldier.hitPoints, 0.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// The client follows

TEST(TownBattleClient, ASiegeFromTheMarchToThePlunderLeavesTheClientsWorldTheServers)
{
    using TestSupport::RuleWorld;
    // Taken over as authored: a day run ahead would give the sovereign's entry the town's size.
    RuleWorld world(
        [](TestSupport::TestWorld& plan) {
            Database::Town& besieged = plan.townAt(kTownIndex);
            TownBattleWorld::laySiegeTown(besieged, false);
            TownBattleWorld::addSovereign(plan.world(), besieged, 6.0f, 4.0f);
        },
        RuleWorld::kNoRunAhead);
    world.run([](Server::ServerData& server, Database::World& w) {
        auto* siege = new Server::ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(server);
        siege->set(&RuleWorld::town(w, kTownIndex), TownBattleWorld::kWallRing, true, server.rules());
        Server::queueAction(server, siege);
    });
    ASSERT_TRUE(world.clientAgrees());
    // The same first step as in the server tests, one after the world time at which the siege was
    // made. From here the test steps the battle by hand and carries the due step from round to
    // round.
    std::uint32_t due = world.look([](Server::ServerData&, Database::World& w) { return w.worldTime() + 1; });
    std::vector<std::uint32_t> phases;
    // Step by step to the next phase, then the client must hold what the server holds.
    const auto runToNextPhase = [&] {
        world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Town& besieged = RuleWorld::town(w, kTownIndex);
            const std::uint32_t phase = besieged.townBattle->state();
            // The due step is tested before the phase because the step that answers 0 has removed
            // the battle; reading its phase first would follow an empty pointer.
            for (int i = 0; i < 5000 && due != 0 && besieged.townBattle->state() == phase; ++i) {
                due = DbTownBattle::step(besieged, server, due);
            }
            // The last step removes the ended battle.
            if (due != 0) {
                phases.push_back(besieged.townBattle->state());
            }
        });
    };
    // Six rounds each end in a new phase and the seventh runs the withdrawal to its end, where the
    // due step becomes 0. Comparing after each round ties a difference between client and server
    // to the phase it arose in.
    for (int round = 0; round < 7 && due != 0; ++round) {
        runToNextPhase();
        ASSERT_TRUE(world.clientAgrees()) << "round " << round;
    }
    EXPECT_EQ(phases, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6})) << "march, siege, assault, town, withdrawal";
    EXPECT_EQ(due, 0u);
    const bool taken = world.look([](Server::ServerData&, Database::World& w) {
        for (const auto& line : w.chronicle().entries) {
            if (line.kind == 15) {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(taken) << "the town was taken";
    const bool gone = world.look(
        [](Server::ServerData&, Database::World& w) { return !RuleWorld::town(w, kTownIndex).townBattle; });
    EXPECT_TRUE(gone) << "the battle was removed";
}

} // namespace
