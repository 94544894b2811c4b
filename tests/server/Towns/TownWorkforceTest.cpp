// The town's workforce: lay-offs and where they fall, hiring from the pool and how it is shared,
// the day's newcomers and leavers, and the town shrunk to its houses.
#include "server/TownEconomyFixture.h"

#include "database/Events/EventWorldEldermanEvent.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownPopulation.h"
#include "server/Towns/TownRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Database::Office;
using Database::OfficeSettings;
using Slots = std::array<int, OfficeSettings::kSlotCount>;

constexpr std::uint8_t kHouse = 49;
// Bits of the town's flagWord. Tests that add one with |= keep the other bits, while the table of
// lay-off causes further down assigns the whole word, because it reuses one town and must drop the
// plague of the case before.
constexpr std::uint32_t kPlague = 0x2;
constexpr std::uint32_t kCrisis = 0x2000;

// Town 0 with a market; a town merchant's office (0) and two offices of the player (1 and 2).
class TownWorkforceTest : public ServerTest::TownEconomyFixture {
protected:
    // Prepares a town in which no one moves by accident: satisfaction 4 causes no emigration and
    // mood 30 attracts no newcomers. A test then raises the one cause it is about, so a changed
    // count can be traced to that cause.
    void SetUp() override
    {
        m_plan.time(kNow);
        m_plan.town({.market = true}).town({});
        m_plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0}).office(0, 0);
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true}).office(1, 0).office(1, 0);
        for (std::size_t o = 0; o < 3; ++o) {
            m_plan.officeAt(o).storage = Core::makeRef<Database::LimitedContainer>();
        }
        // The creator has to be installed before createWorld() runs, since that call is what turns
        // the plan into the world the tests use. Additions to m_plan after that point would come
        // too late.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Starts every test from an empty queue, whatever creating the world has put there.
        m_server.eventQueue().clear();
        // With 250 tenants to a house the room is easy to count: four houses hold 1000 people, the
        // figure the shrinking test relies on.
        m_rules->tradeSystem.tenants = 250;
        m_rules->buildings.renters = {200, 100, 25};
        // Rates are per cent and equal in all three rows, so the expected numbers don't depend on
        // which of the difficulties 0 to 2 is set. Difficulty 3 lies outside these rows, and the
        // plague cases use it to reach the separate rate there.
        m_rules->gameRules.migrationWorkers = {1.0f, 1.0f, 1.0f};
        m_rules->gameRules.migrationBeggars = {0.1f, 0.1f, 0.1f};
        m_rules->gameRules.migrationPlagueDead = {1.0f, 1.0f, 1.0f};
        town().setWealth(4);
        town().setPercentValue(30);
    }

    // Index 0 is the merchant's office, 1 and 2 are the player's. at() throws on a wrong index
    // instead of reading past the list.
    Office& office(std::size_t i) { return *town().offices.at(i); }
    // Fills one place of an office. The allowance is the capacity times the efficiency, so the
    // default of 100 per cent lets a place be staffed up to its capacity. The market's totals are
    // not touched here: a test that goes on to a recount must call settle() after its last slot().
    static void slot(Office& office, std::uint32_t slot, std::uint8_t good, std::uint16_t workers,
                     std::uint16_t capacity, std::uint8_t percent = 100)
    {
        OfficeSettings& settings = office.settings;
        settings.slotGood[slot] = good;
        settings.worker[slot] = workers;
        settings.workerMax[slot] = capacity;
        settings.efficiency[slot] = percent;
    }
    // Copies the counts into plain ints so that a whole office can be compared with a table row in
    // one expectation.
    static Slots workers(const Office& office)
    {
        Slots slots{};
        for (std::size_t s = 0; s < slots.size(); ++s) {
            slots[s] = office.settings.worker[s];
        }
        return slots;
    }
    // The day sits above the low eight bits of the world time. The 17 is a moment within the day
    // and must stay below 256, or the day number itself would shift.
    void day(std::uint32_t d) { world().setWorldTime(d * 256 + 17); }
    // Clears the old level before setting the new one, and leaves the other settings flags as they
    // were.
    void difficulty(std::uint32_t level)
    {
        world().setSettingsFlags((world().settingsFlags() & ~Database::World::kDifficultyMask) |
                                 (level << Database::World::kDifficultyShift));
    }
    // Called after the places are set up and before the call under test, so that the marks found
    // afterwards come from that call alone.
    void clearSlotMarks()
    {
        for (const auto& o : town().offices) {
            o->settings.changeMask = 0;
        }
    }
    // The market's counts follow the offices, so that a recount changes no citizens by itself.
    void settle(std::uint32_t citizens, std::uint32_t pool, std::uint32_t housing)
    {
        // The recount comes first because it moves the citizens by the change in employed people.
        // Once it has seen the current places, the three values written below stay as given, and a
        // later recount only adds what the tested call has changed.
        Server::DbAccess::recountTownTotals(*m_rules, town());
        market().setCountValue(citizens);
        market().setSailors(pool);
        market().setValueA(housing);
    }
    // The houses belong to the merchant's office. This adds the buildings only; the housing figure
    // of the market is a separate value that settle() or the test sets.
    void houses(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            addBuilding(kHouse, &merchantOffice());
        }
    }
    // Citizens and pool are passed by reference and changed in place, so a test can use local
    // numbers without touching the market's own counts. The housing is not a parameter: with
    // overHousing set, the citizens are measured against the market's valueA, which the test must
    // set beforehand.
    void release(std::uint32_t& citizens, std::uint32_t& pool, bool overHousing)
    {
        Server::DbAccess::releaseTownWorkers(m_server.context(), town(), citizens, pool, overHousing);
    }
    // Adds a task to the world's events. Tasks add up within a test, since nothing here removes
    // earlier ones. The region goes into valueA, where the check for newcomers looks for it.
    void openTask(std::uint32_t kind, std::uint32_t stage, std::uint32_t region)
    {
        auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
        task->taskKind = kind;
        task->stage = stage;
        task->valueA = region;
        world().worldEvents().emplace_back(task.get());
    }
};

