// A new world: the least-used name choice and its draws, the shuffles, the deal of the towns'
// production goods, the towns' first elections and upgrade checks, the world's first events, the
// number of towns of each game, and one whole world of the data set that a seed makes alike on
// every run, after a save and load and in a client given it whole.
#include "core/MT19937.h"
#include "database/DatabaseTypes.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldImport.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Engine/SystemActions.h"
#include "server/World/WorldCreation.h"
#include "server/World/WorldRules.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Names/NameMgr.h"
#include "shared/NewGameSettings.h"
#include "support/BlankMaps.h"
#include "support/DataSetTownMaps.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Server::DbAccess::TownProduction;

// Goods are numbered 0 to 19, so 20 is the first number that is no good; it marks an empty
// production slot.
constexpr std::uint8_t kNone = 20;
// The first step of day 400: 400 * 256 = 102400. The low byte is 0, which lets the tests read the
// step of the day from a due time's low byte.
constexpr std::uint32_t kStart = 400 * 256;

// Counters of one region: first names, family names and convoy names.
Database::NameUsage usage(std::uint32_t region, std::vector<std::uint8_t> first, std::vector<std::uint8_t> family,
                          std::vector<std::uint8_t> convoys = {})
{
    // Just the given region gets counters; the other regions keep empty lists unless a test fills
    // them.
    Database::NameUsage names;
    names.regions[region] = {std::move(first), std::move(family), std::move(convoys)};
    return names;
}

// The index among the counters that the least-used rule takes for a draw r: the (r mod ties)-th
// least one, counted from the end.
std::size_t expectedChoice(const std::vector<std::uint8_t>& counters, std::uint32_t r)
{
    // The counters must not be empty, as the least element is read straight away. For {2, 1, 3, 1}
    // the least is 1 and the ties are listed as {3, 1}; a draw of 5 gives 5 mod 2 = 1 and so index
    // 1.
    const std::uint8_t least = *std::min_element(counters.begin(), counters.end());
    std::vector<std::size_t> ties;
    // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
    // without wrapping.
    for (std::size_t i = counters.size(); i-- > 0;) {
        if (counters[i] == least) {
            ties.push_back(i);
        }
    }
    return ties[r % ties.size()];
}

// ---------------------------------------------------------------------------------------------
// Names

TEST(NewWorldNames, ATieIsDrawnCountedFromTheEndAndBothUsesAreCounted)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> family;
    };
    const std::vector<Case> cases = {
        {"all unused", {0, 0, 0, 0}, {0, 0, 0}},
        {"two least of four", {2, 1, 3, 1}, {5, 4, 4, 9, 4}},
        {"used ones at the end", {0, 0, 7, 7}, {1, 0, 0, 1}},
    };
    // A second generator with the same seed predicts the result: random goes to the code under
    // test, while twin is drawn by hand in the order the rule demands.
    for (const Case& c : cases) {
        for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
            Database::NameUsage names = usage(5, c.first, c.family);
            Core::MT19937 random(seed);
            Core::MT19937 twin(seed);
            Database::NameBytes name;
            Server::DbAccess::pickPersonName(names, random, name, 5);
            // The first name is drawn before the family name; swapping these two lines would pair
            // the draws with the wrong lists.
            const std::size_t first = expectedChoice(c.first, twin.nextUInt32());
            const std::size_t family = expectedChoice(c.family, twin.nextUInt32());
            EXPECT_EQ(name, (Database::NameBytes{5, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(family)}))
                << c.what << ", seed " << seed;
            EXPECT_EQ(names.regions[5].firstNames[first], c.first[first] + 1) << c.what;
            EXPECT_EQ(names.regions[5].familyNames[family], c.family[family] + 1) << c.what;
            // Equal next numbers show that both generators have advanced equally far, so no draw
            // was added or left out.
            EXPECT_EQ(random.nextUInt32(), twin.nextUInt32()) << c.what << ": one draw per list";
        }
    }
}

TEST(NewWorldNames, OneLeastNameIsTakenWithoutADrawAndAFullCounterStays)
{
    // First name 0 is the single least at 3, so it is taken without a draw and its counter becomes
    // 4. The family names tie at 255, which costs one draw, and the chosen counter can't go
    // higher.
    Database::NameUsage names = usage(2, {3, 255, 255}, {255, 255});
    Core::MT19937 random(7);
    Core::MT19937 twin(7);
    Database::NameBytes name;
    Server::DbAccess::pickPersonName(names, random, name, 2);
    // The family names tie at 255: the draw is the first of the generator.
    const std::size_t family = expectedChoice({255, 255}, twin.nextUInt32());
    EXPECT_EQ(name, (Database::NameBytes{2, 0, static_cast<std::uint8_t>(family)}));
    EXPECT_EQ(names.regions[2].firstNames, (std::vector<std::uint8_t>{4, 255, 255}));
    EXPECT_EQ(names.regions[2].familyNames, (std::vector<std::uint8_t>{255, 255})) << "a counter stops at 255";
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32());
}

TEST(NewWorldNames, RegionsWithoutNamesAndRegionsBeyondSeven)
{
    // The name starts as {9, 9, 9}, so the expected {4, 0, 0} can only come from the call writing
    // all three bytes.
    Database::NameUsage names = usage(4, {}, {});
    Core::MT19937 random(11);
    Core::MT19937 twin(11);
    Database::NameBytes name{9, 9, 9};
    Server::DbAccess::pickPersonName(names, random, name, 4);
    EXPECT_EQ(name, (Database::NameBytes{4, 0, 0})) << "empty lists name index 0 of the region";

    Database::NameBytes kept{1, 2, 3};
    // Regions run from 0 to 7, so 8 has no counters; the call must return before it touches the
    // name, the counters or the generator.
    Server::DbAccess::pickPersonName(names, random, kept, 8);
    EXPECT_EQ(kept, (Database::NameBytes{1, 2, 3})) << "a region above 7 leaves the name as it was";
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32()) << "neither draws";
}

