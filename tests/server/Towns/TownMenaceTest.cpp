// The town menace: whose office is struck, which offices are passed over and where the search
// goes on, how guards drive the thugs off, the four outcomes, and what the victim and the
// chronicle are told; through the menace event too.
#include "server/ServerFixture.h"

#include "core/MT19937.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventTownMenace.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RowTable.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/TownMenace.h"
#include "server/World/EventRules.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

constexpr std::uint32_t kNow = 100000;
// Chronicle lines are stamped with the start of the day, and the low eight bits of a time are the
// time within the day. Clearing them turns 100000 into 99840, the time that line() expects.
constexpr std::uint32_t kDay = kNow & ~0xFFu;
constexpr std::uint8_t kChronicleMenace = 65;
constexpr std::uint32_t kWorkersPerBusiness = 10;
constexpr std::uint8_t kGrain = 2;
constexpr std::uint8_t kBeer = 12;
constexpr std::uint8_t kGrainFarm = 2;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kTraderOffice = 47;
constexpr std::uint8_t kDepot = 48;
// A quarter of the 32-bit range of a draw. Each level of protection covers one such quarter, so
// level 1 repels draws up to this value and level 2 draws up to twice it.
constexpr std::uint32_t kQuarter = 1u << 30;
// Both the limit and the starting counter of the victim's menace in each region, so every test
// begins with the menace just ripe.
constexpr std::uint8_t kRipeAt = 20;

using Server::DbAccess::kMenaceDamage;
using Server::DbAccess::kMenaceRepelled;
using Server::DbAccess::kMenaceRobbery;
using Server::DbAccess::kMenaceRumours;
using Server::DbAccess::kMenaceStrike;

