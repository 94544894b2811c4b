// Captains: the skill roll, a new captain with a regional name, the learning factor, the four kinds
// of lessons (only a player's captains learn) and the stop a captain's trade skill shortens.
#include "server/ServerFixture.h"

#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyOrders.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using Database::Captain;
using Server::DbAccess::captainLearningFactor;
using Server::DbAccess::captainStopDelay;
using Server::DbAccess::trainCaptainFighting;
using Server::DbAccess::trainCaptainNavigation;
using Server::DbAccess::trainCaptainRepair;
using Server::DbAccess::trainCaptainTrading;
using Skills = Shared::DbActionCreateCaptain::Skills;
using Levels = std::array<float, Captain::kSkillCount>;

// Positions in the captain's skill array. The brace lists of levels in the cases below follow the
// same order: sea battle, navigation, trade, repair.
constexpr std::uint32_t kSeaBattle = 0;
constexpr std::uint32_t kNavigation = 1;
constexpr std::uint32_t kTrade = 2;
constexpr std::uint32_t kRepair = 3;

// Clears the change bits after setting the levels, so a test that reads them afterwards sees what
// the lesson marked and not this preparation.
void setSkills(Captain& captain, const Levels& skills)
{
    for (std::uint32_t i = 0; i < Captain::kSkillCount; ++i) {
        captain.setSkill(i, skills[i]);
    }
    captain.clearChangeBits();
}

// Returns the levels as one array for comparison with ==. That is exact, so it suits untouched or
// whole levels, while computed ones are compared with a tolerance.
Levels skillsOf(const Captain& captain)
{
    Levels skills{};
    for (std::uint32_t i = 0; i < Captain::kSkillCount; ++i) {
        skills[i] = captain.getSkill(i);
    }
    return skills;
}

// The roll as the rules state it, on a generator of its own.
Skills expectedRoll(Core::MT19937& random)
{
    Skills skills{};
    // The low bit of the first draw decides between 2 and 3 points, and the low two bits of each
    // further draw pick one of the four skills. A roll therefore takes 3 or 4 draws, and a test
    // can tell from the next number whether the rule took the same amount.
    const std::uint32_t points = 2 + (random.nextUInt32() & 1u);
    for (std::uint32_t i = 0; i < points; ++i) {
        ++skills[random.nextUInt32() & 3u];
    }
    return skills;
}

// Provides two convoys lying in town 0, each with a captain: convoy 0 of the player, whose captain
// learns, and convoy 1 of a computer merchant, whose captain does not. The towns have regions 3
// and 5, so a captain's region shows which town he came from.
class CaptainRulesTest : public ServerTest::ServerFixture {
protected:
    CaptainRulesTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_world.town({.region = 3})
            .town({.region = 5})
            .trader({.home = 0, .player = true})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
            .convoy({.owner = 0, .town = 0, .ships = 1, .captain = true})
            .convoy({.owner = 1, .town = 0, .ships = 1, .captain = true});
    }
    ~CaptainRulesTest() override
    {
        // The queue is emptied before the world is taken apart, so no action still waiting there
        // outlives the records it was made for. The server belongs to the base class and still
        // exists at this point.
        m_server.sendQueue().clear();
        m_world.world().destroyContents();
    }

    Database::Town& town(std::size_t i) { return m_world.townAt(i); }
    Database::Convoy& playerConvoy() { return m_world.convoyAt(0); }
    Captain& player() { return *playerConvoy().captain(); }
    Captain& computer() { return *m_world.convoyAt(1).captain(); }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_world;
};