// Each pick raises one counter from 0 to 1, so the choice shrinks from five names to one. On the
// sixth pick all five stand at 1 and tie again, and the chosen one goes to 2. There are just three
// family names, so those may repeat earlier and aren't checked.
TEST(NewWorldNames, PeopleOfOneRegionGetDifferentFirstNamesUntilEveryOneWasUsed)
{
    Database::NameUsage names = usage(1, {0, 0, 0, 0, 0}, {0, 0, 0});
    Core::MT19937 random(5489);
    std::set<std::uint8_t> firstNames;
    for (int person = 0; person < 5; ++person) {
        Database::NameBytes name;
        Server::DbAccess::pickPersonName(names, random, name, 1);
        EXPECT_TRUE(firstNames.insert(name.firstName).second) << "person " << person << " repeats a first name";
    }
    Database::NameBytes sixth;
    Server::DbAccess::pickPersonName(names, random, sixth, 1);
    EXPECT_EQ(names.regions[1].firstNames[sixth.firstName], 2) << "the sixth takes one of them again";
}

// Indexes 1 and 2 tie at 2, so the first pick draws and raises its counter to 3. That leaves the
// other as the single least for the second pick. Twin therefore draws once for two picks, and both
// counters end at 3.
TEST(NewWorldNames, ProfessionsAreTheLeastUsedAndNoneGivesZero)
{
    Database::NameUsage names;
    names.extra = {4, 2, 2, 6};
    Core::MT19937 random(3);
    Core::MT19937 twin(3);
    const std::uint32_t first = Server::DbAccess::pickProfession(names, random);
    EXPECT_EQ(first, expectedChoice({4, 2, 2, 6}, twin.nextUInt32()));
    const std::uint32_t second = Server::DbAccess::pickProfession(names, random);
    EXPECT_EQ(second, first == 1 ? 2u : 1u) << "the other least one, without a draw";
    EXPECT_EQ(names.extra[1], 3);
    EXPECT_EQ(names.extra[2], 3);
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32());

    // With no professions listed the result is 0, which is also a valid index, so a caller can't
    // tell the two apart.
    Database::NameUsage none;
    EXPECT_EQ(Server::DbAccess::pickProfession(none, random), 0u);
}

// Gives the convoy name tests a town of region 6 to serve as a merchant's home. The home decides
// which region's counters pickConvoyName() uses.
class NewWorldConvoyNames : public ::testing::Test {
protected:
    NewWorldConvoyNames()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_town->initialize(m_world.get(), nullptr, 0, 6, 0, Core::makeRef<Database::HideoutData>().get());
    }
    // The town's contents go before the world's, while the world it was initialized with is still
    // there.
    ~NewWorldConvoyNames() override
    {
        m_town->destroyContents();
        m_world->destroyContents();
    }

    // The home may be null, which makes a merchant without a town.
    Core::RefPtr<Database::Trader> trader(std::uint32_t kind, Database::Town* home)
    {
        auto made = Core::makeRef<Database::Trader>();
        made->initialize(home, kind, {}, nullptr);
        return made;
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Database::World> m_world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Town> m_town = Core::makeRef<Database::Town>();
};

// A convoy name holds its index in the low byte and the raised use counter in the high byte. With
// {1, 0, 1}, index 1 is the single least, its counter becomes 1 and the name is 0x0101, without a
// draw.
TEST_F(NewWorldConvoyNames, AMerchantsConvoyNameIsItsUseNumberAboveTheNamesIndex)
{
    Database::NameUsage names = usage(6, {}, {}, {1, 0, 1});
    names.regions[3].convoyNames = {0, 0};
    Core::MT19937 random(17);
    Core::MT19937 twin(17);
    const auto merchant = trader(Database::Trader::kComputerMerchant, m_town.get());
    EXPECT_EQ(Server::DbAccess::pickConvoyName(*merchant, names, random), 0x0101) << "name 1 of region 6, first use";
    // Now every name of region 6 has been used once: the tie is drawn.
    const std::uint16_t second = Server::DbAccess::pickConvoyName(*merchant, names, random);
    const std::size_t index = expectedChoice({1, 1, 1}, twin.nextUInt32());
    // The counters stood at 1 each, so the chosen one becomes 2 and the high byte is 2 whichever
    // index was drawn.
    EXPECT_EQ(second, 0x0200 | index);

    // Region 3 holds two unused names, so this pick ties and takes one draw; twin drops one number
    // below to stay level.
    const auto homeless = trader(Database::Trader::kComputerMerchant, nullptr);
    const std::uint16_t third = Server::DbAccess::pickConvoyName(*homeless, names, random);
    EXPECT_EQ(third >> 8, 1) << "a merchant without a home names from region 3";
    EXPECT_EQ(names.regions[3].convoyNames[third & 0xFF], 1);
    twin.nextUInt32();
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32());

    // Of the kinds tried here only the computer merchant gets a convoy name; the others get
    // 0xFFFF, which stands for no name.
    for (std::uint32_t kind : {Database::Trader::kTownTrader, Database::Trader::kFirstPirateKind,
                               Database::Trader::kHumanPlayer}) {
        EXPECT_EQ(Server::DbAccess::pickConvoyName(*trader(kind, m_town.get()), names, random), 0xFFFF) << kind;
    }
    Database::NameUsage empty;
    EXPECT_EQ(Server::DbAccess::pickConvoyName(*merchant, empty, random), 0xFFFF) << "a region without names";
}