// Four towns, the first three in region 0, the last in region 1. Trader 0, a player, has the first
// office of town 0; trader 1, the victim, has offices in every town (offices 1 to 4, town 0 to 3).
class TownMenaceTest : public ServerTest::ServerFixture {
protected:
    // Builds the planned world through the real createWorld path. The plan has to be complete
    // before createWorld runs, because the creator hook calls m_plan.build() at that moment. The
    // menace counters come last, since they belong to traders of the finished world.
    TownMenaceTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->tradeSystem.workersPerBuilding.fill(kWorkersPerBusiness);
        m_plan.time(kNow);
        for (std::uint8_t region : {0, 0, 0, 1}) {
            m_plan.town({.region = region, .market = true});
        }
        m_plan.trader({.home = 0, .player = true}).trader({.home = 1, .player = true}).office(0, 0);
        // The victim's offices are added after the bystander's. In town 0 the victim therefore
        // stands second in the office list, which the target search and the office() helper both
        // depend on.
        for (std::size_t t = 0; t < 4; ++t) {
            m_plan.office(1, t);
        }
        // An office without storage cannot be struck, and equip() writes straight into the
        // storage, so all five offices get an empty one.
        for (std::size_t o = 0; o < 5; ++o) {
            m_plan.officeAt(o).storage = Core::makeRef<Database::LimitedContainer>();
        }
        Database::RowTable sites;
        sites.rows.resize(8);
        m_plan.world().initializeSettings(sites, {}, 0, 0, 0, false);
        // The creator is replaced before createWorld, so that the world is the one laid out in
        // m_plan, whatever settings are passed.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Drops what creating the world may have queued, so that a later flush() holds what the
        // test itself caused.
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        // Only the victim gets a ripe menace, and in both regions. The bystander's limits keep
        // their defaults, which the target test relies on when it expects his office to be passed
        // over.
        for (std::uint32_t region = 0; region < 2; ++region) {
            victim().playerData->setMenaceLimit(region, kRipeAt);
            victim().playerData->setMenaceCounter(region, kRipeAt);
        }
    }
    ~TownMenaceTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town(std::size_t i) { return *world().towns().at(i); }
    Database::Trader& bystander() { return *world().traders().at(0); }
    Database::Trader& victim() { return *world().traders().at(1); }
    // The victim's office in the town.
    Database::Office& office(std::size_t t) { return *town(t).offices.at(t == 0 ? 1 : 0); }
    std::uint8_t counter(std::uint32_t region) { return victim().playerData->menaceCounter(region); }

    // Capacities of the office's first slots (grain) in workers, and its storage's beer.
    static void equip(Database::Office& target, std::initializer_list<std::uint16_t> capacities, std::uint32_t beer)
    {
        // Only as many slots as there are capacities are written; later slots keep what an earlier
        // call left. Cases that need a clean office reset settings first. The beer amount replaces
        // the old stock and is not added to it, and the storage must exist.
        std::size_t slot = 0;
        for (const std::uint16_t capacity : capacities) {
            target.settings.slotGood[slot] = kGrain;
            target.settings.workerMax[slot] = capacity;
            ++slot;
        }
        target.storage->setGoods(kBeer, beer, 20.0f);
    }
    Database::Building& addBuilding(Database::Office& target, std::uint8_t type, bool finished = true)
    {
        // A finished building is one without a construction. For an unfinished one a construction
        // with a counter of 3 is attached, which keeps it out of the depots that want guards and
        // out of the buildings that can be damaged.
        Database::Building& building = TestSupport::TestWorld::addBuilding(*target.town, &target, type, {});
        if (!finished) {
            building.construction = Database::BuildingConstruction::create();
            building.construction->setCounter(3);
        }
        return building;
    }

    std::uint32_t nextDraw()
    {
        // Peeks at the next draw on a copy, so the server's generator does not advance. Comparing
        // the peek before and after a call shows whether the call drew anything.
        Core::MT19937 copy = m_server.random();
        return copy.nextUInt32();
    }
    // The server's generator from the first seed whose draws satisfy the wish.
    void seedWhere(const std::function<bool(Core::MT19937&)>& wish)
    {
        // The wish is tried on a scratch generator and may take several draws from it. The server
        // is then seeded afresh with the same seed, so its next draws are exactly those the wish
        // accepted. The search has no upper bound: a wish that no seed can meet would loop until
        // the test is killed.
        for (std::uint32_t seed = 1;; ++seed) {
            Core::MT19937 generator(seed);
            if (wish(generator)) {
                m_server.random().seed(seed);
                return;
            }
        }
    }
    // The chronicle's menace lines since the lines were last forgotten.
    std::vector<Database::ChronicleEntry> menaceLines()
    {
        // Starts at the mark set by forgetLines() and skips other kinds of entry, so unrelated
        // chronicle lines do not disturb the counts.
        std::vector<Database::ChronicleEntry> lines;
        const auto& entries = world().chronicle().entries;
        for (std::size_t i = m_seenLines; i < entries.size(); ++i) {
            if (entries[i].kind == kChronicleMenace) {
                lines.push_back(entries[i]);
            }
        }
        return lines;
    }
    // Moves the mark to the end of the chronicle; the entries themselves stay in the world.
    void forgetLines() { m_seenLines = world().chronicle().entries.size(); }
    Database::ChronicleEntry line(std::size_t t, std::uint8_t outcome, std::uint32_t value = 0)
    {
        return {kDay, value, town(t).index, outcome, kChronicleMenace};
    }
    // Whether the stream tells the victim of the menace in the town.
    bool told(const std::vector<std::uint8_t>& stream, std::size_t t, std::uint8_t outcome, std::uint32_t value)
    {
        // Builds the expected message byte by byte: the action type, then the ids of victim and
        // town and the value as 32-bit words with the lowest byte first, then the outcome, 14
        // bytes in all. It is searched for anywhere in the stream, so other actions may come
        // before or after it.
        std::vector<std::uint8_t> action{static_cast<std::uint8_t>(Shared::Sv2ClActionType::MessageRival)};
        for (const std::uint32_t word : {m_server.translation().getId(victim()), m_server.translation().getId(town(t)),
                                         value}) {
            for (int shift = 0; shift < 32; shift += 8) {
                action.push_back(static_cast<std::uint8_t>(word >> shift));
            }
        }
        action.push_back(outcome);
        return std::search(stream.begin(), stream.end(), action.begin(), action.end()) != stream.end();
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
    std::size_t m_seenLines = 0;
};

// ---- The target ----

