// The operations of a trader: reputations, money and pirate points, standing, offices, guilds,
// presence, and giving up what it holds.
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/LiveObjects.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/TestRecords.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/TownRecordSamples.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "support/RuleValuesDouble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Database::Office;
using Database::ReputationEntry;
using Database::Town;
using Database::Trader;

// Every test of this binary that needs a number of town sites uses 40.
constexpr std::uint32_t kSites = 40;

// Fixture with builders for bare records: they set only the fields passed in and call no
// initialize, so a test adds what it needs by hand. The tests drive a Trader through its own
// methods, then read back both the value and changeBits(). That is why many of them call
// clearChangeBits() after the setup: otherwise the bits of the setup would pass for those of the
// call under test.
class TraderTest : public RecordTest::RecordFixture {
protected:
    // Without an index the town gets Town::kNoIndex and so marks no site in a TownSiteSet; only
    // the presence and initialize tests pass a real one.
    static Core::RefPtr<Town> town(std::uint32_t id, std::uint8_t index = Town::kNoIndex, std::uint8_t region = 0)
    {
        auto town = Core::makeRef<Town>();
        town->setId(id);
        town->index = index;
        town->region = region;
        return town;
    }

    // Only the office's own link to the town is set: it has no owner and is in no trader's list
    // until a test puts it there. A null town is allowed and gives an office without a place.
    static Core::RefPtr<Office> office(Town* town)
    {
        auto office = Core::makeRef<Office>();
        office->town = town;
        return office;
    }

    // A pirate trader whose points word holds the two halves.
    static Core::RefPtr<Trader> pirates(std::uint16_t earned, std::uint16_t converted)
    {
        auto trader = Core::makeRef<Trader>();
        // Points share one 32-bit word with the money, earned in the high 16 bits and converted in
        // the low 16, so adding to a new trader's 0 stores the word unchanged. For 2600 and 1000
        // that is 2600 * 65536 + 1000. Kind 0 keeps the amount out of the day counters.
        trader->addMoney(static_cast<std::int32_t>((std::uint32_t{earned} << 16) | converted), 0);
        trader->clearChangeBits();
        return trader;
    }
};

TEST_F(TraderTest, NewTraderHoldsNothing)
{
    auto trader = Core::makeRef<Trader>();
    EXPECT_FALSE(trader->world);
    EXPECT_TRUE(trader->convoys.empty() && trader->offices.empty() && trader->treks.empty() && trader->guilds.empty());
    EXPECT_TRUE(trader->reputations().empty());
    EXPECT_EQ(trader->kind, 0u);
    EXPECT_EQ(trader->money(), 0);
    EXPECT_EQ(trader->byteI(), 0);
    EXPECT_EQ(trader->standing(), 0.0f);
    EXPECT_EQ(trader->changeBits(), 0u);
}

TEST_F(TraderTest, ReputationsAreKeptWithinTheirRangesAndEntriesAreCreatedWhenMissing)
{
    struct Case {
        const char* what;
        std::int32_t before; // 0: no entry before
        bool set;
        std::int32_t value;
        std::int32_t stored;
    };
    // Reputations run from -1000 to 1000, and a result beyond an end is stored as that end: 200 -
    // 3000 = -2800 becomes -1000, 900 + 200 = 1100 becomes 1000. In the last row the sum is
    // -2147483448, which still has to end at -1000.
    const std::vector<Case> cases = {
        {"set above the range", 0, true, 1500, 1000},
        {"set below the range", 0, true, -1001, -1000},
        {"set within", 200, true, -20, -20},
        {"change below the range", 200, false, -3000, -1000},
        {"change above the range", 900, false, 200, 1000},
        {"change within", -40, false, 50, 10},
        {"change by the widest delta", 200, false, std::numeric_limits<std::int32_t>::min(), -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto trader = Core::makeRef<Trader>();
        Core::RefPtr<Town> lubeck = town(1);
        // With 0 the tested call has to create the entry itself. The "change" rows here start from
        // an existing entry; a change on a missing one is tried in the next test, with the third
        // town.
        if (c.before != 0) {
            trader->setReputation(lubeck.get(), c.before);
            trader->clearChangeBits();
        }
        if (c.set) {
            trader->setReputation(lubeck.get(), c.value);
        } else {
            trader->changeReputation(lubeck.get(), c.value);
        }
        // Still one entry after two calls for the same town: the second call updates the entry and
        // does not add another.
        ASSERT_EQ(trader->reputations().size(), 1u);
        const ReputationEntry* entry = trader->findReputationEntry(lubeck.get());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value, c.stored);
        EXPECT_EQ(entry->town.get(), lubeck.get());
        EXPECT_EQ(trader->changeBits(), Trader::kReputationsChanged);
    }
}