// Unlike the counters of people's names, which stop at 255, this one wraps: 255 + 1 becomes 0 and
// gives 0x0000, and the next use gives 0x0100. With a single name in the list the index stays 0.
TEST_F(NewWorldConvoyNames, TheUseNumberRunsOnInEightBits)
{
    Database::NameUsage names = usage(6, {}, {}, {255});
    Core::MT19937 random(1);
    const auto merchant = trader(Database::Trader::kComputerMerchant, m_town.get());
    EXPECT_EQ(Server::DbAccess::pickConvoyName(*merchant, names, random), 0x0000);
    EXPECT_EQ(Server::DbAccess::pickConvoyName(*merchant, names, random), 0x0100);
}

// ---------------------------------------------------------------------------------------------
// Shuffles

TEST(NewWorldShuffle, EveryPositionSwapsWithOneDrawnOverTheWholeList)
{
    for (std::uint32_t seed : {1u, 42u, 5489u}) {
        Core::MT19937 random(seed);
        Core::MT19937 twin(seed);
        std::vector<std::int32_t> ints = {10, 11, 12, 13, 14, 15, 16};
        std::vector<std::uint8_t> bytes = {0, 1, 2, 3, 4};
        std::vector<std::int32_t> expectedInts = ints;
        std::vector<std::uint8_t> expectedBytes = bytes;
        // The partner is drawn from the whole list at each position, not from the part still
        // ahead, and may be the position itself. A standard shuffle would give other orders and
        // could draw a different number of times, which would shift everything drawn later from
        // the same seed.
        for (std::size_t i = 0; i < expectedInts.size(); ++i) {
            std::swap(expectedInts[i], expectedInts[twin.nextUInt32() % expectedInts.size()]);
        }
        for (std::size_t i = 0; i < expectedBytes.size(); ++i) {
            std::swap(expectedBytes[i], expectedBytes[twin.nextUInt32() % expectedBytes.size()]);
        }
        // Both lists share one generator, so the integers must be shuffled first here, as in the
        // expected lists: seven draws, then five.
        Server::DbAccess::shuffleInts(ints, random);
        Server::DbAccess::shuffleBytes(bytes, random);
        EXPECT_EQ(ints, expectedInts) << "seed " << seed;
        EXPECT_EQ(bytes, expectedBytes) << "seed " << seed;
        EXPECT_EQ(random.nextUInt32(), twin.nextUInt32());
    }
    Core::MT19937 random(1);
    Core::MT19937 twin(1);
    std::vector<std::uint8_t> empty;
    Server::DbAccess::shuffleBytes(empty, random);
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32()) << "an empty list draws nothing";
}

// ---------------------------------------------------------------------------------------------
// Production goods and first elections over small rule tables

class NewWorldRules : public ::testing::Test {
protected:
    // Sites with their regions; the free game's order is the sites' own; goods 15..18 regional.
    void sites(std::initializer_list<std::uint32_t> regions)
    {
        for (std::uint32_t region : regions) {
            Shared::TownData town;
            town.region = region;
            town.productionGoods.fill(Shared::TownData::kNoGood);
            // The size is read before the site is added, so the order list becomes 0, 1, 2 and so
            // on, and town k of the free game is site k.
            m_rules->initialTownOrder.push_back(static_cast<std::uint8_t>(m_rules->towns.size()));
            m_rules->towns.push_back(town);
        }
        for (std::uint32_t good = 15; good <= 18; ++good) {
            // The flag marks these four goods as the regional ones, which are dealt into the first
            // slot of a town.
            m_rules->tradeSystem.goodsFlags[good] = Shared::TradeSystemData::kGoodRegional;
        }
    }
    std::vector<TownProduction> deal(std::uint32_t seed, bool fixed = false)
    {
        // Each call has its own generator, so a deal depends on nothing but the seed and the
        // rules; two calls with one seed can be compared directly.
        Core::MT19937 random(seed);
        std::vector<TownProduction> production;
        Server::DbAccess::assignTownProduction(*m_rules, random, 0, fixed, production);
        return production;
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
};

// With the fixed flag set, the rules' rows are copied slot by slot, and the rules' own mark for an
// empty slot comes out as kNone.
TEST_F(NewWorldRules, FixedProductionIsTheSitesOwnGoods)
{
    sites({0, 1});
    m_rules->towns[0].productionGoods = {3, 7, 12, Shared::TownData::kNoGood, Shared::TownData::kNoGood};
    m_rules->towns[1].productionGoods = {0, 1, 2, 4, 19};
    Core::MT19937 random(1);
    Core::MT19937 twin(1);
    std::vector<TownProduction> production;
    Server::DbAccess::assignTownProduction(*m_rules, random, 0, true, production);
    EXPECT_EQ(production, (std::vector<TownProduction>{{3, 7, 12, kNone, kNone}, {0, 1, 2, 4, 19}}));
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32()) << "fixed goods draw nothing";
}

TEST_F(NewWorldRules, AGroupOfOneTownGetsTheFirstGoodOfEachSlot)
{
    // Seventeen towns: the second group is town 16 alone.
    sites({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 2});
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // The shuffle of the regional goods is the first thing the deal draws, so repeating it on
        // a fresh twin shows which good belongs to which region.
        Core::MT19937 twin(seed);
        std::vector<std::int32_t> regional = {15, 16, 17, 18};
        Server::DbAccess::shuffleInts(regional, twin);
        const std::vector<TownProduction> production = deal(seed);
        // Town 16 lies in region 2 and so gets the third regional good of the shuffled list.
        // Shuffling a group of one changes nothing, so the other slots take the first good on
        // offer: 0 and then 1 from the paired goods, 4, and 8.
        EXPECT_EQ(production[16], (TownProduction{static_cast<std::uint8_t>(regional[2]), 0, 1, 4, 8}))
            << "seed " << seed;
    }
}