TEST_F(CaptainRulesTest, ARollHandsOutTwoOrThreePointsDrawnInOrder)
{
    bool sawTwo = false;
    bool sawThree = false;
    bool sawAllOnOne = false;
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        Core::MT19937 random(seed);
        Core::MT19937 twin(seed);
        // Starts at 9 in each skill to show that the roll overwrites the array instead of adding
        // to it.
        Skills skills{9, 9, 9, 9};
        Server::DbAccess::rollCaptainSkills(random, skills);
        EXPECT_EQ(skills, expectedRoll(twin)) << "seed " << seed;
        // Both generators started from the same seed, so an equal next number means both have
        // drawn equally often.
        EXPECT_EQ(random.nextUInt32(), twin.nextUInt32()) << "no more draws than the roll's, seed " << seed;
        const int points = std::accumulate(skills.begin(), skills.end(), 0);
        EXPECT_TRUE(points == 2 || points == 3) << "seed " << seed << ": " << points << " points";
        sawTwo = sawTwo || points == 2;
        sawThree = sawThree || points == 3;
        // Three zeros among the four skills mean that one skill got every point. The seeds 1 to 64
        // are fixed, so whether such a roll occurs does not vary between runs.
        sawAllOnOne = sawAllOnOne || std::count(skills.begin(), skills.end(), 0) == 3;
    }
    EXPECT_TRUE(sawTwo && sawThree) << "both point counts occur";
    EXPECT_TRUE(sawAllOnOne) << "all points may land on one skill";
}

TEST_F(CaptainRulesTest, ANewCaptainWaitsInTheTownWithTheRolledSkillsAndTheTownsRegion)
{
    m_server.random().seed(77);
    Core::MT19937 twin(77);
    // Rolled on a twin with the server's seed before the rule runs, which gives the skills to
    // expect.
    const Skills rolled = expectedRoll(twin);

    auto* action = Server::DbAccess::createCaptainWithRandomSkills(m_server, town(0));
    ASSERT_NE(action, nullptr);
    // The test keeps a reference of its own, so the action can still be asked for its captain
    // after it has been queued.
    const Core::RefPtr<Server::ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(action);
    Server::queueAction(m_server, action);
    Captain* captain = hold->captain();
    ASSERT_NE(captain, nullptr);
    EXPECT_EQ(captain->town(), &town(0));
    EXPECT_EQ(captain->convoy(), nullptr);
    EXPECT_NE(std::find(town(0).dataPart->captains.begin(), town(0).dataPart->captains.end(), captain),
              town(0).dataPart->captains.end());
    for (std::uint32_t i = 0; i < Captain::kSkillCount; ++i) {
        EXPECT_EQ(captain->getSkill(i), static_cast<float>(rolled[i])) << "skill " << i;
    }
    EXPECT_EQ(captain->attributes().bytes[2], 3) << "the name's region is the town's";
    // If anything but the roll had drawn from the server's generator, the two would now be out of
    // step.
    EXPECT_EQ(m_server.random().nextUInt32(), twin.nextUInt32())
        << "without names for the region only the roll draws";

    // Here the skills are given rather than rolled, and town 1 shows that the region follows the
    // town: 5 instead of 3.
    const Core::RefPtr<Server::ServerActionDbUpdate<Shared::DbActionCreateCaptain>> gift(
        Server::DbAccess::createCaptain(m_server, town(1), {5, 5, 5, 5}));
    Server::queueAction(m_server, gift.get());
    ASSERT_NE(gift->captain(), nullptr);
    EXPECT_EQ(skillsOf(*gift->captain()), (Levels{5, 5, 5, 5}));
    EXPECT_EQ(gift->captain()->attributes().bytes[2], 5);
}

TEST_F(CaptainRulesTest, TheLearningFactorFallsWithTheSquareOfTheWholeLevels)
{
    struct Case {
        Levels skills;
        float factor;
    };
    // The factor is 1 - 0.002 * n * n, with n the sum of the levels after each is cut to a whole
    // number. 1.5 and 2.9 count as 1 + 2 = 3 and give 1 - 0.018 = 0.982. Four fives make 20 and
    // give 0.2, the smallest factor, so learning slows down but does not stop.
    const Case cases[] = {
        {{0, 0, 0, 0}, 1.0f},
        {{0.99f, 0.5f, 0.99f, 0.1f}, 1.0f}, // fractions are no whole level
        {{1, 1, 1, 0}, 0.982f},
        {{1.5f, 0, 2.9f, 0}, 0.982f},
        {{2, 2, 0, 0}, 0.968f},
        {{5, 5, 5, 5}, 0.2f},
    };
    for (const Case& c : cases) {
        setSkills(player(), c.skills);
        EXPECT_FLOAT_EQ(captainLearningFactor(player()), c.factor)
            << c.skills[0] << " " << c.skills[1] << " " << c.skills[2] << " " << c.skills[3];
    }
}