TEST_F(TownMenaceTest, TheTargetIsTheFirstOfficeWhoseOwnersMenaceHasRipenedInTheRegion)
{
    equip(office(0), {50}, 0);
    Database::Trader* trader = nullptr;
    Database::Office* target = nullptr;
    ASSERT_TRUE(Server::DbAccess::findMenaceTarget(town(0), trader, target));
    EXPECT_EQ(trader, &victim());
    EXPECT_EQ(target, &office(0)) << "the bystander's office comes first, but its owner is not menaced";

    // The bystander's counter was not touched, so lowering his limit to 0 is enough to make him
    // ripe. His office stands first in the town and now wins over the victim's, which is ripe as
    // well.
    bystander().playerData->setMenaceLimit(0, 0);
    ASSERT_TRUE(Server::DbAccess::findMenaceTarget(town(0), trader, target));
    EXPECT_EQ(trader, &bystander()) << "a limit of 0 is reached at once";

    bystander().playerData->setMenaceLimit(0, kRipeAt);
    // One below the limit is not ripe: 19 against 20. The counter of 25 in region 1 must not help,
    // because town 0 lies in region 0.
    victim().playerData->setMenaceCounter(0, kRipeAt - 1);
    victim().playerData->setMenaceCounter(1, kRipeAt + 5); // ripe only elsewhere
    EXPECT_FALSE(Server::DbAccess::findMenaceTarget(town(0), trader, target));
    const std::uint32_t draw = nextDraw();
    Server::DbAccess::runTownMenace(m_server, town(0));
    EXPECT_EQ(nextDraw(), draw) << "nothing drawn";
    EXPECT_TRUE(menaceLines().empty());
}

TEST_F(TownMenaceTest, AnOfficeNeedsFiveBusinessesOrMoreThan200UnitsToBeStruck)
{
    // Each case gives the slot capacities in workers, at ten workers per business, and the beer in
    // storage. The thresholds are tested from both sides: 40 workers make 4 businesses and 50 make
    // 5, while 200 units are too few and 201 enough.
    struct Case {
        const char* what;
        std::initializer_list<std::uint16_t> capacities;
        std::uint32_t beer;
        bool storage;
        bool struck;
    };
    const Case cases[] = {
        {"4 businesses, 200 units", {40}, 200, true, false},
        {"5 businesses", {50}, 0, true, true},
        {"201 units", {40}, 201, true, true},
        {"whole businesses per slot: 25 + 25 workers are 4", {25, 25}, 200, true, false},
        {"5 businesses over two slots", {30, 29, 10}, 0, true, true},
        {"no storage", {90}, 0, false, false},
    };
    for (const Case& c : cases) {
        Database::Office& target = office(0);
        // Slots and storage are renewed for each case, as equip() would leave the further slots of
        // the previous case in place and the case before may have changed the stock.
        target.settings = {};
        target.storage = Core::makeRef<Database::LimitedContainer>();
        equip(target, c.capacities, c.beer);
        // The storage is removed after equip(), which needs it. With 90 workers the office has 9
        // businesses, so the missing storage alone decides that it is not struck.
        if (!c.storage) {
            target.storage = nullptr;
        }
        const std::size_t before = menaceLines().size();
        // The counter is not made ripe again between cases. menaceOffice is called directly and
        // judges the office alone; whether the menace is ripe is decided earlier, by
        // findMenaceTarget.
        EXPECT_EQ(Server::DbAccess::menaceOffice(target, m_server), c.struck) << c.what;
        EXPECT_EQ(menaceLines().size(), before + (c.struck ? 1 : 0)) << c.what;
    }
}