TEST_F(NewWorldRules, ALargeGroupDealsHalfAGroupPerPairedGoodAndAQuarterPerSingleOne)
{
    sites({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3});
    for (std::uint32_t seed : {1u, 7u, 5489u}) {
        const std::vector<TownProduction> production = deal(seed);
        // Counts how often each good was dealt in slots 1 to 4 over all towns. Slot 0 is left out
        // because it holds the regional good.
        std::map<std::uint8_t, int> placed;
        for (const TownProduction& entry : production) {
            EXPECT_GE(entry[0], 15) << "a regional good first";
            EXPECT_LE(entry[0], 18);
            std::set<std::uint8_t> goods;
            for (std::size_t slot = 1; slot < entry.size(); ++slot) {
                ++placed[entry[slot]];
                // A town may have several empty slots, so kNone is let through before the set is
                // asked; any other repeated good makes the insertion fail.
                EXPECT_TRUE(entry[slot] == kNone || goods.insert(entry[slot]).second) << "a good once per town";
            }
            // Slots 1 and 2 are shared by the paired goods 0 to 3, and either may stay empty.
            EXPECT_TRUE(entry[1] <= 3 || entry[1] == kNone);
            EXPECT_TRUE(entry[2] <= 3 || entry[2] == kNone);
            EXPECT_NE(entry[3], kNone) << "four goods share the third slot of sixteen towns";
        }
        // Half of sixteen towns is 8. The four paired goods ask for 4 * 8 = 32 places, exactly
        // what two slots of sixteen towns offer. Good 0 is dealt while all of them are free, so it
        // must reach 8; the later ones may find fewer places and have just an upper limit.
        EXPECT_EQ(placed[0], 8) << "the first paired good finds its eight places, seed " << seed;
        for (std::uint8_t good : {1, 2, 3}) {
            EXPECT_LE(placed[good], 8) << "good " << int(good) << ", seed " << seed;
        }
        // A quarter of sixteen towns is 4 for each of these. Seven goods make 28 places of the 32
        // in the last two slots, so not each town has one of them in both.
        for (std::uint8_t good : {4, 5, 6, 7, 8, 9, 13}) {
            EXPECT_EQ(placed[good], 4) << "good " << int(good) << ", seed " << seed;
        }
        EXPECT_EQ(production, deal(seed)) << "one seed, one deal";
    }
}

TEST_F(NewWorldRules, TheDealDrawsOneShufflePerGoodOverTheWholeGroup)
{
    // Nineteen towns make a full group of 16 and a rest of 3. The list of regions gives each group
    // towns of several regions.
    sites({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2});
    m_rules->towns.push_back(m_rules->towns[0]); // a site no town of the mode takes
    Core::MT19937 random(21);
    Core::MT19937 twin(21);
    std::vector<TownProduction> production;
    Server::DbAccess::assignTownProduction(*m_rules, random, 0, false, production);
    // The regional list, then eleven shuffles of the 16 and of the 3 sites.
    for (std::uint32_t i = 0; i < 4 + 11 * 16 + 11 * 3; ++i) {
        twin.nextUInt32();
    }
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32());
    // The extra site was added to the towns but not to the start order, so it belongs to no group.
    // It still has an entry in the result, with all five slots empty.
    EXPECT_EQ(production.back(), (TownProduction{kNone, kNone, kNone, kNone, kNone})) << "outside the groups";
}