// ---- Lay-offs ----

struct StartCase {
    // The day decides where the lay-offs start; the two arrays are the worker counts expected
    // afterwards, not the losses.
    std::uint32_t day;
    Slots merchant;
    Slots player;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the output
// would be a dump of bytes. The other case types below have one for the same reason.
std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << "day " << c.day; }

class LayOffStartTest : public TownWorkforceTest, public ::testing::WithParamInterface<StartCase> {};

// Checks both halves of the rotation's effect: who loses workers and which places are marked. The
// quota of ten splits into 10 x 3 / 10 = 3 for the players and 7 for the others. On day 7 the
// merchant's places start at 7 mod 5 = 2, so places 2, 3 and 4 lose two each and place 0 loses the
// last one.
TEST_P(LayOffStartTest, TheDayPicksTheFirstOfficeAndPlaceAndTheQuotaSplitsThreeToSeven)
{
    const StartCase& c = GetParam();
    for (std::uint32_t s = 0; s < 5; ++s) {
        slot(merchantOffice(), s, static_cast<std::uint8_t>(s), 10, 10);
    }
    slot(office(1), 0, 5, 30, 30);
    day(c.day);
    // Forty people more than the houses hold: ten workers go, three of them the player's.
    std::uint32_t citizens = 1040;
    // A pool that isn't empty shows that the laid-off people are added to it: 7 + 10 x 4 = 47.
    std::uint32_t pool = 7;
    market().setValueA(1000);
    clearSlotMarks();

    release(citizens, pool, true);

    EXPECT_EQ(workers(merchantOffice()), c.merchant);
    EXPECT_EQ(workers(office(1)), c.player);
    EXPECT_EQ(citizens, 1000u);
    EXPECT_EQ(pool, 47u);
    int changed = 0;
    for (std::size_t s = 0; s < c.merchant.size(); ++s) {
        // Sets bit s when place s no longer holds its ten workers. On day 0 places 0 to 3 shrink,
        // so the mask must be 0x0F, with place 4 unmarked.
        changed |= c.merchant[s] != 10 ? 1 << s : 0;
    }
    EXPECT_EQ(merchantOffice().settings.changeMask & 0x1F, changed) << "the clients learn every changed place";
}

// The merchant's share of 7 over its 50 workers: two from each place of 10, from the day's place on.
INSTANTIATE_TEST_SUITE_P(Days, LayOffStartTest,
                         ::testing::Values(StartCase{0, {8, 8, 8, 9, 10}, {27, 0, 0, 0, 0}},
                                           StartCase{1, {10, 8, 8, 8, 9}, {27, 0, 0, 0, 0}},
                                           StartCase{3, {8, 9, 10, 8, 8}, {27, 0, 0, 0, 0}},
                                           StartCase{7, {9, 10, 8, 8, 8}, {27, 0, 0, 0, 0}}));