TEST_F(TraderTest, ReputationEntriesFactorsAndTheNegativeTotal)
{
    auto trader = Core::makeRef<Trader>();
    Core::RefPtr<Town> first = town(1);
    Core::RefPtr<Town> second = town(2);
    Core::RefPtr<Town> third = town(3);
    EXPECT_EQ(trader->findReputationEntry(first.get()), nullptr);
    EXPECT_EQ(trader->getNegativeReputationTotal(), 0.0f);

    // Asking for a missing entry creates a neutral one, whereas findReputationEntry above returned
    // null and created nothing. The reference is used only until entries for other towns are
    // added.
    const ReputationEntry& created = trader->getReputationEntry(first.get());
    EXPECT_EQ(created.value, 0);
    EXPECT_EQ(created.officeStanding, 0u);
    EXPECT_EQ(created.factor, 0.0f);
    EXPECT_EQ(&trader->getReputationEntry(first.get()), &created) << "one entry per town";
    EXPECT_EQ(trader->changeBits(), 0u);

    trader->setReputation(first.get(), -200);
    trader->setReputation(second.get(), 300);
    trader->changeReputation(third.get(), -50);
    // Only negative values count, in thousandths: (-200 - 50) / 1000 = -0.25. The 300 of the
    // second town does not offset them.
    EXPECT_EQ(trader->getNegativeReputationTotal(), -0.25f);

    // Factors are limited to -1 through 1, so 2.5 ends as 1 and -1.5 as -1, while 0.25 is kept.
    trader->setReputationFactor(first.get(), 2.5f);
    trader->setReputationFactor(second.get(), -1.5f);
    trader->setReputationFactor(third.get(), 0.25f);
    EXPECT_EQ(trader->findReputationEntry(first.get())->factor, 1.0f);
    EXPECT_EQ(trader->findReputationEntry(second.get())->factor, -1.0f);
    EXPECT_EQ(trader->findReputationEntry(third.get())->factor, 0.25f);

    // The setters above have left change bits behind; without this the last check could not show
    // that clearNegativeReputations sets none.
    trader->clearChangeBits();
    trader->clearNegativeReputations();
    EXPECT_EQ(trader->findReputationEntry(first.get())->value, 0);
    EXPECT_EQ(trader->findReputationEntry(second.get())->value, 300);
    EXPECT_EQ(trader->findReputationEntry(third.get())->value, 0);
    EXPECT_EQ(trader->getNegativeReputationTotal(), 0.0f);
    EXPECT_EQ(trader->changeBits(), 0u) << "clearing sets no change bit";
}