// Twin repeats the one draw per site while the expected step is worked out by hand. Modes 2 and 4
// replace the date of site 10 alone, so mode 0 serves as the plain case.
TEST_F(NewWorldRules, FirstElectionsFallOnTheLastStepOfADayAndTheScenarioTownsHaveTheirOwn)
{
    sites({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Shared::MissionData cm03;
    cm03.name = "CM03";
    cm03.missionDuration = 100;
    m_rules->missions.push_back(cm03);
    // The index is rebuilt after each change to the mission list, here and after the clear below,
    // before the elections are scheduled.
    m_rules->rebuildMissionIndex();
    for (std::uint32_t mode : {0u, 2u, 4u}) {
        Core::MT19937 random(9);
        Core::MT19937 twin(9);
        std::vector<std::uint32_t> steps;
        Server::DbAccess::scheduleFirstElections(*m_rules, 12, steps, random, kStart, mode);
        ASSERT_EQ(steps.size(), 12u);
        for (std::uint32_t site = 0; site < 12; ++site) {
            // Site 3 gets day 36 plus a draw mod 12, so one of the days 36 to 47 after the start.
            // The draw is made for site 10 too, although its result may be replaced; skipping it
            // would shift the days of the sites after it.
            const std::uint32_t day = (12 * site) % 365 + twin.nextUInt32() % 12;
            if (site == 10 && mode == 2) {
                // 128128000 is 500500 * 256, a low byte of 0, so this vote falls on the first step
                // of its day and not on the last. The date is fixed and doesn't depend on kStart.
                EXPECT_EQ(steps[site], 128128000u) << "the first step of 27 March 1371";
            } else if (site == 10 && mode == 4) {
                // Day 500140 is 1 April 1370 and the mission lasts 100 days, so the vote is on day
                // 500240, at its first step.
                EXPECT_EQ(steps[site], (100u + 500140u) * 256u) << "the mission's run after 1 April 1370";
            } else {
                // Adding 255 to a day's first step gives its last. Day 36 after the start is due
                // at 36 * 256 + 102400 + 255 = 111871.
                EXPECT_EQ(steps[site], day * 256 + kStart + 255) << "mode " << mode << ", site " << site;
            }
        }
        EXPECT_EQ(random.nextUInt32(), twin.nextUInt32());
    }
    // With no mission to take a duration from, mode 4 must fall back on the drawn date, which the
    // low byte of 255 shows.
    m_rules->missions.clear();
    m_rules->rebuildMissionIndex();
    Core::MT19937 random(9);
    std::vector<std::uint32_t> steps;
    Server::DbAccess::scheduleFirstElections(*m_rules, 12, steps, random, kStart, 4);
    EXPECT_EQ(steps[10] & 0xFF, 0xFFu) << "without the mission the town keeps its drawn day";
}

// ---------------------------------------------------------------------------------------------
// Whole worlds of the data set

// 64-bit FNV-1a.
std::uint64_t digest(const std::vector<std::uint8_t>& bytes)
{
    // The byte is mixed in before the multiplication, as FNV-1a requires, and the product wraps at
    // 64 bits by the rules of unsigned arithmetic. An empty input returns the start value.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

// The bytes a world is saved as. Two worlds count as alike in these tests when these bytes have
// the same digest, so anything that isn't saved isn't compared.
std::vector<std::uint8_t> saveForm(const Database::World* world)
{
    std::vector<std::uint8_t> bytes;
    Serialization::saveObjectToBytes(bytes, world);
    return bytes;
}

// Builds whole worlds from the real rules on blank maps. create() does the work for a test, and
// townsOf() and findEvent() read the result. Tests may change m_rules before calling create(),
// since each test has its own copy.
class CreateWorldTest : public ::testing::Test {
protected:
    CreateWorldTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::readDataSetRules(*m_rules);
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        // The name lists are sized by asking which text keys the data set ships, so the counts
        // follow the data and aren't fixed in the tests.
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
        m_server.sendQueue().setOwner(&m_server);
        m_server.eventQueue().setServer(&m_server);
        m_server.setNavMap(m_blank.navMap.get());
        m_server.setNames(m_names.get());
        // The database sizes its per-site tables by the first site count the process was given.
        EXPECT_EQ(Database::TownSiteSet::siteCount(), m_rules->towns.size()) << "another test set the site count";
    }

    // A world of the settings from the seed, numbered as the server numbers it after the run ahead.
    Database::WorldOwner create(const Shared::NewGameSettings& settings, std::uint32_t seed = 5489)
    {
        // Seeding on each call makes a world depend on its seed and settings, not on worlds made
        // before it. The translation is cleared as well, so an earlier world stays alive but is no
        // longer registered with the server.
        m_server.random().seed(seed);
        m_server.translation().clear();
        Database::WorldOwner world(Server::DbAccess::createWorld(m_server.context(), kStart, settings));
        EXPECT_NE(world.get(), nullptr);
        EXPECT_EQ(m_server.translation().registerWorld(world.get(), true), Shared::Translation::AddResult::Ok);
        // The whole-world sync after the run ahead saves the world once, which moves the world's
        // statistics period to where every later save and load keeps it.
        saveForm(world.get());
        return world;
    }

    // The pointers are borrowed from the world and are valid only while it holds its towns.
    static std::vector<const Database::Town*> townsOf(const Database::World& world)
    {
        std::vector<const Database::Town*> towns;
        for (const auto& town : world.towns()) {
            towns.push_back(town.get());
        }
        return towns;
    }

    // Returns the first event of class E among the town's own, or null when it has none; the town
    // keeps the event.
    template <class E>
    static const E* findEvent(const Database::Town& town)
    {
        for (const auto& event : town.dataPart->events) {
            if (auto* found = dynamic_cast<const E*>(event.get())) {
                return found;
            }
        }
        return nullptr;
    }

    TestSupport::FreshSingletons m_singletons;
    // The rules come before m_server, which is built from a reference to them. Members are
    // destroyed in reverse order, so the server goes before the rules, names and maps it was
    // given.
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    TestSupport::BlankMaps m_blank; // no sea drawn
    Server::ServerData m_server{*m_rules};
};

TEST_F(CreateWorldTest, TheSettingsGoIntoTheWorld)
{
    Shared::NewGameSettings settings;
    settings.gameMode = 1;
    settings.difficulty = 2;
    settings.activity = 5;
    settings.randomProduction = 1;
    const Database::WorldOwner world = create(settings);
    EXPECT_EQ(world->worldTime(), kStart);
    EXPECT_EQ(world->campaignStage(), 1);
    // The flags are 0x1 + 0x4 + 0x10 + 0x40 = 0x55: campaign, difficulty from bit 1, activity from
    // bit 3, random production. The activity was set to 5 but is stored as 2, as a larger value
    // would spill into the bits above.
    EXPECT_EQ(world->settingsFlags(), 0x1u | 2u << 1 | 2u << 3 | 0x40u) << "campaign, difficulty 2, activity 2";
    EXPECT_EQ(world->valueE(), kStart + 256) << "the monthly ship demand";
    EXPECT_EQ(world->flagF(), 1) << "its kind toggled once";
    const auto& factors = m_rules->goodsPrices.priceFactors[2].factors;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        // The marker index keeps the price factors as raw 32-bit patterns, so the floats are
        // compared bit by bit and not converted to integers.
        EXPECT_EQ(world->markerIndex().fiveValues()[i], std::bit_cast<std::uint32_t>(factors[i]));
    }
    EXPECT_EQ(world->defaultPriceCurve(), factors);
    // The markers and town bytes are counted by the sites of the rules, not by the towns that take
    // part in this game.
    EXPECT_EQ(world->markerIndex().markers().size(), m_rules->towns.size());
    EXPECT_EQ(world->markerIndex().townBytes(), std::vector<std::uint8_t>(m_rules->towns.size(), 20));
    EXPECT_EQ(world->statistics().startStep, kStart);
    for (std::size_t region = 0; region < 8; ++region) {
        EXPECT_EQ(world->nameUsage().regions[region].firstNames.size(), m_names->firstNameCount[region]);
        EXPECT_EQ(world->nameUsage().regions[region].convoyNames.size(), 3u) << "region " << region;
    }
    EXPECT_EQ(world->nameUsage().extra.size(), m_names->professionCount);

    // Difficulty 7 has no row of prices, so row 0 is used and nothing is read past the table.
    // Random production is left at its default, so flag 0x40 must be clear.
    Shared::NewGameSettings odd;
    odd.difficulty = 7;
    const Database::WorldOwner other = create(odd);
    EXPECT_EQ(other->defaultPriceCurve(), m_rules->goodsPrices.priceFactors[0].factors)
        << "a difficulty the rules do not list prices by the first row";
    EXPECT_EQ(other->settingsFlags() & 0x40u, 0u);
}

TEST_F(CreateWorldTest, HowManyTownsEachGameHas)
{
    // Choice 0 now asks for 16 towns and choice 1 for 99, more than there are sites, so the limit
    // by the number of sites is reached too.
    m_rules->gameRules.newGame.townSets = {16, 99};
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::uint8_t choice;
        std::size_t towns;
    };
    const std::size_t sites = m_rules->towns.size();
    std::size_t scenarioTowns = 0;
    // A scenario has no listed count; its towns are numbered from 0 until startTown() answers
    // kNoTown.
    while (m_rules->startTown(3, static_cast<std::uint32_t>(scenarioTowns)) != Shared::DataMgr::kNoTown) {
        ++scenarioTowns;
    }
    // A choice outside the two listed counts falls back on 20, or on the number of sites if that
    // is less. The campaign row uses choice 1 yet expects that same 20, which shows that the
    // campaign ignores the player's choice.
    const std::vector<Case> cases = {
        {"a free game's listed count", 0, 0, 16},
        {"more towns than sites", 0, 1, sites},
        {"a choice beyond the list", 0, 2, std::min<std::size_t>(20, sites)},
        {"the campaign", 1, 1, std::min<std::size_t>(20, sites)},
        {"a scenario: its own towns", 3, 0, scenarioTowns},
    };
    for (const Case& c : cases) {
        Shared::NewGameSettings settings;
        settings.gameMode = c.mode;
        settings.townCount = c.choice;
        const Database::WorldOwner world = create(settings);
        ASSERT_EQ(world->towns().size(), c.towns) << c.what;
        for (std::size_t k = 0; k < c.towns; ++k) {
            // The order counts as well as the number: town k of the world must stand on the site
            // that the rules name k-th for this mode.
            EXPECT_EQ(world->towns()[k]->index, m_rules->startTown(c.mode, static_cast<std::uint32_t>(k))) << c.what;
        }
    }
}