TEST_F(TownWorkforceTest, TheFirstOfficeOfTheLayOffsMovesWithTheDay)
{
    // Two player offices of 10 workers each in one place: a share of 3 takes ceil(3 x 10 / 20) = 2
    // from the first office visited and the last one from the other.
    slot(office(1), 0, 5, 10, 10);
    slot(office(2), 0, 5, 10, 10);
    // The merchant has workers enough to give his seven on each of the three days, so the players'
    // share stays at three and nothing is passed between the classes.
    slot(merchantOffice(), 0, 0, 100, 100);
    market().setValueA(1000);
    for (const std::uint32_t d : {0u, 1u, 2u}) {
        day(d);
        std::uint32_t citizens = 1040;
        std::uint32_t pool = 0;
        // The offices are not refilled between the days, so losses are taken against the counts at
        // the start of the day. The split still holds: on day 1 office 1 has 8 of 17 workers, and
        // 3 x 8 / 17 rounds up to 2; on day 2 office 2 has 9 of 15, which again gives 2 and leaves
        // 1 for office 1.
        const int first = office(1).settings.worker[0];
        const int second = office(2).settings.worker[0];
        release(citizens, pool, true);
        // Offices are visited from d mod 3: office 1 first on day 1, office 2 first on day 2.
        const int firstLost = first - office(1).settings.worker[0];
        const int secondLost = second - office(2).settings.worker[0];
        EXPECT_EQ(firstLost + secondLost, 3) << "day " << d;
        EXPECT_EQ(firstLost, d == 2 ? 1 : 2) << "day " << d;
    }
}

// A quota of ten workers against two classes of given size. The last two fields are workers lost,
// not workers left.
struct SplitCase {
    std::string name;
    std::uint16_t playerWorkers;
    std::uint16_t otherWorkers;
    int playerLoses;
    int otherLoses;
};

std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.name; }

class LayOffSplitTest : public TownWorkforceTest, public ::testing::WithParamInterface<SplitCase> {};

// The total stays at ten as long as both classes together have ten workers. With 30 players'
// workers and only 2 others, the others give 2 instead of 7 and the players make up the difference
// with 8.
TEST_P(LayOffSplitTest, AClassThatCannotGiveItsSharePassesItOn)
{
    const SplitCase& c = GetParam();
    slot(office(1), 0, 5, c.playerWorkers, 100);
    slot(merchantOffice(), 0, 0, c.otherWorkers, 100);
    std::uint32_t citizens = 1040; // a quota of ten workers
    std::uint32_t pool = 0;
    market().setValueA(1000);

    release(citizens, pool, true);

    EXPECT_EQ(c.playerWorkers - office(1).settings.worker[0], c.playerLoses);
    EXPECT_EQ(c.otherWorkers - merchantOffice().settings.worker[0], c.otherLoses);
    // Pool and citizens follow the workers really laid off rather than the quota. With 3 and 2
    // workers only five can go, so the pool gains 20 and not 40.
    const auto laidOff = static_cast<std::uint32_t>(c.playerLoses + c.otherLoses);
    EXPECT_EQ(pool, 4 * laidOff);
    EXPECT_EQ(citizens, 1040 - 4 * laidOff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayOffSplitTest,
    ::testing::Values(SplitCase{"three tenths from the players, the rest from the others", 30, 50, 3, 7},
                      SplitCase{"a player with one worker gives one, the others the rest", 1, 50, 1, 9},
                      SplitCase{"others with two workers give two, the players the rest", 30, 2, 8, 2},
                      SplitCase{"more than all: everybody goes", 3, 2, 3, 2},
                      SplitCase{"nobody works: nothing happens and nothing divides by zero", 0, 0, 0, 0}));

// The cut to the allowance uses up part of the quota instead of coming on top of it. Forty people
// too many make ten workers; five leave the overfull place first, and only the other five are
// split between the classes.
TEST_F(TownWorkforceTest, PlacesOverTheirAllowanceAreCutFirstAndCountAgainstTheQuota)
{
    slot(merchantOffice(), 0, 0, 15, 20, 50); // allows 10
    slot(office(1), 0, 5, 30, 30);
    std::uint32_t citizens = 1040;
    std::uint32_t pool = 0;
    market().setValueA(1000);

    release(citizens, pool, true);

    // Five cut, five more by the quota: one the player's (5 x 3 / 10), four the merchant's.
    EXPECT_EQ(merchantOffice().settings.worker[0], 6);
    EXPECT_EQ(office(1).settings.worker[0], 29);
    EXPECT_EQ(pool, 40u);
    EXPECT_EQ(citizens, 1000u);
}

// Holds the pool before and after, and the workers lost by each class, for a town of 10000
// citizens.
struct PlagueCase {
    std::string name;
    std::uint32_t difficulty;
    std::uint32_t pool;
    std::uint32_t poolAfter;
    int playerLoses;
    int otherLoses;
};

std::ostream& operator<<(std::ostream& out, const PlagueCase& c) { return out << c.name; }

class PlagueTest : public TownWorkforceTest, public ::testing::WithParamInterface<PlagueCase> {};

// The dead are taken from the pool first. What the pool can't cover is turned into workers, four
// people each, and those workers put their people into the emptied pool. With 40 idle and 100
// dead, 60 remain: 15 workers go, 15 x 3 / 10 = 4 of them the player's, and the pool ends at 60.
TEST_P(PlagueTest, ThePoolBuriesTheDeadItCanElseWorkersDie)
{
    const PlagueCase& c = GetParam();
    difficulty(c.difficulty);
    town().status.flagWord |= kPlague;
    slot(office(1), 0, 5, 100, 100);
    slot(merchantOffice(), 0, 0, 100, 100);
    std::uint32_t citizens = 10000;
    std::uint32_t pool = c.pool;
    // Housing far above the citizens, together with overHousing false and satisfaction 4, leaves
    // the plague as the only cause of lay-offs.
    market().setValueA(20000);

    release(citizens, pool, false);

    EXPECT_EQ(pool, c.poolAfter);
    EXPECT_EQ(100 - office(1).settings.worker[0], c.playerLoses);
    EXPECT_EQ(100 - merchantOffice().settings.worker[0], c.otherLoses);
    // The citizens fall only by the people of lost workers. Dead taken from the pool don't change
    // this number.
    EXPECT_EQ(citizens, 10000u - 4u * static_cast<std::uint32_t>(c.playerLoses + c.otherLoses));
}

// A hundred die at 1 per cent, 150 beyond the rule rows' difficulties.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlagueTest,
    ::testing::Values(PlagueCase{"a pool of exactly the dead takes them all", 0, 100, 0, 0, 0},
                      PlagueCase{"a larger pool keeps the rest", 0, 130, 30, 0, 0},
                      PlagueCase{"sixty more dead than idle: fifteen workers", 0, 40, 60, 4, 11},
                      PlagueCase{"one dead too many still costs a worker", 0, 99, 4, 0, 1},
                      PlagueCase{"the hardest difficulty has its own rate", 3, 100, 48, 3, 9}));