TEST_F(TraderTest, MoneyStaysWithinItsRange)
{
    struct Case {
        std::int32_t before;
        std::int32_t amount;
        std::int32_t after;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // A sum beyond the 32-bit range stops at its end instead of wrapping: 2000000000 twice would
    // be 4000000000, which wrapped would read as -294967296. The last row adds the two extremes,
    // whose sum of -1 is in range and must come out exactly.
    const std::vector<Case> cases = {
        {1000, 250, 1250},
        {1000, -1500, -500},
        {kMax - 10, 100, kMax},
        {2000000000, 2000000000, kMax},
        {kMin + 10, -100, kMin}, // a debt does not wrap into a fortune
        {-2000000000, -2000000000, kMin},
        {kMax, kMin, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SCOPED_TRACE(c.amount);
        auto trader = Core::makeRef<Trader>();
        trader->addMoney(c.before, 0);
        trader->clearChangeBits();
        trader->addMoney(c.amount, 0);
        EXPECT_EQ(trader->money(), c.after);
        EXPECT_EQ(trader->changeBits(), Trader::kMoneyChanged);
    }
}

TEST_F(TraderTest, MoneyMovementsAreCountedInThePlayersDayValuesByKind)
{
    // Declared ahead of the player data, so the rule values stand while that record is made and
    // are destroyed after it.
    TestSupport::RuleValuesDouble rules;
    auto trader = Core::makeRef<Trader>();
    auto player = Core::makeRef<Database::PlayerData>();
    trader->playerData = player;
    // Kind: the day-value word that counts it (none for kinds 0 and 7).
    const std::vector<std::pair<std::uint32_t, std::size_t>> words = {{1, 7}, {2, 8}, {3, 0}, {4, 1}, {5, 2}, {6, 8}};
    // The amount doubles with each kind (10, 20, 40, 80, 160, 320), so a sum tells which kinds
    // went into a word.
    std::int32_t amount = 10;
    for (const auto& [kind, word] : words) {
        SCOPED_TRACE(kind);
        // The word need not be zero: when kind 6 adds its 320, word 8 already holds the 20 of kind
        // 2.
        const std::uint32_t before = player->statistics().dayValues.words[word];
        trader->addMoney(amount, kind);
        EXPECT_EQ(player->statistics().dayValues.words[word], before + static_cast<std::uint32_t>(amount));
        amount *= 2;
    }
    // A copy of the whole set, so that the comparison below notices a change in any word, not just
    // in those of the table.
    const Database::PlayerDayValues counted = player->statistics().dayValues;
    EXPECT_EQ(counted.words[8], 20u + 320u) << "kinds 2 and 6 share one word";
    trader->addMoney(5, 0);
    trader->addMoney(5, 7);
    EXPECT_EQ(player->statistics().dayValues, counted) << "other kinds count nowhere";
    // A negative amount lowers its counter: kind 3 had counted 40 in word 0, and 10 remain.
    trader->addMoney(-30, 3);
    EXPECT_EQ(player->statistics().dayValues.words[0], 40u - 30u);
    // The two payments of 5 with kinds 0 and 7 are in the balance although no counter took them:
    // 630 + 10 - 30 = 610.
    EXPECT_EQ(trader->money(), 10 + 20 + 40 + 80 + 160 + 320 + 10 - 30);

    auto merchant = Core::makeRef<Trader>();
    merchant->addMoney(7, 3);
    EXPECT_EQ(merchant->money(), 7) << "a trader without player data counts nothing";
}

TEST_F(TraderTest, EarnedPointsStopAtThirtyThousandAndTheExcessComesOffTheConvertedOnes)
{
    struct Case {
        std::uint16_t earned;
        std::uint16_t converted;
        std::int32_t amount;
        std::uint16_t earnedAfter;
        std::uint16_t convertedAfter;
    };
    // First row: 29900 + 300 = 30200, so earned stops at 30000 and the excess of 200 would take
    // converted below zero; it stops at 0. In the second row 500 - 200 leaves 300. Reaching
    // exactly 30000, as 29000 + 1000 does, has no excess and leaves converted alone. In the last
    // row 65535 exceeds the limit by 35535, which uses up the 1000.
    const std::vector<Case> cases = {
        {29900, 100, 300, 30000, 0},   // the excess of 200 is more than the converted points
        {29900, 500, 300, 30000, 300},
        {100, 7, 50, 150, 7},
        {29000, 9, 1000, 30000, 9},
        {0, 40000, 0x10010, 16, 40000}, // the amount's low 16 bits
        {0, 1000, -1, 30000, 0},        // read as 65535
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Core::RefPtr<Trader> trader = pirates(c.earned, c.converted);
        trader->addPoints(c.amount);
        EXPECT_EQ(trader->earnedPoints(), c.earnedAfter);
        EXPECT_EQ(trader->convertedPoints(), c.convertedAfter);
        // Points have no change bit of their own: they are part of the money word and report as
        // money.
        EXPECT_EQ(trader->changeBits(), Trader::kMoneyChanged);
    }
}

TEST_F(TraderTest, PointsAreConvertedInStepsOfFiveHundred)
{
    struct Case {
        std::uint16_t earned;
        std::uint16_t converted;
        std::uint32_t steps;
        std::uint16_t convertedAfter;
        std::uint16_t earnedAfter;
        bool changed;
    };
    // The steps are the whole five hundreds between converted and earned. For 2600 and 1000 the
    // gap is 1600: 3 steps raise converted by 1500 to 2500, and the remaining 100 stay
    // unconverted. A gap of 499 gives no step and writes nothing. Taking steps does not use up
    // earned points.
    const std::vector<Case> cases = {
        {2600, 1000, 3, 2500, 2600, true},
        {1499, 1000, 0, 1000, 1499, false},
        {1000, 1000, 0, 1000, 1000, false},
        {400, 700, 0, 400, 400, true}, // fewer earned than converted: both halves take the earned
        {30000, 0, 60, 30000, 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earned);
        SCOPED_TRACE(c.converted);
        Core::RefPtr<Trader> trader = pirates(c.earned, c.converted);
        EXPECT_EQ(trader->takePointSteps(), c.steps);
        EXPECT_EQ(trader->convertedPoints(), c.convertedAfter);
        EXPECT_EQ(trader->earnedPoints(), c.earnedAfter);
        // The 400 and 700 row returns no step yet sets the bit, because converted was lowered to
        // 400. The bit follows the stored word, not the number of steps.
        EXPECT_EQ(trader->changeBits(), c.changed ? Trader::kMoneyChanged : 0u);
    }
}

TEST_F(TraderTest, StandingIsKeptBetweenZeroAndOneAndOnlyPiratesTakeOneAsGiven)
{
    auto trader = Core::makeRef<Trader>();
    // This trader has kind 0: changeStanding works for it too, unlike setStanding below. The sums
    // are cut to the range, 0.75 + 0.5 = 1.25 to 1 and 1 - 3 = -2 to 0.
    trader->changeStanding(0.75f);
    EXPECT_EQ(trader->standing(), 0.75f);
    EXPECT_EQ(trader->changeBits(), Trader::kStandingChanged);
    trader->changeStanding(0.5f);
    EXPECT_EQ(trader->standing(), 1.0f);
    trader->changeStanding(-3.0f);
    EXPECT_EQ(trader->standing(), 0.0f);

    for (const std::uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(kind);
        auto other = Core::makeRef<Trader>();
        other->kind = kind;
        other->setStanding(0.5f);
        // Kinds 2, 3 and 4 are the pirates. For 0, 1 and 5 setStanding is ignored, so the standing
        // stays 0 and no bit is set.
        const bool pirate = kind >= 2 && kind <= 4;
        EXPECT_EQ(other->standing(), pirate ? 0.5f : 0.0f);
        EXPECT_EQ(other->changeBits(), pirate ? Trader::kStandingChanged : 0u);
        other->clearChangeBits();
        other->setStanding(other->standing());
        EXPECT_EQ(other->changeBits(), 0u) << "the same standing changes nothing";
    }
}

TEST_F(TraderTest, InitializeSetsAMerchantOrPiratesAndDropsTheOther)
{
    TestSupport::RuleValuesDouble rules;
    Core::RefPtr<Town> home = town(1, 4, 2);
    auto hideout = Core::makeRef<Database::Hideout>();
    auto player = Core::makeRef<Database::PlayerData>();
    auto info = Core::makeRef<Database::PirateInfo>();
    const Database::NameBytes name{1, 2, 3};
    auto world = Core::makeRef<Database::World>();
    // A trader takes its world from the data part of the place it is given, so the town and the
    // hideout each get one, with different worlds to tell them apart.
    home->dataPart = Core::makeRef<Database::HideoutData>();
    home->dataPart->world = world;
    auto pirateWorld = Core::makeRef<Database::World>();
    hideout->dataPart = Core::makeRef<Database::HideoutData>();
    hideout->dataPart->world = pirateWorld;

    auto trader = Core::makeRef<Trader>();
    // Leftovers of a pirate, put there so that initialize has something to drop.
    trader->hideout = hideout;
    trader->setPirateInfo(info.get());
    trader->initialize(home.get(), Trader::kHumanPlayer, name, player.get());
    EXPECT_EQ(trader->homeTown, home);
    EXPECT_EQ(trader->kind, Trader::kHumanPlayer);
    EXPECT_EQ(trader->playerData, player);
    EXPECT_EQ(trader->nameBytes, name);
    EXPECT_FALSE(trader->hideout);
    EXPECT_FALSE(trader->pirateInfo());
    EXPECT_EQ(trader->getHomeRegion(), 2);
    EXPECT_EQ(trader->world, world);

    // The same trader now goes the other way: the home town and player data set by initialize must
    // go, and the world must change to that of the hideout.
    trader->initializePirate(hideout.get(), 3, Database::NameBytes{4, 5, 6}, info.get());
    EXPECT_EQ(trader->hideout, hideout);
    EXPECT_EQ(trader->kind, 3u);
    EXPECT_EQ(trader->pirateInfo(), info);
    EXPECT_EQ(trader->nameBytes, (Database::NameBytes{4, 5, 6}));
    EXPECT_FALSE(trader->homeTown);
    EXPECT_FALSE(trader->playerData);
    // The region is read from the home town, which a pirate trader does not have.
    EXPECT_EQ(trader->getHomeRegion(), Trader::kNoHomeRegion);
    EXPECT_EQ(trader->world, pirateWorld);
    trader->initializePirate(nullptr, 2, {}, nullptr);
    EXPECT_EQ(trader->world, pirateWorld) << "no place: the world stays";
    home->dataPart.reset();
    hideout->dataPart.reset();
}

TEST_F(TraderTest, OfficesAreFoundFromTheLastAndGuildsListedOnce)
{
    auto trader = Core::makeRef<Trader>();
    Core::RefPtr<Town> first = town(11);
    Core::RefPtr<Town> second = town(12);
    Core::RefPtr<Office> early = office(first.get());
    Core::RefPtr<Office> other = office(second.get());
    Core::RefPtr<Office> late = office(first.get());
    // Two offices stand in the first town, and the later one in the list has to win. The null
    // entry and the office without a town lie between them, so both searches must step over them.
    trader->offices = {early, nullptr, other, office(nullptr), late};
    EXPECT_EQ(trader->findOffice(first.get()), late.get());
    EXPECT_EQ(trader->findOffice(second.get()), other.get());
    EXPECT_EQ(trader->findOfficeByTownId(11), late.get());
    EXPECT_EQ(trader->findOfficeByTownId(12), other.get());
    Core::RefPtr<Town> elsewhere = town(13);
    EXPECT_EQ(trader->findOffice(elsewhere.get()), nullptr);
    EXPECT_EQ(trader->findOfficeByTownId(13), nullptr);

    auto guild = Core::makeRef<Database::Guild>();
    trader->addGuild(guild.get());
    // Adding the same guild again changes nothing, and a null guild is ignored, so one entry
    // remains.
    trader->addGuild(guild.get());
    trader->addGuild(nullptr);
    EXPECT_EQ(trader->guilds, (Database::RecordArray<Database::Guild>{guild}));
}

TEST_F(TraderTest, DestroyContentsTakesItsOfficesApartWithTheirKeepersBalancesAndBuildings)
{
    RecordTest::LiveObjects live;
    {
        Core::RefPtr<Office> first = TownRecordSamples::office();
        // These references keep the owner, building, keeper and balance alive after the trader
        // lets go, so that their links back to the office can be checked for null.
        Core::RefPtr<Trader> trader = first->owner;
        Core::RefPtr<Database::Building> house = first->buildings[0];
        Core::RefPtr<Database::StoreKeeper> keeper = first->storeKeeper;
        Core::RefPtr<Database::OfficeBalance> balance = first->balance;
        // A second office without a storage, so the teardown is also tried on one that has fewer
        // parts.
        auto second = Core::makeRef<Office>();
        second->initialize(trader.get(), first->town.get(), nullptr, Database::OfficeBalance::create().get());
        trader->offices = {first, second};
        trader->destroyContents();

        EXPECT_TRUE(trader->offices.empty());
        for (const Office* office : {first.get(), second.get()}) {
            EXPECT_FALSE(office->owner || office->town || office->storage || office->storeKeeper || office->balance);
            EXPECT_TRUE(office->buildings.empty());
        }
        EXPECT_FALSE(house->office || house->town);
        EXPECT_EQ(keeper->office(), nullptr);
        EXPECT_EQ(balance->office(), nullptr);
    }
    // Counted after the inner block, when the test's own references are gone: a record still held
    // by another would show here as a count above zero.
    EXPECT_EQ(live.count(), 0);
}

TEST_F(TraderTest, PresenceMarksTheSitesOfTheConvoysTreksAndOffices)
{
    // The site count is static and is set before the set is created. 40 sites need two 32-bit
    // words.
    Database::TownSiteSet::setSiteCount(kSites);
    auto trader = Core::makeRef<Trader>();
    Core::RefPtr<Town> near = town(1, 3);
    // Index 39 is the last one of 40 sites and falls into the second word.
    Core::RefPtr<Town> far = town(2, 39);
    Core::RefPtr<Town> unlisted = town(3, Town::kNoIndex);
    // Only the first two offices can mark a site. The town without an index, the office without a
    // town and the null entry must be passed over.
    trader->offices = {office(near.get()), office(far.get()), office(unlisted.get()), office(nullptr), nullptr};
    Core::RefPtr<Town> harbour = town(4, 12);
    Core::RefPtr<Town> inland = town(5, 33);
    // This convoy gets no location and must mark nothing, like the second trek below.
    auto atSea = Core::makeRef<Database::Convoy>();
    auto moored = Core::makeRef<Database::Convoy>();
    moored->setLocation(harbour.get());
    auto trek = Core::makeRef<Database::Trek>();
    trek->setLocation(inland.get());
    trader->convoys = {atSea, moored, nullptr};
    trader->treks = {trek, Core::makeRef<Database::Trek>()};
    Database::TownSiteSet sites;
    trader->collectPresenceSites(sites);
    // Site n is bit n % 32 of word n / 32: 3 and 12 give 8 + 4096 in the first word, 39 and 33
    // give bits 7 and 1 in the second. Comparing whole words also shows that no other site was
    // marked.
    EXPECT_EQ(sites.words()[0], (1u << 3) | (1u << 12));
    EXPECT_EQ(sites.words()[1], (1u << (39 - 32)) | (1u << (33 - 32)));
    // One bit for each word that was written, here both.
    EXPECT_EQ(sites.changedWords(), 0b11);
    EXPECT_FALSE(sites.isEmpty());
}

TEST_F(TraderTest, DestroyContentsLetsGoOfEverythingTheTraderHolds)
{
    TestSupport::RuleValuesDouble rules;
    auto trader = Core::makeRef<Trader>();
    Core::RefPtr<Town> home = town(1);
    Core::RefPtr<Town> candidacy = town(2);
    auto player = Core::makeRef<Database::PlayerData>();
    player->addTown(candidacy.get());
    auto world = Core::makeRef<Database::World>();
    auto convoy = Core::makeRef<Database::Convoy>();
    auto trek = Core::makeRef<Database::Trek>();
    auto guild = Core::makeRef<Database::Guild>();
    auto info = Core::makeRef<Database::PirateInfo>();
    auto hideout = Core::makeRef<Database::Hideout>();
    Core::RefPtr<Office> branch = office(home.get());
    trader->initialize(home.get(), Trader::kHumanPlayer, {}, player.get());
    trader->world = world;
    // The hideout and pirate info are set after initialize, which would drop them again. A trader
    // does not normally hold both sides; here it does, so that one teardown has to release each of
    // them.
    trader->hideout = hideout;
    trader->setPirateInfo(info.get());
    // The same convoy twice: each entry holds a reference of its own, and both must be given back
    // for the count to return to 1.
    trader->convoys = {convoy, convoy};
    trader->treks = {trek};
    trader->offices = {branch};
    trader->addGuild(guild.get());
    trader->setReputation(home.get(), 10);
    trader->setReputation(candidacy.get(), 20);

    trader->destroyContents();
    EXPECT_EQ(trader->referenceCount(), 1u) << "the extra reference is dropped again";
    EXPECT_TRUE(trader->convoys.empty() && trader->offices.empty() && trader->treks.empty() && trader->guilds.empty());
    EXPECT_TRUE(trader->reputations().empty());
    EXPECT_FALSE(trader->world || trader->homeTown || trader->hideout || trader->playerData || trader->pirateInfo());
    EXPECT_TRUE(player->candidacies().empty()) << "the player data let go of its references";
    // Plain pointers, so the list itself adds no references. A count of 1 is then the test's own
    // variable, and a higher one means that something still holds the record.
    for (const Core::ReferencedObject* held :
         std::vector<const Core::ReferencedObject*>{convoy.get(), trek.get(), branch.get(), world.get(), guild.get(),
                                                    info.get(), hideout.get(), player.get(), candidacy.get()}) {
        EXPECT_EQ(held->referenceCount(), 1u);
    }
    EXPECT_FALSE(branch->town || branch->owner) << "the office was released with everything it held";
    // The home town was held in three ways, as home, by its reputation entry and by the branch
    // office, so this count is 1 only when all three have let go.
    EXPECT_EQ(home->referenceCount(), 1u);
}

} // namespace