TEST_F(TownMenaceTest, ASlotWithoutGoodOrWithoutWorkersPerBusinessCountsNoBusinesses)
{
    TestSupport::RecordedReports reports;
    // Beer now has no workers per business, a figure the capacity would be divided by. Slot 1 must
    // count as nothing and be reported, and slot 2, which has no good, must count as nothing too.
    // At ten workers each, 500 would have added 50 businesses; as it is, the 4 of slot 0 are too
    // few.
    m_rules->tradeSystem.workersPerBuilding[kBeer] = 0;
    Database::Office& target = office(0);
    equip(target, {40}, 0);
    target.settings.slotGood[1] = kBeer;
    target.settings.workerMax[1] = 500;
    target.settings.slotGood[2] = Database::kNoGood;
    target.settings.workerMax[2] = 500;
    EXPECT_FALSE(Server::DbAccess::menaceOffice(target, m_server));
    ASSERT_FALSE(reports.lines().empty()) << "the rules' missing figure is reported";
    EXPECT_NE(reports.lines().back().find("no workers per business"), std::string::npos);
}

TEST_F(TownMenaceTest, AnOfficeThatCannotBeStruckPassesTheMenaceToTheOwnersOfficesInTheRegion)
{
    // Town 1's office is passed over too; town 2's is struck, whichever the draw takes first;
    // town 3 lies in another region.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        forgetLines();
        // The strike of the previous round spent the menace, and without a ripe counter
        // findMenaceTarget would find nobody in town 0.
        victim().playerData->setMenaceCounter(0, kRipeAt);
        m_server.random().seed(seed);
        // Offices 0 and 1 stay below both thresholds, with 4 businesses and 200 units, and 1
        // business and 10 units. Office 2 has 6 businesses. Office 3 would qualify on either count
        // but lies in region 1, so a line for town 3 would mean that the search had left the
        // region.
        equip(office(0), {40}, 200);
        equip(office(1), {10}, 10);
        equip(office(2), {60}, 0);
        equip(office(3), {60}, 900);
        Server::DbAccess::runTownMenace(m_server, town(0));
        const auto lines = menaceLines();
        ASSERT_EQ(lines.size(), 1u) << "seed " << seed;
        EXPECT_EQ(lines[0].word, town(2).index) << "seed " << seed;
        EXPECT_EQ(counter(0), 0u) << "seed " << seed << ": the menace is spent";
        // Counters are kept per region, so a strike in region 0 must leave the one of region 1 as
        // it was.
        EXPECT_EQ(counter(1), kRipeAt) << "seed " << seed;
    }

    // Nothing to strike anywhere in the region: nothing happens, and the menace stays ripe.
    forgetLines();
    victim().playerData->setMenaceCounter(0, kRipeAt);
    // Office 2 drops to 4 businesses without goods, and so the last office of the region that
    // could be struck is gone. The counter may be reset only after a strike, otherwise the menace
    // would be lost without effect.
    equip(office(2), {40}, 0);
    Server::DbAccess::runTownMenace(m_server, town(0));
    EXPECT_TRUE(menaceLines().empty());
    EXPECT_EQ(counter(0), kRipeAt);
}

// ---- Guards ----

