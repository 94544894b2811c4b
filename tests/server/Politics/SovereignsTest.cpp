// The sovereigns' day: the town entries' bands, the hold worn away by content towns, the full hold
// of a player with most of a region, the siege of a weak sovereign, the missions of the region's
// leading player, and a day through the world's event with the client following.
#include "server/ServerFixture.h"
#include "server/TownBattleWorld.h"

#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Politics/SovereignRules.h"
#include "server/World/EventRules.h"
#include "support/MissionScriptsDouble.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Database::Sovereign;
using Database::Town;
using Database::Trader;

// A day is 256 steps, so the world starts at the beginning of a day.
constexpr std::uint32_t kNow = 40 * 256;
constexpr std::uint8_t kRegion = 2;
constexpr std::uint8_t kOtherRegion = 1;
constexpr std::uint32_t kSovereignMissions = 3;
// A town of 5000 citizens wears a content sovereign's hold by its weight x mood / 75 / 900 a day;
// its entry value is half the square root of its citizens.
constexpr std::uint32_t kFullTown = 5000;
// About 35.36. It is const and not constexpr because std::sqrt is not a constant expression in
// C++20.
const float kFullTownValue = std::sqrt(5000.0f) * 0.5f;

// ---------------------------------------------------------------------------------------------
// The entry of a town

TEST(SovereignEntries, ANewValueMovesTheTargetByTheRatiosBandAndNeverBelowOne)
{
    struct Case {
        float ratio;
        float target;
        float value;
        float expected;
    };
    // The step is a share of the value, not of the target: at a ratio of 0.19 the target goes from
    // 10 to 10 + 0.02 x 50 = 11, and at 0.6 to 10 - 0.01 x 50 = 9.5. The raising bands need a
    // value strictly above the target, so 50 against 50 stays. The floor applies last and in the
    // middle band too: 1.2 - 0.5 = 0.7 becomes 1, and a target of 0 at a ratio of 0.5 becomes 1.
    const std::vector<Case> cases = {
        // below 0.2: up by 2 per cent of a larger value
        {0.1f, 1.0f, 50.0f, 2.0f},
        {0.19f, 10.0f, 50.0f, 11.0f},
        {0.1f, 60.0f, 50.0f, 60.0f},
        {0.1f, 50.0f, 50.0f, 50.0f},
        // 0.2 up to 0.4: up by 1 per cent of a larger value
        {0.2f, 10.0f, 50.0f, 10.5f},
        {0.39f, 10.0f, 50.0f, 10.5f},
        {0.3f, 60.0f, 50.0f, 60.0f},
        // 0.4 up to 0.6: unchanged
        {0.4f, 10.0f, 50.0f, 10.0f},
        {0.59f, 10.0f, 50.0f, 10.0f},
        // 0.6 up to 0.8: down by 1 per cent, whatever the value
        {0.6f, 10.0f, 50.0f, 9.5f},
        {0.79f, 60.0f, 50.0f, 59.5f},
        // 0.8 and above: down by 2 per cent
        {0.8f, 10.0f, 50.0f, 9.0f},
        {1.0f, 10.0f, 50.0f, 9.0f},
        // the floor
        {0.9f, 1.0f, 50.0f, 1.0f},
        {0.5f, 0.0f, 50.0f, 1.0f},
        {0.1f, 0.2f, 0.0f, 1.0f},
        {0.7f, 1.2f, 50.0f, 1.0f},
    };
    TestSupport::FreshSingletons singletons;
    Database::registerDatabaseTypes(singletons.library());
    for (const Case& c : cases) {
        const std::string what = "ratio " + std::to_string(c.ratio) + ", target " + std::to_string(c.target) +
                                 ", value " + std::to_string(c.value);
        TestSupport::TestWorld plan;
        plan.town({.region = kRegion});
        auto sovereign = Core::makeRef<Sovereign>();
        sovereign->initialize(0, &plan.world(), kRegion);
        sovereign->setRatio(c.ratio);
        sovereign->setEntryTarget(0, c.target);
        // The set-up calls leave their own change bits. They are cleared here so that the exact
        // comparison below sees only what setEntryValue marks.
        sovereign->clearChangeBits();

        sovereign->setEntryValue(0, plan.townAt(0).index, c.value);
        EXPECT_FLOAT_EQ(sovereign->getEntryValue(0), c.value) << what;
        EXPECT_FLOAT_EQ(sovereign->getEntryTarget(0), c.expected) << what;
        // The target is marked as changed in each case, even where it keeps its number, as 10 does
        // at a ratio of 0.4.
        EXPECT_EQ(sovereign->changeBits(), Sovereign::kChangeEntryTarget) << what;

        // Another town's site or an entry past the last changes nothing.
        sovereign->clearChangeBits();
        // The region has a single town, so entry 0 belongs to that town's index and entry 1 lies
        // past the end. The first call fails on the index, the second on the entry.
        sovereign->setEntryValue(0, static_cast<std::uint8_t>(plan.townAt(0).index + 1), 77.0f);
        sovereign->setEntryValue(1, plan.townAt(0).index, 77.0f);
        EXPECT_FLOAT_EQ(sovereign->getEntryValue(0), c.value) << what;
        EXPECT_EQ(sovereign->changeBits(), 0u) << what;
        // This sovereign was never put into the world's list, so the test releases its contents
        // itself, before the plan's world is built and handed to an owner that ends with this pass
        // of the loop.
        sovereign->releaseContents();
        Database::WorldOwner owner = plan.build();
    }
}