TEST_F(TownWorkforceTest, UnhappyTownsLoseWorkersTwiceAsFastAtTheLowestLevel)
{
    // One per cent of 8000 citizens is 80 people or 20 workers at level 1; level 0 doubles that to
    // 40. The place is refilled on each pass so that both levels start from 200.
    for (const auto& [level, lost] : {std::pair{0u, 40}, std::pair{1u, 20}}) {
        slot(merchantOffice(), 0, 0, 200, 200);
        town().setWealth(level);
        std::uint32_t citizens = 8000;
        std::uint32_t pool = 0;
        market().setValueA(20000);
        release(citizens, pool, false);
        EXPECT_EQ(200 - merchantOffice().settings.worker[0], lost) << "satisfaction level " << level;
    }
}

TEST_F(TownWorkforceTest, ATownWithoutOfficesOrWithoutAClassLaysOffNoOne)
{
    std::uint32_t remaining = 5;
    slot(office(1), 0, 5, 10, 10);
    // Called with zeros for the share's numbers, the helper has to leave both the remaining quota
    // and the ten workers alone.
    Server::DbAccess::takeWorkersFromSlots(remaining, office(1), 0, 0, 5);
    EXPECT_EQ(remaining, 5u);
    EXPECT_EQ(office(1).settings.worker[0], 10);

    std::uint32_t citizens = 5000;
    std::uint32_t pool = 3;
    // Town 1 has no offices. Even with overHousing set, the counts passed in must come back
    // unchanged.
    Server::DbAccess::releaseTownWorkers(m_server.context(), town(1), citizens, pool, true);
    EXPECT_EQ(citizens, 5000u);
    EXPECT_EQ(pool, 3u);
}

// ---- Hiring ----

struct HireCase {
    std::string name;
    // The smaller of room and pool limits the hiring, in whole groups of four people. The last
    // fields are the workers expected in each place and the result of the call.
    std::uint32_t room;  // housing above the citizens
    std::uint32_t pool;
    std::uint16_t playerVacant1;
    std::uint16_t playerVacant2;
    Slots merchant;      // vacancies by place
    int player1;
    int player2;
    Slots merchantAfter;
    bool changed;
};

std::ostream& operator<<(std::ostream& out, const HireCase& c) { return out << c.name; }

class HireTest : public TownWorkforceTest, public ::testing::WithParamInterface<HireCase> {};