TEST_F(CaptainRulesTest, AFightingLessonAddsAFifthScaledAndStopsAtFive)
{
    struct Case {
        Levels before;
        float after;
        bool levelChanged;
    };
    // A lesson adds 0.2 times the factor. From 1.9 with 3 in trade, n is 1 + 3 = 4, so 0.1936 is
    // added and the skill passes 2. From 4.9 the sum would be 5.0936 and is cut to 5.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0.2f, false},
        {{0.9f, 0, 0, 0}, 1.1f, true},
        {{1.9f, 0, 3, 0}, 1.9f + 0.2f * 0.968f, true}, // four levels before the lesson
        {{4.9f, 0, 0, 0}, 5.0f, true},
        {{5, 0, 0, 0}, 5.0f, false},
    };
    for (const Case& c : cases) {
        setSkills(player(), c.before);
        trainCaptainFighting(player());
        EXPECT_NEAR(player().getSkill(kSeaBattle), c.after, 1e-5f) << "from " << c.before[0];
        // The skills are marked as changed just when a lesson crosses a whole level: 0 to 0.2
        // changes the value without a mark, 0.9 to 1.1 sets it.
        EXPECT_EQ(player().changeBits() & Captain::kChangeSkills, c.levelChanged ? Captain::kChangeSkills : 0u)
            << "from " << c.before[0];
    }
}