TEST_F(CreateWorldTest, ATownComesWithItsDefinitionGuildAndStartEvents)
{
    const Database::WorldOwner world = create({});
    for (const Database::Town* town : townsOf(*world)) {
        const Shared::TownData& row = m_rules->towns[town->index];
        EXPECT_EQ(town->getWorld(), world.get());
        EXPECT_EQ(town->region, row.region);
        EXPECT_EQ(town->zone, row.climate);
        EXPECT_EQ(town->rankValue(), row.townType);
        EXPECT_NE(town->market(), nullptr);
        ASSERT_NE(town->guild, nullptr);
        EXPECT_EQ(town->guild->town(), town);
        EXPECT_TRUE(town->guild->members().empty());
        EXPECT_LT(town->byteB(), 10);
        // Each bit must match its rule in both directions, so a flag set without cause fails as
        // surely as a missing one. Bit 0x20 isn't copied from a flag but follows from the site
        // having any land neighbours.
        EXPECT_EQ((town->stickyFlags() & 0x1) != 0, (row.townFlags & Shared::TownData::kFlagRiver) != 0);
        EXPECT_EQ((town->stickyFlags() & 0x10) != 0, (row.townFlags & Shared::TownData::kFlagNoHarbour) != 0);
        EXPECT_EQ((town->stickyFlags() & 0x20) != 0, !row.landNeighbours.isEmpty());
        EXPECT_EQ((town->stickyFlags() & 0x80) != 0, (row.townFlags & Shared::TownData::kFlagClosedWall) != 0);
        // The town's node on the sea map sits on the approach cell of its site.
        EXPECT_EQ(town->mapNode.cell(), (Database::SeaMapCell{static_cast<std::uint16_t>(row.approachX),
                                                              static_cast<std::uint16_t>(row.approachY)}));
        const auto* election = findEvent<Database::EventTownElection>(*town);
        ASSERT_NE(election, nullptr);
        EXPECT_EQ(election->dueTime() & 0xFF, 0xFFu) << "the last step of its day";
        for (std::size_t i = 0; i < 4; ++i) {
            // The four candidates are named from the town's own region, and each byte beside them
            // is an index below the number of professions.
            EXPECT_EQ(election->candidates[i].region, town->region);
            EXPECT_LT(election->candidateBytes[i], m_names->professionCount);
        }
        ASSERT_NE(findEvent<Database::EventTownUpgrade>(*town), nullptr);
    }
}