// Players and others differ in how places are filled. The players' share is spread by vacancies,
// rounded up and capped by what is left; the others' share fills one place after another from the
// first. Whatever one class has no vacancies for goes to the other.
TEST_P(HireTest, SevenTenthsGoToThePlayersByTheirVacanciesTheRestInOfficeAndPlaceOrder)
{
    const HireCase& c = GetParam();
    slot(office(1), 0, 5, 0, c.playerVacant1);
    slot(office(2), 0, 6, 0, c.playerVacant2);
    for (std::uint32_t s = 0; s < 5; ++s) {
        slot(merchantOffice(), s, static_cast<std::uint8_t>(s), 0, static_cast<std::uint16_t>(c.merchant[s]));
    }
    market().setValueA(1000 + c.room);
    std::uint32_t citizens = 1000;
    std::uint32_t pool = c.pool;

    EXPECT_EQ(Server::DbAccess::hireTownWorkers(town(), citizens, pool), c.changed);

    EXPECT_EQ(office(1).settings.worker[0], c.player1);
    EXPECT_EQ(office(2).settings.worker[0], c.player2);
    EXPECT_EQ(workers(merchantOffice()), c.merchantAfter);
    int hired = c.player1 + c.player2;
    for (const int w : c.merchantAfter) {
        hired += w;
    }
    // Every worker hired moves four people out of the pool and into the citizens, so the sum of
    // the two stays the same.
    EXPECT_EQ(pool, c.pool - 4u * static_cast<std::uint32_t>(hired));
    EXPECT_EQ(citizens, 1000u + 4u * static_cast<std::uint32_t>(hired));
}

// In the case where the others have one place, they take 1 of 25 and the players get 24: ceil(24 x
// 30 / 40) = 18, then 6. A pool of 103 gives 25 workers like a room of 100, because the odd three
// people are not enough for another one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HireTest,
    ::testing::Values(
        // 25 workers: 17 for the players (13 = ceil(17 x 30 / 40), then the 4 left), 8 for the others.
        HireCase{"a hundred people: 17 to the players, 8 to the others", 100, 1000, 30, 10, {5, 5, 5, 0, 0}, 13, 4,
                 {5, 3, 0, 0, 0}, true},
        HireCase{"the pool is the limit", 1000, 103, 30, 10, {5, 5, 5, 0, 0}, 13, 4, {5, 3, 0, 0, 0}, true},
        HireCase{"the players have two places: the others take the rest", 100, 1000, 2, 0, {20, 20, 0, 0, 0}, 2, 0,
                 {20, 3, 0, 0, 0}, true},
        HireCase{"the others have one place: the players take the rest", 100, 1000, 30, 10, {1, 0, 0, 0, 0}, 18, 6,
                 {1, 0, 0, 0, 0}, true},
        HireCase{"both short: the hiring shrinks to the places", 100, 1000, 2, 1, {1, 1, 0, 0, 0}, 2, 1,
                 {1, 1, 0, 0, 0}, true},
        HireCase{"fewer than four people hire no one", 3, 1000, 30, 10, {5, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0, 0}, false},
        HireCase{"no vacancies", 100, 1000, 0, 0, {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0, 0}, false}));

// Workers above an allowance are taken out and offered again in the same call. They were employed
// before and are employed after, so neither citizens nor pool changes, although the town has no
// room and the pool is not drawn on.
TEST_F(TownWorkforceTest, AllowanceFollowsTheEfficiencyAndOverStaffedPlacesFreeWorkersForOthers)
{
    slot(merchantOffice(), 0, 0, 15, 20, 50); // allows 10: five over
    slot(merchantOffice(), 1, 1, 0, 10, 55);  // allows ceil(5.5) = 6
    slot(office(1), 0, 5, 0, 10);
    market().setValueA(1000);
    std::uint32_t citizens = 1000; // no room: only the freed workers move
    std::uint32_t pool = 50;
    clearSlotMarks();

    EXPECT_TRUE(Server::DbAccess::hireTownWorkers(town(), citizens, pool));

    // Five freed: 3 (5 x 7 / 10) to the player, 2 to the merchant's open place.
    EXPECT_EQ(merchantOffice().settings.worker[0], 10);
    EXPECT_EQ(merchantOffice().settings.worker[1], 2);
    EXPECT_EQ(office(1).settings.worker[0], 3);
    EXPECT_EQ(citizens, 1000u);
    EXPECT_EQ(pool, 50u);
    // Both places must be marked, the one that lost workers as well as the one that gained them.
    EXPECT_EQ(merchantOffice().settings.changeMask & 0x3, 0x3);
}

// ---- The day ----

struct ArrivalCase {
    // The two periods are countdowns in days, given as they stand before and after a single day.
    std::string name;
    std::uint8_t mood;
    bool crisis;
    std::uint8_t school;
    std::array<std::uint8_t, 2> periods;
    std::uint32_t pool;
    std::uint32_t poolAfter;
    std::array<std::uint8_t, 2> periodsAfter;
};

std::ostream& operator<<(std::ostream& out, const ArrivalCase& c) { return out << c.name; }

class ArrivalTest : public TownWorkforceTest, public ::testing::WithParamInterface<ArrivalCase> {};