TEST_F(TownMenaceTest, EachLevelOfProtectionDrivesOffAQuarterOfTheAttemptsAndLevel0OnlyTheDrawOf0)
{
    // The predicate picks the first draw of menaceOffice, the one set against the protection. An
    // attempt is repelled when that draw is at most the level times kQuarter; at level 0 that
    // leaves the draw of 0.
    struct Case {
        const char* what;
        std::uint32_t depots;
        std::uint8_t guards;
        std::function<bool(std::uint32_t)> draw;
        bool repelled;
    };
    // The windows lie close to the limits to catch a wrong comparison: the two level 1 cases stay
    // within 2^23 of kQuarter, below and above it. The last case uses a draw between one and two
    // quarters, which level 2 would repel and level 1 lets through, so it tells the two levels
    // apart.
    const Case cases[] = {
        // Two finished depots want trunc(sqrt(4)) = 2 guards: none at all is level 0.
        {"level 0, a tiny draw", 2, 0, [](std::uint32_t x) { return x != 0 && x < (1u << 22); }, false},
        // Without depots and without guards: level 1.
        {"level 1, just under a quarter", 0, 0,
         [](std::uint32_t x) { return x <= kQuarter && x > kQuarter - (1u << 23); }, true},
        {"level 1, just over a quarter", 0, 0,
         [](std::uint32_t x) { return x > kQuarter && x < kQuarter + (1u << 23); }, false},
        // More guards than the depots want: level 2.
        {"level 2, under a half", 0, 1, [](std::uint32_t x) { return x > kQuarter && x <= 2 * kQuarter; }, true},
        {"level 2, over a half", 0, 1, [](std::uint32_t x) { return x > 2 * kQuarter; }, false},
        {"level 1 with depots: 2 guards for 2", 2, 2, [](std::uint32_t x) { return x > kQuarter && x <= 2 * kQuarter; },
         false},
    };
    Database::Office& target = office(0);
    equip(target, {50}, 0);
    for (const Case& c : cases) {
        // The depots of the previous case would raise the number of guards wanted, so each case
        // starts without buildings.
        target.buildings.clear();
        addBuilding(target, kDepot, false); // an unfinished depot wants no guards
        for (std::uint32_t depot = 0; depot < c.depots; ++depot) {
            addBuilding(target, kDepot);
        }
        // The guards on duty are read from byteA of the office settings, and the case's number
        // goes there.
        target.settings.byteA = c.guards;
        forgetLines();
        victim().playerData->setMenaceCounter(0, kRipeAt);
        seedWhere([&](Core::MT19937& g) { return c.draw(g.nextUInt32()); });
        m_server.translation().getId(victim());
        m_server.translation().getId(town(0));

        ASSERT_TRUE(Server::DbAccess::menaceOffice(target, m_server)) << c.what;
        const auto lines = menaceLines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].extra == kMenaceRepelled, c.repelled) << c.what;
        // Flushed in every case, also when the stream is not examined, so that one case's message
        // cannot satisfy the check of the next.
        const std::vector<std::uint8_t> stream = flush();
        if (c.repelled) {
            EXPECT_EQ(lines[0], line(0, kMenaceRepelled)) << c.what;
            EXPECT_TRUE(told(stream, 0, kMenaceRepelled, 0)) << c.what;
        }
        EXPECT_EQ(counter(0), 0u) << c.what << ": a counter of 20 starts again from 0 either way";
    }
}

// ---- The outcomes ----

TEST_F(TownMenaceTest, TheOutcomeIsDrawnAmongThosePossibleCarriedOutAndReported)
{
    // Five businesses and 300 units: all four outcomes; no guards, no depots: level 1.
    struct Case {
        // possible is how many outcomes the office allows and pick is the remainder of the second
        // draw that selects one of them, in the order damage, strike, rumours, robbery. With 4
        // businesses only robbery is left, at index 0; with 100 units robbery drops out and three
        // remain.
        std::uint32_t businesses;
        std::uint32_t beer;
        std::uint32_t possible;
        std::uint32_t pick;
        std::uint8_t outcome;
    };
    const Case cases[] = {
        {5, 300, 4, 0, kMenaceDamage}, {5, 300, 4, 1, kMenaceStrike}, {5, 300, 4, 2, kMenaceRumours},
        {5, 300, 4, 3, kMenaceRobbery}, {4, 300, 1, 0, kMenaceRobbery}, {5, 100, 3, 2, kMenaceRumours},
    };
    for (const Case& c : cases) {
        Database::Office& target = office(0);
        target.settings = {};
        target.storage = Core::makeRef<Database::LimitedContainer>();
        equip(target, {static_cast<std::uint16_t>(c.businesses * kWorkersPerBusiness)}, c.beer);
        target.settings.efficiency[0] = 80;
        target.buildings.clear();
        // A finished farm gives the damage outcome something to hit. The reputation of 500 and the
        // 100 sailors below serve the rumours and the strike in the same way, so each outcome
        // leaves one visible trace and the other values show that nothing else happened.
        Database::Building& farm = addBuilding(target, kGrainFarm);
        victim().setReputation(&town(0), 500);
        town(0).market()->setSailors(100);
        forgetLines();
        victim().playerData->setMenaceCounter(0, kRipeAt);
        // The first draw must exceed a quarter, or the level 1 protection would drive the thugs
        // off before an outcome is drawn. The second then selects the outcome.
        seedWhere([&](Core::MT19937& g) { return g.nextUInt32() > kQuarter && g.nextUInt32() % c.possible == c.pick; });
        // Skips the draws for the guards and for the outcome, so the third is the one a robbery
        // uses. Beer is the only stock, hence a single draw: with 300 units it is taken modulo 60
        // + 30 = 90, a loss of 0 to 89.
        Core::MT19937 copy = m_server.random();
        copy.nextUInt32();
        copy.nextUInt32();
        const std::uint32_t robbed = copy.nextUInt32() % (c.beer / 5 + c.beer / 10);

        ASSERT_TRUE(Server::DbAccess::menaceOffice(target, m_server));
        const std::uint32_t value = c.outcome == kMenaceRobbery ? robbed : 0;
        EXPECT_EQ(menaceLines(), std::vector<Database::ChronicleEntry>{line(0, c.outcome, value)});
        const std::vector<std::uint8_t> stream = flush();
        EXPECT_TRUE(told(stream, 0, c.outcome, value));
        EXPECT_EQ(counter(0), 0u);
        EXPECT_EQ(farm.construction != nullptr, c.outcome == kMenaceDamage) << "the farm is damaged";
        EXPECT_EQ(town(0).market()->sailors(), c.outcome == kMenaceStrike ? 50u : 100u);
        EXPECT_EQ(target.settings.efficiency[0], 80) << "a strike restores the efficiency";
        // Rumours take three points for every whole ten of reputation: 500 loses 150 and becomes
        // 350.
        EXPECT_EQ(victim().findReputationEntry(&town(0))->value, c.outcome == kMenaceRumours ? 350 : 500);
        EXPECT_EQ(target.storage->amount(kBeer), c.beer - value);
        farm.construction = nullptr;
    }
}