// The spread comes from writing the site's eight bits backwards, so neighbouring site numbers land
// far apart in the day: site 0 adds 0, site 1 adds 128 and site 128 adds 1.
TEST_F(CreateWorldTest, UpgradeChecksAreSpreadOverTheDayByTheSitesReversedBits)
{
    auto world = Core::makeRef<Database::World>();
    // The time is set 17 steps into the day, so the test can tell a due time counted from the
    // start of the next day from one counted from now.
    world->setWorldTime(kStart + 17);
    const auto upgradeStep = [&](std::uint8_t site) {
        auto town = Core::makeRef<Database::Town>();
        town->initialize(world.get(), nullptr, site, 0, 0, Core::makeRef<Database::HideoutData>().get());
        Server::DbAccess::createTownStartEvents(m_server.context(), *town, 0);
        const auto* upgrade = findEvent<Database::EventTownUpgrade>(*town);
        // The due time is copied out before the town's contents are destroyed, as the event
        // belongs to the town. A missing event gives 0, which none of the expected steps equals.
        const std::uint32_t due = upgrade != nullptr ? upgrade->dueTime() : 0;
        town->destroyContents();
        return due;
    };
    const std::uint32_t nextDay = kStart + 256;
    EXPECT_EQ(upgradeStep(0), nextDay + 68);
    // Site 1 is 00000001, reversed 10000000 = 128, so the check is due at 102656 + 68 + 128 =
    // 102852.
    EXPECT_EQ(upgradeStep(1), nextDay + 68 + 128);
    EXPECT_EQ(upgradeStep(128), nextDay + 68 + 1) << "bit 7 is worth one step";
    // 129 reads the same in both directions and adds 129, one more than the 128 of site 1.
    EXPECT_EQ(upgradeStep(129) - upgradeStep(1), 1u);
    // 68 + 255 = 323 is more than a day of 256 steps, so the last checks run over into the
    // following day.
    EXPECT_EQ(upgradeStep(255), nextDay + 68 + 255);
    world->destroyContents();
}

TEST_F(CreateWorldTest, UnderCM01TheScenarioTownVotesOnItsOwnDay)
{
    // CM01 is played from site 10.
    m_rules->scenarioTownSets[0] |= std::uint64_t{1} << 10;
    Shared::NewGameSettings settings;
    settings.gameMode = 2;
    const Database::WorldOwner world = create(settings);
    // Without this mark the test would pass even if site 10 weren't in the world, since the loop
    // would never reach the special date.
    bool sawSite10 = false;
    for (const Database::Town* town : townsOf(*world)) {
        const auto* election = findEvent<Database::EventTownElection>(*town);
        ASSERT_NE(election, nullptr);
        if (town->index == 10) {
            sawSite10 = true;
            // This is the same fixed step as for mode 2 in the election test above, here reached
            // through the creation of a whole world.
            EXPECT_EQ(election->dueTime(), 128128000u);
        } else {
            EXPECT_EQ(election->dueTime() & 0xFF, 0xFFu) << "site " << int(town->index);
        }
    }
    EXPECT_TRUE(sawSite10) << "CM01 plays in site 10";
}

TEST_F(CreateWorldTest, UnderCM04TheFirstFourSitesAreHalfTheDestination)
{
    Shared::NewGameSettings settings;
    settings.gameMode = 5;
    const Database::WorldOwner world = create(settings);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(world->towns().empty());
    for (const Database::Town* town : townsOf(*world)) {
        // The bit goes by the site's number in the rules and not by the town's place in the
        // world's list, so a different start order doesn't move it.
        EXPECT_EQ((town->stickyFlags() & 0x100) != 0, town->index < 4) << "site " << int(town->index);
    }
    const Database::WorldOwner free = create({});
    for (const Database::Town* town : townsOf(*free)) {
        EXPECT_EQ(town->stickyFlags() & 0x100, 0u) << "site " << int(town->index);
    }
}

TEST_F(CreateWorldTest, TheWorldsFirstEventsAndAnImportForEveryGoodNoTownMakes)
{
    const Database::WorldOwner world = create({});
    const auto& events = world->worldEvents();
    ASSERT_GE(events.size(), 4u);
    // Pairs of event kind and due step, in the order the events must stand in the list. The third
    // is due 15360 steps after the start, which is 60 days of 256 steps.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> first = {
        {8, kStart + 276}, {10, kStart + 2}, {12, kStart + 15360}, {13, kStart + 5}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(events[i]->kind(), first[i].first) << "event " << i;
        EXPECT_EQ(events[i]->dueTime(), first[i].second) << "event " << i;
    }
    std::vector<std::uint32_t> imported;
    for (std::size_t i = first.size(); i < events.size(); ++i) {
        // After the four fixed events only imports may follow, so any other class here is an
        // error.
        const auto* import = dynamic_cast<const Database::EventWorldImport*>(events[i].get());
        ASSERT_NE(import, nullptr);
        EXPECT_EQ(import->dueTime(), kStart + 256);
        EXPECT_EQ(import->balance, 0);
        imported.push_back(import->good);
    }
    std::vector<std::uint32_t> unproduced;
    // The expected list is worked out from the production goods of all sites in the rules, also
    // those without a town in this game. It runs upward by good, so the comparison checks the
    // order of the imports and that none comes twice.
    for (std::uint32_t good = 0; good < 20; ++good) {
        bool produced = false;
        for (const Shared::TownData& town : m_rules->towns) {
            produced = produced || std::find(town.productionGoods.begin(), town.productionGoods.end(), good) !=
                                       town.productionGoods.end();
        }
        if (!produced) {
            unproduced.push_back(good);
        }
    }
    EXPECT_EQ(imported, unproduced);

    // A world whose every good is made has no import.
    auto everything = Core::makeRef<Database::World>();
    Database::RowTable table;
    // Four sites of five goods cover 0 to 19 without a gap; site 2, for one, makes 10 to 14. With
    // nothing left to import, just the four fixed events remain.
    for (std::uint32_t site = 0; site < 4; ++site) {
        table.rows.push_back({{site * 5, site * 5 + 1, site * 5 + 2, site * 5 + 3, site * 5 + 4}});
    }
    everything->initializeSettings(table, {}, 0, 0, 0, false);
    everything->setWorldTime(kStart);
    Server::DbAccess::createWorldEvents(m_server.context(), *everything);
    EXPECT_EQ(everything->worldEvents().size(), 4u);
    everything->destroyContents();
}