// ---------------------------------------------------------------------------------------------
// The day on the server

struct TownSetup {
    // With these defaults a town wears exactly 1/900 off the hold each day: full weight, a mood of
    // 75 / 75 and no raise from a player's office or mayor. The expected ratios of the tests below
    // count on that.
    std::uint8_t region = kRegion;
    std::uint32_t citizens = kFullTown;
    std::uint8_t mood = 75;
    std::uint32_t level = 4;
    bool market = true;
};

class SovereignsTest : public ServerTest::ServerFixture {
protected:
    SovereignsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_server.missions().setServer(&m_server);
        m_server.missions().setScripts(&m_scripts);
    }
    ~SovereignsTest() override
    {
        // The missions and the queues are emptied while the world still exists, so nothing left in
        // them outlasts the world dropped on the last line.
        m_server.missions().clear();
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // The new town is the last in the plan's list, so towns are numbered in the order of the
    // calls, and the tests name them by that number later. Mood is stored as the town's percent
    // value and level as its wealth. A town without a market has nowhere to keep citizens, so its
    // citizen count is ignored.
    static Town& addTown(TestSupport::TestWorld& plan, const TownSetup& setup)
    {
        plan.town({.region = setup.region, .market = setup.market});
        Town& town = plan.townAt(plan.world().towns().size() - 1);
        if (Database::TradeContainer* market = town.market()) {
            market->setCountValue(setup.citizens);
        }
        town.setPercentValue(setup.mood);
        town.setWealth(setup.level);
        return town;
    }

    // The region's sovereign, with an entry for each town of the region made so far.
    static Sovereign& addSovereign(TestSupport::TestWorld& plan, std::uint8_t region, float ratio)
    {
        // Towns added after this call get no entry, so a test adds its towns first. The world's
        // list holds its own reference, which keeps the sovereign alive after the local one ends
        // and makes the returned plain reference valid.
        auto sovereign = Core::makeRef<Sovereign>();
        sovereign->initialize(0, &plan.world(), region);
        sovereign->setRatio(ratio);
        plan.world().sovereigns().push_back(sovereign);
        return *sovereign;
    }

    static void setEntry(Sovereign& sovereign, const Town& town, float value, float target)
    {
        const std::uint8_t entry = sovereign.findEntry(town.index);
        ASSERT_NE(entry, Sovereign::kNoEntry);
        // The value has to be set before the target, because setEntryValue moves the target by the
        // ratio's band. In the other order the target a test asks for would already be shifted
        // when the day begins. The assertion above leaves only this helper, not the test that
        // called it.
        sovereign.setEntryValue(entry, town.index, value);
        sovereign.setEntryTarget(entry, target);
    }

    // The server takes the plan's world over; whatever the last world left queued is gone.
    Database::World& start(TestSupport::TestWorld& plan)
    {
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_scripts.offered.clear();
        // The creator holds the plan by reference, so it is good only as long as that plan lives.
        // Each start sets a new creator before it creates a world, which lets a test run many
        // plans in a loop.
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Events queued while the world was created are dropped, so the tests run the sovereigns'
        // day by hand and nothing else. The change bits are cleared for the same reason: what a
        // test reads afterwards comes from the day alone.
        m_server.eventQueue().clear();
        for (const auto& sovereign : world().sovereigns()) {
            sovereign->clearChangeBits();
        }
        return world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Town& town(std::size_t i) { return *world().towns().at(i); }
    Sovereign& sovereign(std::size_t i = 0) { return *world().sovereigns().at(i); }
    // Both helpers ask the first sovereign of the world, so they suit only towns of its region.
    // The tests therefore add the sovereign of kRegion first.
    float entryValue(const Town& t) { return sovereign().getEntryValue(sovereign().findEntry(t.index)); }
    float entryTarget(const Town& t) { return sovereign().getEntryTarget(sovereign().findEntry(t.index)); }

    // Calls the rule directly, without moving the world's clock or going through the event queue.
    // Two calls in a row count as two days.
    void day() { Server::DbAccess::updateSovereigns(m_server, world()); }

    // What the server's generator gives next, left as it is.
    std::uint32_t nextDraw()
    {
        Core::MT19937 copy = m_server.random();
        return copy.nextUInt32();
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::MissionScriptsDouble m_scripts;
};

// ---- The hold wears away ----

TEST_F(SovereignsTest, AContentTownWearsTheHoldByItsWeightAndEveryTownsEntryFollowsItsSize)
{
    // Each case has one town in the region, and the expected hold is 1 - mood / 75 x weight / 900.
    // A mood of 60 with weight 1 takes 0.8 / 900, about 0.00089; a player mayor at mood 75 takes 3
    // / 900, about 0.00333. The raises do not add up: the largest one that applies is the weight,
    // so a mayor's 3 hides the 2.5 of an office holder at home.
    enum class Resident { None, Player, Merchant };
    struct Owner {
        std::uint32_t kind;
        std::uint8_t rank;
        bool atHome; // at home in the town, else in a town of another region
    };
    struct Case {
        const char* what;
        std::uint8_t mood;
        Resident resident;
        std::vector<Owner> offices;
        float weight;
    };
    constexpr std::uint32_t kPlayer = Trader::kHumanPlayer;
    constexpr std::uint32_t kMerchant = Trader::kComputerMerchant;
    const std::vector<Case> cases = {
        {"a mood of 59 takes nothing, a player mayor notwithstanding",
         59,
         Resident::Player,
         {{kPlayer, 9, true}},
         0.0f},
        {"a mood of 60 wears by the plain weight", 60, Resident::None, {}, 1.0f},
        {"a player mayor", 75, Resident::Player, {}, 3.0f},
        {"a merchant mayor", 75, Resident::Merchant, {}, 1.0f},
        {"a player mayor outweighs a player at home", 75, Resident::Player, {{kPlayer, 9, true}}, 3.0f},
        {"an office of a player of rank 6 at home there", 75, Resident::None, {{kPlayer, 6, true}}, 2.5f},
        {"an office of a player of rank 6 at home elsewhere", 75, Resident::None, {{kPlayer, 6, false}}, 2.0f},
        {"the larger raise counts, whichever office comes last",
         75,
         Resident::None,
         {{kPlayer, 6, true}, {kPlayer, 8, false}},
         2.5f},
        {"a player of rank 5", 75, Resident::None, {{kPlayer, 5, true}}, 1.0f},
        {"a merchant of rank 9", 75, Resident::None, {{kMerchant, 9, true}}, 1.0f},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        Town& content = addTown(plan, {.mood = c.mood});
        addTown(plan, {.region = kOtherRegion});
        for (const Owner& owner : c.offices) {
            plan.trader({.kind = owner.kind, .home = owner.atHome ? 0u : 1u, .player = owner.kind == kPlayer,
                         .rank = owner.rank});
            // The first argument is the trader just added, the second the content town. The office
            // is always in that town; only the holder's home varies between the cases.
            plan.office(plan.world().traders().size() - 1, 0);
        }
        if (c.resident != Resident::None) {
            plan.trader({.kind = c.resident == Resident::Player ? kPlayer : kMerchant, .home = 0});
            content.setResidentTrader(plan.world().traders().back().get(), 0);
        }
        addSovereign(plan, kRegion, 1.0f);
        start(plan);
        day();
        EXPECT_FLOAT_EQ(sovereign().previousRatio(), 1.0f) << c.what;
        EXPECT_NEAR(sovereign().ratio(), 1.0 - c.mood / 75.0 * c.weight / 900.0, 1e-6) << c.what;
        // The tolerance above would let a tiny loss through. Below a mood of 60 the hold must not
        // move at all, so this case is compared exactly.
        if (c.weight == 0.0f) {
            EXPECT_EQ(sovereign().ratio(), 1.0f) << c.what;
        }
        EXPECT_FLOAT_EQ(entryValue(town(0)), kFullTownValue) << c.what << ": the entry follows in any case";
        // The bit is expected even in the case without wear, where the ratio keeps its value.
        EXPECT_TRUE(sovereign().changeBits() & Sovereign::kChangeRatio) << c.what;
        EXPECT_TRUE(sovereign().changeBits() & Sovereign::kChangeEntryTarget) << c.what;
    }
}

// The wear goes by the square root of the citizens: 1250 against 5000 gives half, not a quarter.
// The two towns take 1.5 / 900, about 0.00167, so the hold falls from 0.2015 to about 0.1998 and
// crosses the edge at 0.2 within one day. That crossing shows which ratio the entries go by.
TEST_F(SovereignsTest, TheTownsOfTheRegionWearTogetherTheEntriesMoveByYesterdaysHoldAndTheHoldStopsAtZero)
{
    TestSupport::TestWorld plan;
    addTown(plan, {.citizens = kFullTown});
    addTown(plan, {.citizens = 1250}); // half the wear of a full town
    addTown(plan, {.region = kOtherRegion, .mood = 100});
    addTown(plan, {.market = false}); // no citizens: no wear, a value of 0
    // Yesterday's hold lies in the band 0.2..0.4; today's wear takes it below 0.2.
    Sovereign& planned = addSovereign(plan, kRegion, 0.2015f);
    setEntry(planned, plan.townAt(0), 0.0f, 1.0f);
    setEntry(planned, plan.townAt(1), 0.0f, 1.0f);
    addSovereign(plan, kOtherRegion, 0.5f);
    start(plan);

    day();
    EXPECT_NEAR(sovereign().ratio(), 0.2015 - 1.5 / 900.0, 1e-6);
    EXPECT_LT(sovereign().ratio(), 0.2f);
    EXPECT_FLOAT_EQ(sovereign().previousRatio(), 0.2015f);
    EXPECT_FLOAT_EQ(entryValue(town(0)), kFullTownValue);
    // The entries still use 0.2015, so the target rises by 1 per cent of 35.36 to about 1.354. Had
    // the rule worn the hold first, it would have risen by 2 per cent. The second day starts at
    // 0.1998 and adds 0.707, giving about 2.061.
    EXPECT_FLOAT_EQ(entryTarget(town(0)), 1.0f + 0.01f * kFullTownValue) << "yesterday's band";
    EXPECT_FLOAT_EQ(entryValue(town(1)), std::sqrt(1250.0f) * 0.5f);
    EXPECT_FLOAT_EQ(entryValue(town(3)), 0.0f);
    EXPECT_FLOAT_EQ(entryTarget(town(3)), 1.0f);
    EXPECT_NEAR(sovereign(1).ratio(), 0.5 - (100.0 / 75.0) / 900.0, 1e-6) << "the other region's town wears its own";

    day();
    EXPECT_FLOAT_EQ(entryTarget(town(0)), 1.0f + 0.01f * kFullTownValue + 0.02f * kFullTownValue)
        << "now below 0.2";

    // A day's wear of about 0.00167 is more than the 0.001 left, so the result would be negative
    // without the stop at zero. The day after checks that a hold of zero stays there.
    sovereign().setRatio(0.001f);
    day();
    EXPECT_EQ(sovereign().ratio(), 0.0f);
    EXPECT_FLOAT_EQ(sovereign().previousRatio(), 0.001f);
    day();
    EXPECT_EQ(sovereign().ratio(), 0.0f);
}

// ---- A player's full hold ----

TEST_F(SovereignsTest, ThePlayerLastListedKeepsARegionOfWhichHeHoldsMoreThan95PerCentAtFullHold)
{
    // The limit is strict: 96 counts and 95 does not. In the cases with two players the order
    // alone decides, as {96, 10} is lost and {10, 96} is held. The players live in the other
    // region and have no office, so they add no weight to the wear.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> shares; // of the region, per player in list order
        std::uint8_t region = kRegion;
        bool held;
    };
    const std::vector<Case> cases = {
        {"96 per cent", {96}, kRegion, true},
        {"the whole region", {100}, kRegion, true},
        {"95 per cent is not more", {95}, kRegion, false},
        {"96 per cent of another region", {96}, kOtherRegion, false},
        {"the last player decides", {96, 10}, kRegion, false},
        {"the last player decides after another", {10, 96}, kRegion, true},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        addTown(plan, {});
        addTown(plan, {.region = kOtherRegion});
        for (std::uint8_t share : c.shares) {
            plan.trader({.home = 1, .player = true});
            plan.world().traders().back()->playerData->setRegionShare(c.region, share);
        }
        // The merchant comes after the players, so that the last trader of the list is not the
        // last player.
        plan.trader({.kind = Trader::kComputerMerchant, .home = 0}); // not a player: never decides
        Sovereign& planned = addSovereign(plan, kRegion, 0.5f);
        setEntry(planned, plan.townAt(0), 3.0f, 2.0f);
        start(plan);

        day();
        EXPECT_FLOAT_EQ(sovereign().previousRatio(), 0.5f) << c.what;
        // A full hold replaces the whole wear: the ratio jumps from 0.5 to 1 and the entry keeps
        // its 3 and 2, although the town's size would give a value of 35.36. Otherwise the hold
        // falls by 1 / 900 to about 0.4989 and the value follows the size.
        if (c.held) {
            EXPECT_EQ(sovereign().ratio(), 1.0f) << c.what;
            EXPECT_EQ(sovereign().changeBits() & Sovereign::kChangeEntryTarget, 0u) << c.what;
            day();
            EXPECT_EQ(sovereign().ratio(), 1.0f) << c.what << ", day after day";
            EXPECT_FLOAT_EQ(entryValue(town(0)), 3.0f) << c.what << ": the entries rest";
            EXPECT_FLOAT_EQ(entryTarget(town(0)), 2.0f) << c.what;
        } else {
            EXPECT_NEAR(sovereign().ratio(), 0.5 - 1.0 / 900.0, 1e-6) << c.what;
            EXPECT_FLOAT_EQ(entryValue(town(0)), kFullTownValue) << c.what;
        }
    }
}

// ---- Sieges ----

// A town ready to be besieged at any of the three rings: a gate on a road of each ring type
// from the first.
void layGates(Town& town, std::uint32_t firstRing = 2)
{
    for (std::uint32_t ring = firstRing; ring <= 4; ++ring) {
        // Each ring gets its own straight road, at x = 80, 120 and 160 for rings 2 to 4, with the
        // gate beside the middle of it. The gate is tied to its road by the returned number, which
        // is how ringOf finds the ring again.
        const float x = 40.0f * static_cast<float>(ring);
        const std::uint16_t road = TownBattleWorld::road(town, ring, {{x, 0.0f}, {x, 50.0f}, {x, 100.0f}});
        TownBattleWorld::building(town, TownBattleWorld::kGate, {x + 6.0f, 50.0f, 0.0f}, road);
    }
}

// The ring type of the road the battle's gate stands on.
std::uint32_t ringOf(const Database::TownBattle& battle)
{
    const Database::Building* gate = battle.targetBuilding();
    const Database::RoadSegment* road =
        gate != nullptr && battle.town() != nullptr
            ? battle.town()->map.roads().presentSegment(static_cast<std::uint16_t>(gate->road))
            : nullptr;
    // A result of 0 means that the battle lacks a target, a town or a road. It matches none of the
    // rings 2 to 4, so the caller's comparison fails instead of a null being followed.
    return road != nullptr ? road->type() : 0;
}

// Towns of a region whose weak sovereign looks for a town to besiege: each citizen count gives an
// entry value of 10; a ready town's target (9.2 after the day) exceeds 0.8 of it.
struct SiegeTown {
    // With 400 citizens the value is 20 / 2 = 10. At a hold of 0.1 a target of 9 rises by 0.2 to
    // 9.2, above the limit of 8, while 5 rises only to 5.2 and is not ready. The siege tests use a
    // mood of 50, so these towns wear nothing off and the hold stays where the case puts it.
    std::uint32_t level;
    bool ready;
    std::uint8_t region = kRegion;
};

TEST_F(SovereignsTest, AWeakSovereignBesiegesAReadyTownBySatisfactionLevelOnceTwiceOrThreeTimesOneDrawForTownAndRing)
{
    // In list order; the candidates are gathered from the last town to the first.
    const std::vector<SiegeTown> towns = {
        {4, true}, {6, true}, {3, true}, {5, false}, {5, true}, {6, true, kOtherRegion},
    };
    // One slot for level 4, two for level 5, three for level 6. The same draw picks the slot by
    // its rest modulo 6 and the ring by its rest modulo 3: a draw of 8 gives slot 2, which is town
    // 1, and ring 2 + 2 = 4. Changing the gathering order changes which town a given draw hits.
    const std::vector<std::size_t> candidates = {4, 4, 1, 1, 1, 0};
    std::vector<std::size_t> chosen(towns.size(), 0);
    for (std::uint32_t seed = 1; seed <= 48; ++seed) {
        TestSupport::TestWorld plan;
        for (const SiegeTown& t : towns) {
            layGates(addTown(plan, {.region = t.region, .citizens = 400, .mood = 50, .level = t.level}));
        }
        Sovereign& planned = addSovereign(plan, kRegion, 0.1f);
        // At 0.5 the other sovereign is too firm to besiege, so it takes no draw that would upset
        // the count below.
        Sovereign& other = addSovereign(plan, kOtherRegion, 0.5f);
        for (std::size_t i = 0; i < towns.size(); ++i) {
            setEntry(towns[i].region == kRegion ? planned : other, plan.townAt(i), 10.0f, towns[i].ready ? 9.0f : 5.0f);
        }
        start(plan);
        // The seed is set after the world is created, so draws made during creation do not matter.
        // The copy then foretells the town and the ring from the same state the day will start
        // with.
        m_server.random().seed(seed);
        Core::MT19937 expected = m_server.random();
        const std::uint32_t draw = expected.nextUInt32();
        const std::size_t target = candidates[draw % candidates.size()];

        day();
        // Checked before flush, so only the day's own draws count. The server's next number must
        // be the copy's second one.
        EXPECT_EQ(nextDraw(), expected.nextUInt32()) << "seed " << seed << ": one draw";
        flush();
        for (std::size_t i = 0; i < towns.size(); ++i) {
            const Database::TownBattle* battle = town(i).townBattle.get();
            if (i != target) {
                EXPECT_EQ(battle, nullptr) << "seed " << seed << ", town " << i;
                continue;
            }
            ASSERT_NE(battle, nullptr) << "seed " << seed << ", town " << i;
            EXPECT_EQ(ringOf(*battle), 2 + draw % 3) << "seed " << seed;
            EXPECT_EQ(sovereign().townBattle(), battle) << "seed " << seed << ": the sovereign wages it";
            // The target of 9.2 is cut to 9.
            EXPECT_EQ(battle->soldiers().size(), 9u) << "the whole soldiers of the town's target";
            ++chosen[i];
        }
    }
    EXPECT_EQ(chosen[2] + chosen[3] + chosen[5], 0u) << "level 3, not ready, another region";
    // The seeds are fixed, so the counts are the same on each run. Three slots against one make
    // the difference wide enough to show over 48 draws.
    EXPECT_GT(chosen[1], chosen[0]) << "level 6 over level 4";
}

TEST_F(SovereignsTest, NoSiegeStartsWhileTheHoldIsFirmOrASiegeRunsInTheRegionOrNoTownIsReady)
{
    // The blocked cases mostly use a town of level 6 that is otherwise ready, so the named
    // condition alone stops the siege. At a hold of exactly 0.2 the target still rises to 9.1,
    // above 8, which shows that the hold must be below 0.2 and not equal to it.
    enum class Running { None, InRegion, InOtherRegion, BySovereign };
    struct Case {
        const char* what;
        float ratio;
        Running running;
        std::uint32_t level;
        bool besieged;
    };
    const std::vector<Case> cases = {
        {"weak, a ready town of level 4", 0.1f, Running::None, 4, true},
        {"a hold of 0.2", 0.2f, Running::None, 6, false},
        {"a siege of a town of the region, however weak", 0.0f, Running::InRegion, 6, false},
        {"a siege in another region does not count", 0.1f, Running::InOtherRegion, 6, true},
        {"the sovereign wages a battle", 0.1f, Running::BySovereign, 6, false},
        {"no town of level 4 or more", 0.1f, Running::None, 3, false},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        // The region's first town is looked at last: its siege stops the search all the same.
        addTown(plan, {.citizens = 400, .mood = 50, .level = 0});
        layGates(addTown(plan, {.citizens = 400, .mood = 50, .level = c.level}));
        addTown(plan, {.region = kOtherRegion});
        Sovereign& planned = addSovereign(plan, kRegion, c.ratio);
        setEntry(planned, plan.townAt(1), 10.0f, 9.0f);
        // An empty battle is enough here: the test needs only its presence on a town or on the
        // sovereign.
        const auto running = Core::makeRef<Database::TownBattle>();
        if (c.running == Running::InRegion) {
            plan.townAt(0).setTownBattle(running.get());
        } else if (c.running == Running::InOtherRegion) {
            plan.townAt(2).setTownBattle(running.get());
        } else if (c.running == Running::BySovereign) {
            planned.setTownBattle(running.get(), 0);
        }
        start(plan);
        // Peeked before the day and compared after it. If both are equal, the search ended without
        // touching the generator.
        const std::uint32_t draw = nextDraw();

        day();
        flush();
        EXPECT_EQ(town(1).townBattle != nullptr, c.besieged) << c.what;
        if (!c.besieged) {
            EXPECT_EQ(nextDraw(), draw) << c.what << ": nothing drawn";
        }
    }
}

// ---- Missions ----

TEST_F(SovereignsTest, EverySeventhDayThePlayerWithAnOfficeInTheMostContentTownIsOfferedTheSovereignsMissions)
{
    // The sovereign's kind serves as a day counter: 5 becomes 6 on the first day, and a day that
    // begins at 6 makes the offer and sets it to 0. Six more days bring it back to 6 and the
    // seventh offers again. All towns have the same mood of 75, so the choice between them rests
    // on their level.
    TestSupport::TestWorld plan;
    addTown(plan, {.level = 4});
    addTown(plan, {.level = 6});
    addTown(plan, {.level = 6});
    addTown(plan, {.level = 6});
    addTown(plan, {.region = kOtherRegion, .level = 6});
    plan.trader({.home = 0, .player = true})
        .trader({.home = 0, .player = true})
        .trader({.home = 0, .player = true})
        .trader({.kind = Trader::kComputerMerchant, .home = 3});
    // The first town: player 0 (less content). The second: players 0 and 1 (the last office
    // wins). The third: player 2, looked at before the second. The fourth: a merchant alone.
    // The other region: player 2.
    plan.office(0, 0).office(0, 1).office(1, 1).office(2, 2).office(3, 3).office(2, 4);
    Sovereign& planned = addSovereign(plan, kRegion, 1.0f);
    planned.setKind(5);
    start(plan);
    // Taken from the running world after start, because the offers are compared by address.
    Trader& leader = *world().traders().at(1);

    day();
    EXPECT_EQ(sovereign().kind(), 6);
    EXPECT_TRUE(m_scripts.offered.empty());
    day();
    EXPECT_EQ(sovereign().kind(), 0);
    ASSERT_EQ(m_scripts.offered.size(), 1u);
    EXPECT_EQ(m_scripts.offered[0].trader, &leader);
    EXPECT_EQ(m_scripts.offered[0].town, &town(1)) << "the last town of the highest level";
    EXPECT_EQ(m_scripts.offered[0].category, kSovereignMissions);
    for (int d = 0; d < 6; ++d) {
        day();
    }
    EXPECT_EQ(m_scripts.offered.size(), 1u);
    day();
    EXPECT_EQ(m_scripts.offered.size(), 2u) << "a week later";
}

TEST_F(SovereignsTest, WhoIsOfferedTheMissions)
{
    // The office in the region and the full hold are two ways to an offer, and the full hold comes
    // first. In the last case the player has an office in the region's town, yet with 96 per cent
    // and no home there is no place for the offer and the office does not step in.
    struct Case {
        const char* what;
        bool officeInRegion;    // the player has an office in the region's town
        std::uint8_t share;     // the player's share of the region
        bool home;              // the player has a home town (in another region)
        std::optional<std::size_t> town; // where the offer is made
    };
    const std::vector<Case> cases = {
        {"no player's office in the region", false, 0, true, std::nullopt},
        {"the leading player of the region", true, 0, true, 0},
        {"a full hold: the player at home", false, 96, true, 1},
        {"a full hold of a player without a home", true, 96, false, std::nullopt},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld plan;
        addTown(plan, {});
        addTown(plan, {.region = kOtherRegion});
        plan.trader({.home = c.home ? std::optional<std::size_t>{1} : std::nullopt, .player = true})
            .trader({.kind = Trader::kComputerMerchant, .home = 0});
        plan.world().traders().front()->playerData->setRegionShare(kRegion, c.share);
        // These two offices are there in each case as decoys: a merchant's in the region's town
        // and the player's in the other region. Neither may earn an offer.
        plan.office(1, 0).office(0, 1);
        if (c.officeInRegion) {
            plan.office(0, 0);
        }
        Sovereign& planned = addSovereign(plan, kRegion, 1.0f);
        planned.setKind(6);
        start(plan);

        day();
        if (!c.town) {
            EXPECT_TRUE(m_scripts.offered.empty()) << c.what;
            // With the counter left at 6 the offer stays due and can be made on a later day, once
            // somebody qualifies.
            EXPECT_EQ(sovereign().kind(), 6) << c.what << ": the counter rests";
            continue;
        }
        EXPECT_EQ(sovereign().kind(), 0) << c.what;
        ASSERT_EQ(m_scripts.offered.size(), 1u) << c.what;
        EXPECT_EQ(m_scripts.offered[0].trader, world().traders().front().get()) << c.what;
        EXPECT_EQ(m_scripts.offered[0].town, &town(*c.town)) << c.what;
    }
}

// ---- Through the world's daily event ----

TEST(SovereignsDay, TheWorldsDailyEventBesiegesAReadyTownAndTheClientFollows)
{
    using TestSupport::RuleWorld;
    constexpr std::size_t kBesieged = 1;
    RuleWorld world([](TestSupport::TestWorld& plan) {
        Town& besieged = plan.townAt(kBesieged);
        TownBattleWorld::laySiegeTown(besieged, false);
        // Adds gates only on the rings above kWallRing, up to ring 4.
        layGates(besieged, TownBattleWorld::kWallRing + 1);
        Sovereign& sovereign = TownBattleWorld::addSovereign(plan.world(), besieged, 25.0f, 4.0f);
        // Content towns of the region wear the hold further; only the laid-out town is ready.
        sovereign.setEntryTarget(sovereign.findEntry(besieged.index), 25.0f);
    }, RuleWorld::kNoRunAhead);
    // Runs the daily event by hand for a number of days. The first is due at the world's present
    // time and each further one 256 steps on; the returned step is the next due time, which must
    // lie exactly one day later.
    const auto run = [&world](std::uint32_t days) {
        world.run([days](Server::ServerData& server, Database::World& w) {
            for (std::uint32_t d = 0; d < days; ++d) {
                const std::uint32_t due = w.worldTime() + d * 256;
                EXPECT_EQ((Server::runLogicEvent<Database::World, Server::kWorldSovereigns>(server, w, due)),
                          due + 256);
            }
        });
    };
    run(1);
    ASSERT_TRUE(world.clientAgrees());
    // Lists all besieged towns of the whole world, so comparing it with a single index also proves
    // that no other town was attacked.
    const auto besieged = [](Server::ServerData&, Database::World& w) {
        std::vector<std::size_t> towns;
        for (std::size_t i = 0; i < w.towns().size(); ++i) {
            if (w.towns()[i]->townBattle) {
                towns.push_back(i);
            }
        }
        return towns;
    };
    EXPECT_EQ(world.look(besieged), std::vector<std::size_t>{kBesieged});
    const Database::World* client = world.harness().client().world();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->towns().at(kBesieged)->townBattle) << "the siege reached the client";
    const bool started = world.look([](Server::ServerData& server, Database::World& w) {
        bool due = false;
        server.eventQueue().forEach([&](const Server::Event& event) {
            // The cast gives null for events of other kinds, and a match once found is kept
            // through the rest of the queue.
            const auto* battle = dynamic_cast<const Server::LogicEvent<Town, Server::kTownBattle>*>(&event);
            due = due || (battle != nullptr && event.dueStep() == w.worldTime() + 1);
        });
        return due;
    });
    EXPECT_TRUE(started) << "the town battle runs from the next step";

    // The running siege blocks every other; the days go on and the client keeps up.
    run(3);
    ASSERT_TRUE(world.clientAgrees());
    EXPECT_EQ(world.look(besieged), std::vector<std::size_t>{kBesieged});
}

} // namespace