// The offices have no vacancies, so the change in the pool is the day's newcomers alone. A mood of
// 50 is enough in ordinary times, while in a crisis 50 brings nobody and 61 does.
TEST_P(ArrivalTest, NewcomersJoinThePoolUpToTheTownsShare)
{
    const ArrivalCase& c = GetParam();
    town().setPercentValue(c.mood);
    town().status.flagWord |= c.crisis ? kCrisis : 0;
    town().status.universityState = c.school;
    town().setCountdowns(c.periods);
    settle(2000, c.pool, 5000);
    houses(5);

    Server::DbAccess::updateTownPopulation(m_server.context(), town());

    EXPECT_EQ(market().sailors(), c.poolAfter);
    // The market keeps the day's net change in a small field; the cast to a signed type makes a
    // loss of people comparable too.
    EXPECT_EQ(static_cast<std::int16_t>(market().smallValue()), static_cast<std::int16_t>(c.poolAfter - c.pool));
    EXPECT_EQ(town().countdowns(), c.periodsAfter);
    EXPECT_EQ(market().countValue(), 2000u) << "nobody was hired";
}

// 2000 citizens: sqrt(2625) = 51.2; the share is 2000 x mood / D + 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrivalTest,
    ::testing::Values(ArrivalCase{"plain days: a fifth of the root", 70, false, 0, {0, 0}, 0, 10, {0, 0}},
                      ArrivalCase{"a school: three tenths", 70, false, 2, {0, 0}, 0, 15, {0, 0}},
                      ArrivalCase{"the first period", 70, false, 0, {4, 0}, 0, 30, {3, 0}},
                      ArrivalCase{"the second period, both count down", 70, false, 0, {4, 1}, 0, 40, {3, 0}},
                      ArrivalCase{"never above the share of 33", 70, false, 0, {0, 0}, 30, 33, {0, 0}},
                      ArrivalCase{"a middling mood without crisis", 50, false, 0, {0, 0}, 0, 10, {0, 0}},
                      ArrivalCase{"a middling mood in crisis", 50, true, 0, {0, 0}, 0, 0, {0, 0}},
                      ArrivalCase{"a good mood even in crisis", 61, true, 0, {0, 0}, 0, 10, {0, 0}},
                      ArrivalCase{"a poor mood", 40, false, 0, {0, 0}, 0, 0, {0, 0}}));

TEST_F(TownWorkforceTest, TheLeaguesTaskForASovereignInNeedKeepsNewcomersFromItsRegion)
{
    town().setPercentValue(70);
    town().region = 2;
    houses(5);
    // Puts the town back to 2000 citizens and an empty pool each time, so the result is the
    // newcomers of that one day and the two calls can be compared.
    const auto poolAfterDay = [this] {
        settle(2000, 0, 5000);
        Server::DbAccess::updateTownPopulation(m_server.context(), town());
        return market().sailors();
    };
    // Each of these three differs from the blocking task in exactly one point: stage, region or
    // kind. They stay in the world when the matching task is added below, which shows that one
    // match among several is enough.
    openTask(19, 8, 2); // closed: cooling down
    openTask(19, 6, 3); // another region
    openTask(18, 6, 2); // another task
    EXPECT_EQ(poolAfterDay(), 10u);
    openTask(19, 6, 2);
    EXPECT_EQ(poolAfterDay(), 0u);
}

TEST_F(TownWorkforceTest, IdlePeopleAboveTheShareLeaveAndTheNetChangeIsStoredForTheClients)
{
    // The pool stands 100 above the share, and one day takes ten of them, in line with the rate of
    // 0.1 set for the beggars. The surplus shrinks over days instead of leaving at once.
    settle(2000, 133, 5000); // a share of 33 at mood 70
    town().setPercentValue(70);
    houses(5);
    market().clearSecondChangeBits();

    Server::DbAccess::updateTownPopulation(m_server.context(), town());

    EXPECT_EQ(market().sailors(), 123u);
    EXPECT_EQ(static_cast<std::int16_t>(market().smallValue()), -10);
    EXPECT_NE(market().secondChangeBits() & Database::TradeContainer::kSailorsChanged, 0u);
    EXPECT_NE(market().secondChangeBits() & Database::TradeContainer::kSmallValueChanged, 0u);
}

// The first value drops by one a day, the second by a tenth: 100 becomes 90 and 10 becomes 9. The
// second run checks that a day counter at 0 stays there instead of wrapping round in its unsigned
// byte.
TEST_F(TownWorkforceTest, TheDayCounterAndTheArrivalsCounterRunDown)
{
    settle(2000, 0, 5000);
    houses(5);
    town().setByteB(5);
    town().setStateValue(100);
    town().clearChangeBits();

    Server::DbAccess::updateTownPopulation(m_server.context(), town());
    EXPECT_EQ(town().byteB(), 4);
    EXPECT_EQ(town().stateValue(), 90);
    EXPECT_NE(town().changeBits() & Database::Town::kByteBChanged, 0u);
    EXPECT_NE(town().changeBits() & Database::Town::kStateValueChanged, 0u);

    town().setByteB(0);
    town().setStateValue(10);
    Server::DbAccess::updateTownPopulation(m_server.context(), town());
    EXPECT_EQ(town().byteB(), 0);
    EXPECT_EQ(town().stateValue(), 9);
}