TEST_F(CreateWorldTest, OneSeedMakesOneWorldOnEveryRunAfterALoadAndInAClient)
{
    const Database::WorldOwner world = create({});
    const std::vector<std::uint8_t> bytes = saveForm(world.get());
    const std::uint64_t value = digest(bytes);
    // The fixed value ties the world of seed 5489 to one exact result. It changes with the data
    // set, the save format, or the number and order of the random draws, so a mismatch means that
    // one of these has moved; the message prints the new value.
    EXPECT_EQ(value, 0x13dfc3d7f66db38full) << std::hex << "the world of seed 5489: 0x" << value;

    const Database::WorldOwner again = create({});
    EXPECT_EQ(digest(saveForm(again.get())), value) << "a second run";
    // The other seed guards against a digest that agrees because the seed has no effect on the
    // world.
    const Database::WorldOwner otherSeed = create({}, 5490);
    EXPECT_NE(digest(saveForm(otherSeed.get())), value) << "another seed, another world";

    Core::RefPtr<Database::World> loaded;
    ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).ok());
    Database::WorldOwner held(std::move(loaded));
    // The loaded world already has all its sites, so this step must change nothing; the digest
    // below would show it if it did.
    Server::DbAccess::addMissingTownSites(m_server.context(), *held);
    // The loaded world is registered in a translation of its own, which leaves the server's
    // untouched. It is numbered like the worlds from create(), so the two save forms can be
    // compared.
    Shared::Translation translation;
    ASSERT_EQ(translation.registerWorld(held.get(), true), Shared::Translation::AddResult::Ok);
    EXPECT_EQ(digest(saveForm(held.get())), value) << "after save and load";
    translation.clear();

    TestSupport::ClientDouble client(m_rules.get());
    // The world takes the same road as in a game: a sync action is pushed, the flush turns the
    // queue into bytes, and the client builds its own world from them.
    m_server.sendQueue().push(new Server::ServerActionSyncWorld(world.get()));
    std::vector<std::uint8_t> stream;
    m_server.sendQueue().flush(stream);
    client.read(stream);
    ASSERT_NE(client.world(), nullptr);
    EXPECT_EQ(digest(saveForm(client.world())), value) << "in a client given it whole";
}

// Every business of a new world starts with its full staff: the worker places its offices' slots
// count are all filled.
TEST_F(CreateWorldTest, EveryBusinessOfANewWorldStartsFullyStaffed)
{
    const Database::WorldOwner world = create({});
    std::uint64_t places = 0;
    std::uint64_t filled = 0;
    for (const auto& town : world->towns()) {
        for (const auto& office : town->offices) {
            const Database::OfficeSettings& settings = office->settings;
            for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                // A slot without a good has no workers to compare and is passed over.
                if (settings.slotGood[slot] >= Database::kNoGood) {
                    continue;
                }
                places += settings.workerMax[slot];
                filled += settings.worker[slot];
                EXPECT_EQ(settings.worker[slot], settings.workerMax[slot])
                    << "town " << unsigned{town->index} << ", slot " << slot;
            }
        }
    }
    // If no business had a worker place, the sums would agree as 0 and 0; this makes sure that
    // there was something to fill.
    EXPECT_GT(places, 0u);
    EXPECT_EQ(filled, places);
}

TEST_F(CreateWorldTest, LoadingAddsTheSitesAnOlderWorldLacks)
{
    const Database::WorldOwner world = create({});
    const std::size_t sites = m_rules->towns.size();
    // A world saved before the rules had any sites.
    auto older = Core::makeRef<Database::World>();
    ASSERT_TRUE(older->markerIndex().townKeys().rows.empty());
    // The bare world starts with statistics reset to a count of 1; after the sites are added there
    // must be sites + 1 periods.
    older->statistics().reset(1, kStart);
    Core::MT19937& random = m_server.random();
    // The server's generator is seeded afresh, so that twin can show that adding the sites took no
    // draw.
    random.seed(3);
    Core::MT19937 twin(3);
    Server::DbAccess::addMissingTownSites(m_server.context(), *older);
    EXPECT_EQ(random.nextUInt32(), twin.nextUInt32()) << "the sites' own goods draw nothing";
    const auto& keys = older->markerIndex().townKeys().rows;
    ASSERT_EQ(keys.size(), sites);
    for (std::size_t site = 0; site < sites; ++site) {
        // The added rows must equal those of a world newly made from the same rules, site by site.
        EXPECT_EQ(keys[site], world->markerIndex().townKeys().rows[site]) << "site " << site;
    }
    EXPECT_EQ(older->markerIndex().markers().size(), sites);
    EXPECT_EQ(older->markerIndex().townBytes().size(), sites);
    EXPECT_EQ(older->statistics().periods.size(), sites + 1);

    // A second call on the now complete world must add nothing, so loading the same world
    // repeatedly doesn't make its tables grow.
    Server::DbAccess::addMissingTownSites(m_server.context(), *older);
    EXPECT_EQ(older->markerIndex().townKeys().rows.size(), sites) << "a complete world stays as it is";
    older->destroyContents();
}

} // namespace