TEST_F(CaptainRulesTest, NavigationIsLearntOnceEvery256Steps)
{
    setSkills(player(), {0, 0, 0, 0});
    // Each call counts one step in byteV. The 256th brings the counter back to 0 and gives the
    // lesson, so these 255 calls must leave the skill alone.
    for (int step = 1; step < 256; ++step) {
        EXPECT_FALSE(trainCaptainNavigation(player())) << "step " << step;
    }
    EXPECT_EQ(player().getSkill(kNavigation), 0.0f) << "255 steps teach nothing";
    EXPECT_FALSE(trainCaptainNavigation(player())) << "a lesson without a new level";
    EXPECT_FLOAT_EQ(player().getSkill(kNavigation), 0.01f) << "the 256th step teaches once";
    EXPECT_EQ(player().byteV(), 0);
    // Another 255 steps from a counter of 0 stop one short of the second lesson.
    for (int step = 1; step < 256; ++step) {
        trainCaptainNavigation(player());
    }
    EXPECT_FLOAT_EQ(player().getSkill(kNavigation), 0.01f);

    // A lesson that reaches the next whole level answers true, one at five does not.
    struct Case {
        float before;
        float after;
        bool risen;
    };
    // At level 1 the factor is 0.998, so a lesson adds 0.00998: 1.995 becomes 2.00498 and reaches
    // level 2, while 1.98 becomes 1.98998 and does not.
    const Case cases[] = {
        {1.995f, 1.995f + 0.01f * 0.998f, true},
        {1.98f, 1.98f + 0.01f * 0.998f, false},
        {5.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        setSkills(player(), {0, c.before, 0, 0});
        // The first byte is the step counter that byteV returns. At 255 the next call is the one
        // that teaches, so each case needs a single step.
        player().setBytes(255, 0);
        EXPECT_EQ(trainCaptainNavigation(player()), c.risen) << "from " << c.before;
        EXPECT_NEAR(player().getSkill(kNavigation), c.after, 1e-5f) << "from " << c.before;
        EXPECT_EQ((player().changeBits() & Captain::kChangeSkills) != 0, c.risen) << "from " << c.before;
    }
}

// The captain remembers the town of his last trading lesson in recordU and learns again when his
// convoy lies in a different one. That makes A, B, A three lessons, and the second B in A, B, B, A
// adds none.
TEST_F(CaptainRulesTest, TradingTeachesOncePerNewTownInARow)
{
    struct Case {
        const char* name;
        std::vector<std::optional<std::size_t>> stops; // a town, or at sea
        int lessons;
    };
    const Case cases[] = {
        {"A, A", {0, 0}, 1},
        {"A, B, A", {0, 1, 0}, 3},
        {"A, B, B, A", {0, 1, 1, 0}, 3},
        {"at sea", {std::nullopt, std::nullopt}, 0},
        {"A, sea, A", {0, std::nullopt, 0}, 1},
    };
    for (const Case& c : cases) {
        setSkills(player(), {0, 0, 0, 0});
        // Forgets the town remembered from the previous case, which would otherwise swallow the
        // first lesson of a case that starts there.
        player().setRecordU(nullptr);
        for (const auto& stop : c.stops) {
            playerConvoy().setLocation(stop ? &town(*stop) : nullptr);
            trainCaptainTrading(player());
        }
        // The skill stays below 1 throughout, so the factor is 1 and each lesson is worth exactly
        // 0.01.
        EXPECT_NEAR(player().getSkill(kTrade), 0.01f * static_cast<float>(c.lessons), 1e-6f) << c.name;
    }
}

TEST_F(CaptainRulesTest, RepairProgressTeachesOncePerWhole256AndKeepsTheRest)
{
    struct Case {
        std::uint8_t counter;
        std::uint32_t progress;
        float before;
        float after;
        std::uint8_t rest;
    };
    // Counter and progress are added, each whole 256 is a lesson of 0.5 times the factor, and the
    // remainder is kept: 200 + 100 = 300 gives one lesson and 44. The last case adds 10 to the
    // largest 32-bit number. Wrapping at 32 bits would leave 9 and no lesson, so the expected 5.0
    // demands a wider sum, while the rest is 9 either way.
    const Case cases[] = {
        {0, 255, 0, 0, 255},
        {0, 256, 0, 0.5f, 0},
        {200, 100, 0, 0.5f, 44},
        // The factor is taken anew before each lesson: the third and fourth come after a new level.
        {0, 1024, 0, 1.0f + 0.5f * 0.998f * 2, 0},
        {0, 512, 4.8f, 5.0f, 0},
        {10, 0xFFFFFFFFu, 0, 5.0f, 9},
    };
    for (const Case& c : cases) {
        setSkills(player(), {0, 0, 0, c.before});
        // The second byte is the repair counter, read back as byteW. The first one belongs to
        // navigation and is kept at 0.
        player().setBytes(0, c.counter);
        trainCaptainRepair(player(), c.progress);
        EXPECT_NEAR(player().getSkill(kRepair), c.after, 1e-5f) << +c.counter << " + " << c.progress;
        EXPECT_EQ(player().byteW(), c.rest) << +c.counter << " + " << c.progress;
    }
}

TEST_F(CaptainRulesTest, ComputerCaptainsAndCaptainsWithoutAConvoyNeverLearn)
{
    const Levels start{1.5f, 1.5f, 1.5f, 1.5f};
    const auto waiting = Core::makeRef<Captain>();
    // This captain has a town but no convoy, and so no owner through whom he could count as a
    // player's captain.
    waiting->setTown(&town(0));
    for (Captain* captain : {&computer(), waiting.get()}) {
        setSkills(*captain, start);
        // Both counters are one short of a lesson, so a single step or a little repair would teach
        // if the captain could learn. They must also stay at 255, which shows that steps are not
        // even counted for him.
        captain->setBytes(255, 255);
        trainCaptainFighting(*captain);
        EXPECT_FALSE(trainCaptainNavigation(*captain));
        trainCaptainTrading(*captain);
        trainCaptainRepair(*captain, 4096);
        EXPECT_EQ(skillsOf(*captain), start);
        EXPECT_EQ(captain->byteV(), 255);
        EXPECT_EQ(captain->byteW(), 255);
        EXPECT_EQ(captain->recordU(), nullptr);
        EXPECT_EQ(captain->changeBits(), 0u);
    }
}

TEST_F(CaptainRulesTest, EachTradeLevelShortensTheStopByATenthRoundedUp)
{
    struct Case {
        std::uint16_t delay;
        std::optional<float> trade; // none: no captain
        std::uint32_t steps;
    };
    // Each whole trade level takes a tenth off the delay and a fraction left over is rounded up:
    // 64 at level 1 is 57.6 and becomes 58, and 3.5 counts as 3, so 44.8 becomes 45. A delay of 1
    // at level 5 is 0.5 and stays 1, and 0 stays 0. 65535 at level 2 is exactly 52428.
    const Case cases[] = {
        {64, std::nullopt, 64}, {64, 0.9f, 64},  {64, 1.0f, 58}, {64, 3.5f, 45}, {64, 5.0f, 32},
        {1, 5.0f, 1},           {0, 2.0f, 0},    {65535, 2.0f, 52428}, {65535, std::nullopt, 65535},
    };
    for (const Case& c : cases) {
        m_rules->tradeSystem.saleTime = c.delay;
        // Stays null in the cases without a trade level, where the full delay is expected.
        const Captain* captain = nullptr;
        if (c.trade) {
            setSkills(player(), {0, 0, *c.trade, 0});
            captain = &player();
        }
        EXPECT_EQ(captainStopDelay(*m_rules, captain), c.steps)
            << "delay " << c.delay << ", trade " << c.trade.value_or(-1.0f);
    }
}

// ---- On a running server: a new convoy's captain, his lessons, and the client ----

using TestSupport::RuleWorld;

TEST(CaptainRulesWorldTest, ANewConvoysCaptainIsCreatedAndTrainedAndTheClientAgrees)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        // The two arrays go together by index: one ship of type 0.
        const std::uint8_t types[] = {0};
        const std::uint32_t counts[] = {1};

        server.random().seed(5);
        // Seeded like the server's generator directly before the convoy is created, so the
        // captain's roll has to be the first thing drawn during the creation.
        Core::MT19937 twin(5);
        Database::Convoy* convoy = Server::DbAccess::createConvoyWithShips(server, &player, &RuleWorld::town(w, 0),
                                                                           0, types, counts, false);
        ASSERT_NE(convoy, nullptr);
        Captain* captain = convoy->captain();
        ASSERT_NE(captain, nullptr) << "a new convoy gets a captain of rolled skills";
        EXPECT_EQ(captain->convoy(), convoy);
        const Skills rolled = expectedRoll(twin);
        for (std::uint32_t i = 0; i < Captain::kSkillCount; ++i) {
            EXPECT_EQ(captain->getSkill(i), static_cast<float>(rolled[i])) << "skill " << i;
        }

        // The last argument is true this time and gives five in each skill in place of a roll.
        Database::Convoy* gifted = Server::DbAccess::createConvoyWithShips(server, &player, &RuleWorld::town(w, 1), 0,
                                                                           types, counts, true);
        ASSERT_NE(gifted, nullptr);
        ASSERT_NE(gifted->captain(), nullptr);
        EXPECT_EQ(skillsOf(*gifted->captain()), (Levels{5, 5, 5, 5})) << "the best captain on request";

        trainCaptainFighting(*captain);
        trainCaptainTrading(*captain);
        // 3 * 256 + 7 is three repair lessons with 7 left in the counter, whose starting value can
        // add to that rest. The 256 navigation steps below make one lesson from a counter at 0.
        trainCaptainRepair(*captain, 3 * 256 + 7);
        for (int step = 0; step < 256; ++step) {
            trainCaptainNavigation(*captain);
        }
        // A roll gives at most 3 points, well below the limit of 5, so the repair lessons must
        // show as a gain.
        EXPECT_GT(captain->getSkill(kRepair), static_cast<float>(rolled[kRepair]));
        // The convoy was created in town 0, so that is the town the trading lesson has to
        // remember.
        EXPECT_EQ(captain->recordU(), &RuleWorld::town(w, 0));
    });
    // Compared after run() has returned, so the new convoys, their captains and the lessons are
    // all part of what the client must match.
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