struct LimitCase {
    std::string name;
    std::uint32_t citizens;
    std::uint8_t churchStage;
    int hired;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }

class SizeLimitTest : public TownWorkforceTest, public ::testing::WithParamInterface<LimitCase> {};

// Near the limit only the gap to 10000 is offered for hiring: at 9990 that is ten people, so two
// workers are hired and the pool ends at 92. People held back must return to the pool afterwards,
// which the expectation on sailors() checks.
TEST_P(SizeLimitTest, BelowTheThirdChurchStageTheTownHiresNoOnePastTenThousand)
{
    const LimitCase& c = GetParam();
    slot(merchantOffice(), 0, 0, 0, 100);
    // A mood of 60 in crisis brings nobody new, and the pool of 100 is within the town's share.
    town().setPercentValue(60);
    town().status.flagWord |= kCrisis;
    town().status.buildingStage = c.churchStage;
    settle(c.citizens, 100, 20000);
    houses(20);

    Server::DbAccess::updateTownPopulation(m_server.context(), town());

    EXPECT_EQ(merchantOffice().settings.worker[0], c.hired);
    EXPECT_EQ(market().sailors(), 100u - 4u * static_cast<std::uint32_t>(c.hired)) << "the rest waited aside";
    EXPECT_EQ(market().countValue(), c.citizens + 4u * static_cast<std::uint32_t>(c.hired));
}

// With 100 idle people 25 workers is the most that can be hired. At 9000 citizens the gap of 1000
// is larger than the pool, so the limit has no effect; stage 2 still has the limit and stage 3
// does not.
INSTANTIATE_TEST_SUITE_P(Cases, SizeLimitTest,
                         ::testing::Values(LimitCase{"ten short of the limit: two workers", 9990, 0, 2},
                                           LimitCase{"at the limit: nobody", 10000, 2, 0},
                                           LimitCase{"past the limit: nobody", 10500, 0, 0},
                                           LimitCase{"the third church stage lifts the limit", 9990, 3, 25},
                                           LimitCase{"below the limit the whole pool is offered", 9000, 0, 25}));

TEST_F(TownWorkforceTest, TheDayLaysOffWhenTheHousesAreFullThePlagueRagesOrThePeopleAreUnhappy)
{
    struct Case {
        const char* name;
        std::uint32_t housing;
        bool plague;
        std::uint32_t level;
        int lost;
    };
    // 4000 citizens, pool 0, mood 30 (a share of 29): emigration takes 10, at level 0 twenty; the plague 40
    // dead, ten workers.
    for (const Case& c : {Case{"over the houses", 3960, false, 4, 10}, Case{"plague", 9000, true, 4, 10},
                          Case{"unhappy", 9000, false, 1, 10}, Case{"very unhappy", 9000, false, 0, 20},
                          Case{"content", 9000, false, 2, 0}}) {
        // The same town serves all cases, so places, flags, level and counts are set afresh each
        // time. settle() must come after slot(): otherwise the recount would see the refilled
        // workers as newly hired and raise the citizens.
        slot(merchantOffice(), 0, 0, 200, 200);
        town().status.flagWord = c.plague ? kPlague : 0;
        town().setWealth(c.level);
        settle(4000, 0, c.housing);
        Server::DbAccess::updateTownPopulation(m_server.context(), town());
        EXPECT_EQ(200 - merchantOffice().settings.worker[0], c.lost) << c.name;
    }
}

// ---- Assigning workers and shrinking the town ----

TEST_F(TownWorkforceTest, AssigningWorkersOffersThePoolOnlyWhenAsked)
{
    slot(merchantOffice(), 0, 0, 0, 50);
    houses(2);
    settle(1000, 100, 2000);

    Server::DbAccess::assignTownWorkers(m_server.context(), town(), false);
    EXPECT_EQ(merchantOffice().settings.worker[0], 0);
    EXPECT_EQ(market().sailors(), 100u);
    EXPECT_EQ(market().countValue(), 1000u);

    Server::DbAccess::assignTownWorkers(m_server.context(), town(), true);
    EXPECT_EQ(merchantOffice().settings.worker[0], 25);
    EXPECT_EQ(market().sailors(), 0u);
    EXPECT_EQ(market().countValue(), 1100u) << "the recount counts four citizens for every worker taken on";
    EXPECT_EQ(market().countA(0), 25);
    EXPECT_GT(town().buildings.at(0)->renter(), 0) << "the houses were handed out again";
}