// Of the five buildings only the finished farm and the finished metal works can be hit. The trader
// office and type 19 are not production buildings, and the first metal works is still under
// construction. The remainder of one draw by 2 picks from these two in list order, so an even draw
// hits the farm.
TEST_F(TownMenaceTest, DamageFallsOnAFinishedProductionBuildingOfTheOffice)
{
    Database::Office& target = office(0);
    addBuilding(target, kTraderOffice);
    addBuilding(target, kMetalWorks, false);
    Database::Building& farm = addBuilding(target, kGrainFarm);
    addBuilding(target, 19); // above the production types
    Database::Building& works = addBuilding(target, kMetalWorks);
    const std::uint32_t draw = nextDraw();
    Server::DbAccess::damageOfficeBusiness(target, m_server);
    flush();
    Database::Building& damaged = draw % 2 == 0 ? farm : works;
    Database::Building& spared = draw % 2 == 0 ? works : farm;
    EXPECT_NE(damaged.construction, nullptr);
    EXPECT_EQ(spared.construction, nullptr);
    for (const auto& building : target.buildings) {
        // Metal works are left out because the unfinished one has a construction from the start;
        // the finished one is already covered as damaged or spared.
        if (building.get() != &damaged && building->type != kMetalWorks) {
            EXPECT_EQ(building->construction, nullptr) << int{building->type};
        }
    }

    // Nothing to damage: nothing drawn.
    Database::Office& empty = office(1);
    addBuilding(empty, kTraderOffice);
    const std::uint32_t untouched = nextDraw();
    Server::DbAccess::damageOfficeBusiness(empty, m_server);
    EXPECT_EQ(nextDraw(), untouched);
}

TEST_F(TownMenaceTest, AStrikeRestoresTheEfficienciesHalvesThePoolAndRewritesTheDaysPoolChange)
{
    // The pool is halved rounding down, and the day's change becomes the halved pool minus the
    // previous change, held between -200 and 0. For 100 and 80 that is 50 - 80 = -30; for 100 and
    // 300 the -250 is cut to -200; for 101 and 30 the 20 becomes 0.
    struct Case {
        std::uint32_t pool;
        std::int16_t previous;
        std::uint32_t halved;
        std::int16_t change;
    };
    const Case cases[] = {
        {101, 30, 50, 0},     // 50 - 30 above 0
        {100, 80, 50, -30},   // 50 - 80
        {100, 300, 50, -200}, // 50 - 300 below -200
        {0, -20, 0, 0},       // 0 + 20
        {1, 1, 0, -1},
    };
    Database::Office& target = office(0);
    Database::TradeContainer& market = *town(0).market();
    for (const Case& c : cases) {
        target.settings.efficiency = {100, 60, 10, 4, 0};
        // The mask and the market's change bits are cleared first, so that what is set afterwards
        // comes from the strike.
        target.settings.changeMask = 0;
        market.setSailors(c.pool);
        // The change is signed but stored as an unsigned 16-bit value: -20 goes in as 65516, and
        // the check below casts it back.
        market.setSmallValue(static_cast<std::uint16_t>(c.previous));
        market.clearSecondChangeBits();

        Server::DbAccess::strikeOffice(target, m_server.context());
        EXPECT_EQ(target.settings.efficiency, (std::array<std::uint8_t, 5>{100, 60, 10, 4, 0}));
        // Bits 0 and 1 stand for the slots at 100 and 60. The slots at 10, 4 and 0 keep their
        // values too but are not marked as changed.
        EXPECT_EQ(target.settings.changeMask, 0x3) << "the restored slots";
        EXPECT_EQ(market.sailors(), c.halved) << c.pool;
        EXPECT_EQ(static_cast<std::int16_t>(market.smallValue()), c.change) << c.pool << " " << c.previous;
        // The sailors' bit is expected only when the number really changed, so an empty pool,
        // whose half is 0 again, leaves it unset.
        EXPECT_EQ((market.secondChangeBits() & Database::TradeContainer::kSailorsChanged) != 0, c.pool != c.halved);
    }

    // An office without a town still gets its efficiencies back.
    const Core::RefPtr<Database::Town> kept = target.town;
    target.town = nullptr;
    target.settings.efficiency = {100, 60, 10, 4, 0};
    Server::DbAccess::strikeOffice(target, m_server.context());
    target.town = kept;
    EXPECT_EQ(target.settings.efficiency, (std::array<std::uint8_t, 5>{100, 60, 10, 4, 0}));
}

// The loss is the reputation divided by ten, rounded down, times three: 95 loses 9 * 3 = 27 and
// keeps 68, while 9 loses nothing. Zero and negative reputations stay as they are.
TEST_F(TownMenaceTest, RumoursCostThreeTenthsOfAPositiveReputationInWholeTens)
{
    struct Case {
        std::optional<std::int32_t> reputation;
        std::optional<std::int32_t> after;
    };
    // The case without a reputation has to come first. The later ones call setReputation, after
    // which the owner has an entry for the town and its absence could no longer be tested.
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {95, 68}, {1000, 700}, {9, 9}, {10, 7}, {0, 0}, {-300, -300},
    };
    Database::Trader& owner = *office(2).owner;
    for (const Case& c : cases) {
        if (c.reputation) {
            owner.setReputation(&town(2), *c.reputation);
        }
        Server::DbAccess::smearOfficeOwner(office(2), m_server.context());
        const Database::ReputationEntry* entry = owner.findReputationEntry(&town(2));
        ASSERT_EQ(entry != nullptr, c.after.has_value()) << "no entry is made";
        if (entry != nullptr) {
            EXPECT_EQ(entry->value, *c.after) << *c.reputation;
        }
    }
}

TEST_F(TownMenaceTest, ARobberyTakesLessThanThreeTenthsOfEachStockAboveFive)
{
    Database::LimitedContainer& storage = *office(0).storage;
    // The index is the good. Stocks of 5 or less are left alone without a draw; 6 is the smallest
    // that draws, modulo 6 / 5 + 6 / 10 = 1, and so loses nothing. A stock of 41 is drawn modulo 8
    // + 4 = 12 and loses at most 11.
    const std::uint32_t stocks[] = {3, 5, 6, 0, 100, 1000, 41};
    for (std::uint32_t good = 0; good < std::size(stocks); ++good) {
        storage.setGoods(good, stocks[good], 9.0f);
    }
    // The copy is taken before the robbery and replays its draws in the order of the goods. A draw
    // too many or too few would shift all later amounts, and the comparison of the next draw at
    // the end would fail as well.
    Core::MT19937 copy = m_server.random();
    std::uint32_t expected = 0;
    std::vector<std::uint32_t> left;
    for (const std::uint32_t stock : stocks) {
        const std::uint32_t taken = stock > 5 ? copy.nextUInt32() % (stock / 5 + stock / 10) : 0;
        expected += taken;
        left.push_back(stock - taken);
    }
    EXPECT_EQ(Server::DbAccess::robOfficeStorage(office(0), m_server.context()), expected);
    for (std::uint32_t good = 0; good < std::size(stocks); ++good) {
        EXPECT_EQ(storage.amount(good), left[good]) << good;
    }
    EXPECT_EQ(storage.amount(0), 3u);
    EXPECT_EQ(storage.amount(1), 5u);
    EXPECT_EQ(storage.amount(2), 6u) << "rand(1) takes nothing";
    EXPECT_EQ(nextDraw(), copy.nextUInt32()) << "one draw for each stock above 5";
}