TEST_F(TownWorkforceTest, ShrinkingToTheHousesLaysOffWhoFindsNoRoom)
{
    slot(merchantOffice(), 0, 0, 100, 100);
    houses(4); // room for 1000
    // The office keeps its own number of houses, which is set here to match the four buildings.
    merchantOffice().settings.houses = 4;
    // Housing is given as 0 on purpose: the call has to work out the 1000 itself before it
    // compares. The 40 people without room are ten workers, all from the merchant because the
    // player employs nobody, and the pool grows from 5 to 45.
    settle(1040, 5, 0);

    Server::DbAccess::shrinkTownToHousing(m_server.context(), town());

    EXPECT_EQ(merchantOffice().settings.worker[0], 90);
    EXPECT_EQ(market().sailors(), 45u);
    EXPECT_EQ(market().countValue(), 1000u);
    EXPECT_EQ(market().valueA(), 1000u);
}

// Town 1 was planned without a market. The three calls without an expectation pass by returning
// normally, and hiring has to report no change even though people are on offer.
TEST_F(TownWorkforceTest, ATownWithoutAMarketIsLeftAlone)
{
    Server::DbAccess::updateTownPopulation(m_server.context(), town(1));
    Server::DbAccess::assignTownWorkers(m_server.context(), town(1), true);
    Server::DbAccess::shrinkTownToHousing(m_server.context(), town(1));
    std::uint32_t citizens = 100;
    std::uint32_t pool = 100;
    EXPECT_FALSE(Server::DbAccess::hireTownWorkers(town(1), citizens, pool));
    EXPECT_EQ(pool, 100u);
}

// Runs the steps together on a larger world and compares the client's copy with the server's
// afterwards. Exact numbers are left to the tests above; here it matters that the changes arrive.
TEST(TownWorkforceWorldTest, AFewDaysOfPeopleComingGoingAndChangingJobsReachTheClient)
{
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        for (int i = 0; i < 3; ++i) {
            plan.building({.town = 0, .office = 2, .type = TestSupport::RuleWorld::kTraderHousing});
        }
        plan.building({.town = 0, .office = 2, .type = TestSupport::RuleWorld::kGrainFarm})
            .building({.town = 1, .office = 1, .type = TestSupport::RuleWorld::kMetalWorks});
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        for (std::size_t t = 0; t < TestSupport::RuleWorld::kTowns; ++t) {
            Database::Town& town = TestSupport::RuleWorld::town(w, t);
            for (const auto& office : town.offices) {
                // The office figures are refreshed before the town's totals, since the totals are
                // drawn from the offices. Pool and moods are set after the recount so that they
                // hold when the days begin.
                Server::DbAccess::refreshOfficeStatistics(server.context(), *office);
            }
            Server::DbAccess::recountTownTotals(server.rules(), town);
            town.market()->setSailors(400);
            town.setPercentValue(75);
            town.setStateValue(50);
        }
        // Town 0 has room for more; town 1 has no houses to speak of; town 2 suffers the plague.
        TestSupport::RuleWorld::town(w, 0).market()->setCountValue(300);
        TestSupport::RuleWorld::town(w, 1).market()->setCountValue(300);
        TestSupport::RuleWorld::town(w, 2).setStatusFlag2(true);
        // Town 0 gets a first round of hiring from its pool before the days run, with mood 75 to
        // bring in more people on the way.
        Server::DbAccess::assignTownWorkers(server.context(), TestSupport::RuleWorld::town(w, 0), true);
        for (std::uint32_t d = 0; d < 4; ++d) {
            for (std::size_t t = 0; t < TestSupport::RuleWorld::kTowns; ++t) {
                Server::DbAccess::updateTownPopulation(server.context(), TestSupport::RuleWorld::town(w, t));
            }
        }
        // Shrinking comes after the last day, so town 1 ends with a further round of changes that
        // the client must also have received.
        Server::DbAccess::shrinkTownToHousing(server.context(), TestSupport::RuleWorld::town(w, 1));
    });
    EXPECT_TRUE(world.clientAgrees());
    std::uint32_t employed = 0;
    // Only reads the world, after the comparison. The sum guards against a run in which nothing
    // was hired and the client would agree trivially.
    world.run([&employed](Server::ServerData&, Database::World& w) {
        for (const auto& office : TestSupport::RuleWorld::town(w, 0).offices) {
            for (const std::uint16_t workers : office->settings.worker) {
                employed += workers;
            }
        }
    });
    EXPECT_GT(employed, 0u) << "the town took people on";
}

} // namespace