TEST_F(TownMenaceTest, TheReportCapsTheChroniclesValueAndNeedsAWorldAndATown)
{
    m_server.translation().getId(victim());
    m_server.translation().getId(town(0));
    // 3000000000 is above the cap of 2000000000. The chronicle and the message to the victim must
    // both carry the capped value.
    Server::DbAccess::reportMenace(m_server.context(), office(0), kMenaceRobbery, 3000000000u);
    EXPECT_EQ(menaceLines(), std::vector<Database::ChronicleEntry>{line(0, kMenaceRobbery, 2000000000u)});
    EXPECT_TRUE(told(flush(), 0, kMenaceRobbery, 2000000000u));

    Database::Office& homeless = office(1);
    Core::RefPtr<Database::Town> kept = homeless.town;
    homeless.town = nullptr;
    // Without a town there is no place to report, so neither a line nor a message may appear. The
    // count stays at the one line from above, and the stream is empty because the previous flush()
    // took the first message.
    Server::DbAccess::reportMenace(m_server.context(), homeless, kMenaceStrike, 0);
    homeless.town = kept;
    EXPECT_EQ(menaceLines().size(), 1u);
    EXPECT_TRUE(flush().empty());
}

// ---- Through the event ----

TEST_F(TownMenaceTest, TheMenaceEventStrikesOnceAndLeavesTheTown)
{
    equip(office(0), {50}, 0);
    // This local reference keeps the event alive after the town has dropped it from its list, so
    // the pointer can still be looked up at the end.
    auto menace = Core::makeRef<Database::EventTownMenace>();
    menace->setDueTime(kNow);
    town(0).dataPart->events.emplace_back(menace.get());
    EXPECT_EQ((Server::runStoredEvent<Database::Town, Database::EventTownMenace>(m_server, town(0), *menace)), 0u);
    EXPECT_EQ(menaceLines().size(), 1u);
    flush();
    EXPECT_FALSE(Database::contains(town(0).dataPart->events, menace.get()));
}

// Runs the menace on a server whose changes are sent to a client and then compares the two worlds.
// Which outcome runTownMenace draws is left open, so the four outcomes and a report are also
// carried out directly, and the client has to follow each of them.
TEST(TownMenaceWorldTest, TheClientSeesWhatTheMenaceDid)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, Role::Player);
        Database::Town& home = RuleWorld::town(w, 0);
        Database::Office& office = *player.findOffice(&home);
        // Sets the counter to the player's own limit, whatever that is, so the menace is ripe. The
        // counter of 0 after the run shows that it was spent.
        player.playerData->setMenaceCounter(home.region, player.playerData->menaceLimit(home.region));
        player.setReputation(&home, 400);
        office.settings.efficiency[0] = 70;
        home.market()->setSailors(90);
        Server::DbAccess::runTownMenace(server, home);
        EXPECT_EQ(player.playerData->menaceCounter(home.region), 0u);
        Server::DbAccess::strikeOffice(office, server.context());
        Server::DbAccess::smearOfficeOwner(office, server.context());
        Server::DbAccess::damageOfficeBusiness(office, server);
        Server::DbAccess::robOfficeStorage(office, server.context());
        Server::DbAccess::reportMenace(server.context(), office, kMenaceRobbery, 12);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
