// A trader's standing with the towns: a player's office standing and popularity, a town
// merchant's popularity against the players, the overall reputation, the daily ranking of the
// town merchants with its order of equal keys, the fading town values, the loss of reputation
// everywhere and the town's mission offers.
#include "database/DatabaseTypes.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Politics/ReputationRules.h"
#include "server/World/EventRules.h"
#include "support/MissionScriptsDouble.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "server/ServerFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Database::Trader;
using Server::DbAccess::TraderRankingEntry;

constexpr std::size_t kBonus = 4; // the town's popularity bonus behind its four factor offsets

// Spreads a slot total over the first and last slot and a renter count over the three groups, so
// that every part has to be added up.
void fillOffice(Database::Office& office, std::uint16_t slots, std::uint32_t renters)
{
    // Halving a whole number drops a remainder, so the first slot takes what the last one leaves:
    // 75 slots become 38 and 37, and the sum is still 75. The casts are needed because the
    // arithmetic yields int, which must not narrow inside braces.
    office.settings.workerMax = {static_cast<std::uint16_t>(slots - slots / 2), 0, 0, 0,
                                 static_cast<std::uint16_t>(slots / 2)};
    // The first group takes the remainder of both divisions, which keeps the total exact: 30
    // renters become 8, 15 and 7, and a single renter becomes 1, 0 and 0.
    office.settings.renters.values = {renters - renters / 2 - renters / 4, renters / 2, renters / 4};
}

// Town 0 with a market of the given citizens, a second town, a player (index 0) and the town's
// own merchant (index 1), who lives in town 0.
struct Scene {
    // The order of the chained calls fixes the indexes that the accessors below rely on: town 0
    // before town 1, the player before the merchant. The player lives in town 1 unless
    // playerAtHome is set, so the home town share stays out of the other cases. A citizen count of
    // 0 is valid and leaves storage and renters without weight.
    explicit Scene(std::uint32_t citizens, bool playerAtHome = false)
    {
        plan.town({.market = true})
            .town({.market = true})
            .trader({.home = playerAtHome ? 0u : 1u, .player = true})
            .trader({.kind = Trader::kComputerMerchant, .home = 0});
        town().market()->setCountValue(citizens);
    }

    Database::Town& town() { return plan.townAt(0); }
    Trader& player() { return plan.traderAt(0); }
    Trader& merchant() { return plan.traderAt(1); }
    // An office of the trader in town 0; offices are numbered in the order they were made.
    Database::Office& office(std::size_t trader, std::uint16_t slots, std::uint32_t renters = 0)
    {
        plan.office(trader, 0);
        // The counter matches the plan's numbering only while offices are made through this
        // method. An office added straight to the plan beforehand would make officeAt return the
        // wrong one.
        Database::Office& made = plan.officeAt(m_offices++);
        fillOffice(made, slots, renters);
        return made;
    }

    TestSupport::TestWorld plan;

private:
    std::size_t m_offices = 0;
};

// Connects a listener to the server's message queue, so a test can check both what a rule stores
// and what it announces. The listener writes into m_told, and toldTowns() empties and refills that
// list at each look.
class ReputationRulesTest : public ServerTest::ServerFixture {
protected:
    ReputationRulesTest() { Database::registerDatabaseTypes(m_singletons.library()); }
    // The body of the destructor runs before the members are destroyed, so messages still queued
    // at the end of a test are delivered while the listener, its list and the singletons exist.
    ~ReputationRulesTest() override { m_server.messages().dispatchAll(); }

    // The towns' ids of the popularity messages posted since the last look.
    std::vector<std::int32_t> toldTowns(const Trader& about)
    {
        // The list is cleared before the dispatch, because dispatchAll() is what fills it through
        // the listener. Clearing afterwards would lose the messages being asked for.
        m_told.clear();
        m_server.messages().dispatchAll();
        std::vector<std::int32_t> towns;
        for (const auto& [trader, town] : m_told) {
            EXPECT_EQ(trader, &about);
            towns.push_back(town);
        }
        return towns;
    }

    TestSupport::FreshSingletons m_singletons;

private:
    struct Listener {
        void onRecomputed(const Core::Message& message)
        {
            // The cast is unchecked and rests on the connection below, which subscribes this
            // method to ReputationRecomputed alone. Connecting it to another message code would
            // read a wrong type.
            const auto& about = static_cast<const Server::ObjectMessage<Trader>&>(message);
            told->push_back({about.record(), about.value()});
        }
        std::vector<std::pair<Trader*, std::int32_t>>* told;
    };
    // These three members depend on their order: the listener takes the address of the list, and
    // the connection takes the address of the listener. Destruction runs the other way, so the
    // connection goes first.
    std::vector<std::pair<Trader*, std::int32_t>> m_told;
    Listener m_listener{&m_told};
    Core::MessageQueue::ConnectionRef m_connection = m_server.messages().connect(
        Server::serverMessageId(Server::MessageCode::ReputationRecomputed), &m_listener, &Listener::onRecomputed);
};

// With an office the standing starts at 50, and a public building adds 50, the defence convoy 150
// and the home town 200. A blockade by the player's own convoy takes 100, and the result is kept
// within 0 to 1000. Without an office it is 0 whatever else holds.
TEST_F(ReputationRulesTest, OfficeStandingAddsWhatThePlayerHasInTheTown)
{
    struct Case {
        const char* what;
        bool office;
        std::uint32_t citizens;
        std::uint16_t slots;
        std::uint32_t renters;
        std::vector<std::uint8_t> buildings; // of the player's office
        bool blockade;
        bool defence;
        bool home;
        std::uint32_t expected;
    };
    // The sums can be followed by hand: six counted buildings give 50 + 6 × 50 = 350, and
    // defending at home gives 50 + 150 + 200 = 400. Two buildings under a blockade give 50 + 100 -
    // 100 = 50. With 3000 citizens, one slot and one renter are each cut to 0 before they are
    // added, so 50 remains.
    const Case cases[] = {
        {"no office, even at home and defending", false, 1000, 0, 0, {}, false, true, true, 0},
        {"an office alone", true, 0, 40, 40, {}, false, false, false, 50},
        {"renters and storage per citizen", true, 1000, 20, 30, {}, false, false, false, 150},
        {"each share divided on its own", true, 3000, 1, 1, {}, false, false, false, 50},
        {"six public buildings count", true, 0, 0, 0, {24, 30, 34, 38, 39, 40, 25, 47, 0}, false, false, false, 350},
        {"a blockade never takes it below 0", true, 0, 0, 0, {}, true, false, false, 0},
        {"a blockade takes 100", true, 0, 0, 0, {24, 38}, true, false, false, 50},
        {"the defence convoy", true, 0, 0, 0, {}, false, true, false, 200},
        {"the home town", true, 0, 0, 0, {}, false, false, true, 250},
        {"defending at home", true, 0, 0, 0, {}, false, true, true, 400},
        {"at most 1000", true, 10, 10, 0, {}, false, false, false, 1000},
    };
    for (const Case& c : cases) {
        Scene scene(c.citizens, c.home);
        Database::Town& town = scene.town();
        Trader& player = scene.player();
        // The update makes no entry of its own, so one has to exist here. Without it the lookup at
        // the end of the loop would return null.
        player.setReputation(&town, 0);
        // The merchant's public building and one of no office count for nobody else.
        scene.office(1, 0);
        scene.plan.building({.town = 0, .office = 0, .type = 24}).building({.town = 0, .type = 38});
        scene.plan.convoy({.owner = 0, .town = 0}).convoy({.owner = 1, .town = 0});
        if (c.office) {
            // The merchant's office was made first and is number 0, so the player's is number 1.
            // The buildings added below refer to it by that number.
            scene.office(0, c.slots, c.renters);
            for (std::uint8_t type : c.buildings) {
                scene.plan.building({.town = 0, .office = 1, .type = type});
            }
        }
        Database::Convoy& own = scene.plan.convoyAt(0);
        Database::Convoy& merchants = scene.plan.convoyAt(1);
        // Both posts are filled in each case, by the merchant's convoy when not by the player's.
        // The rule therefore has to compare the owner; testing only for the presence of a convoy
        // would fail most rows.
        town.setBlockade(c.blockade ? &own : &merchants, 1);
        town.setDefenceConvoy(c.defence ? &own : &merchants, 0);

        Server::DbAccess::updateOfficeStanding(player, town);
        EXPECT_EQ(player.findReputationEntry(&town)->officeStanding, c.expected) << c.what;
    }
}

// The calls build on one another: first a player without an entry, then a merchant, then the
// player with an entry. With no citizens and no buildings, the bare office gives the standing of
// 50 expected in the third step.
TEST_F(ReputationRulesTest, OfficeStandingIsAPlayersWithAnEntryAndMarksOnlyAChange)
{
    Scene scene(0);
    Database::Town& town = scene.town();
    Trader& player = scene.player();
    scene.office(0, 0);
    scene.office(1, 0);

    Server::DbAccess::updateOfficeStanding(player, town);
    EXPECT_EQ(player.findReputationEntry(&town), nullptr) << "no entry is made";

    Server::DbAccess::updateOfficeStanding(scene.merchant(), town);
    EXPECT_EQ(scene.merchant().findReputationEntry(&town), nullptr) << "a merchant has none";

    player.setReputation(&town, 0);
    // Making the entry may itself leave a change bit, so the bits are cleared here. What is read
    // after the update then comes from the update alone.
    player.clearChangeBits();
    Server::DbAccess::updateOfficeStanding(player, town);
    EXPECT_EQ(player.findReputationEntry(&town)->officeStanding, 50u);
    EXPECT_EQ(player.changeBits(), Trader::kReputationsChanged);

    player.clearChangeBits();
    Server::DbAccess::updateOfficeStanding(player, town);
    EXPECT_EQ(player.changeBits(), 0u) << "the same standing again";
}

// Popularity is the reputation plus the office standing, limited by a cap and divided by 1000.
// With 300 and 50 that is 0.35. The cap depends on how the player's storage in the town compares
// with the merchant's.
TEST_F(ReputationRulesTest, PlayerPopularityIsCappedByStorageAgainstTheTownMerchant)
{
    // The marker lies outside the range of slot counts, because 0 is a case of its own: an office
    // without storage still gives a standing of 50, no office gives none.
    constexpr std::int32_t kNone = -1; // no office
    struct Case {
        const char* what;
        std::int32_t playerSlots;
        std::int32_t merchantSlots;
        std::int32_t reputation;
        float expected;
    };
    // Without citizens an office gives a standing of 50.
    const Case cases[] = {
        {"equal storage: the full 1000", 10, 10, 1000, 1.0f},
        {"none against some: 800", 0, 10, 1000, 0.8f},
        {"more than the merchant: still 1000", 30, 10, 1000, 1.0f},
        {"less than the merchant", 10, 30, 1000, 0.9f},
        {"whole numbers, cut toward 0", 1, 2, 1000, 0.934f},
        {"no storage on either side", 0, kNone, 1000, 1.0f},
        {"reputation and standing under the cap", 10, 10, 300, 0.35f},
        {"no office and the worst reputation", kNone, 10, -1000, -1.0f},
    };
    for (const Case& c : cases) {
        Scene scene(0);
        Database::Town& town = scene.town();
        Trader& player = scene.player();
        if (c.merchantSlots != kNone) {
            scene.office(1, static_cast<std::uint16_t>(c.merchantSlots));
        }
        if (c.playerSlots != kNone) {
            scene.office(0, static_cast<std::uint16_t>(c.playerSlots));
        }
        player.setReputation(&town, c.reputation);

        Server::DbAccess::updateReputation(m_server, player, town);
        const Database::ReputationEntry& entry = *player.findReputationEntry(&town);
        EXPECT_FLOAT_EQ(entry.factor, c.expected) << c.what;
        // The office standing is not updated separately before this, so a value of 50 shows that
        // updateReputation() refreshes it before using it.
        EXPECT_EQ(entry.officeStanding, c.playerSlots != kNone ? 50u : 0u) << c.what << ": the standing is updated on the way";
    }
}

TEST_F(ReputationRulesTest, AChangedPlayerPopularityIsToldWithTheTownsId)
{
    Scene scene(0);
    Database::Town& town = scene.town();
    Database::Town& other = scene.plan.townAt(1);
    Trader& player = scene.player();
    // The id differs from the town's place in the world, which is 0. A message carrying the place
    // instead of the id would therefore be noticed.
    town.setId(41);

    Server::DbAccess::updateReputation(m_server, player, town);
    EXPECT_EQ(player.findReputationEntry(&town), nullptr) << "nothing is stored without an entry";
    EXPECT_TRUE(toldTowns(player).empty());

    // Neither trader has an office in the town, so neither standing nor cap interferes: 250 / 1000
    // = 0.25.
    player.setReputation(&town, 250);
    player.clearChangeBits();
    Server::DbAccess::updateReputation(m_server, player, town);
    EXPECT_FLOAT_EQ(player.findReputationEntry(&town)->factor, 0.25f);
    EXPECT_EQ(player.changeBits(), Trader::kReputationsChanged);
    EXPECT_EQ(toldTowns(player), std::vector<std::int32_t>{41});

    player.clearChangeBits();
    Server::DbAccess::updateReputation(m_server, player, town);
    EXPECT_EQ(player.changeBits(), 0u) << "the same popularity again";
    EXPECT_TRUE(toldTowns(player).empty());

    // A merchant's popularity is nobody's news.
    other.market()->setCountValue(1000);
    // The helper of the scene places offices in town 0 only, so this one is added to the plan
    // directly. It is the first office made here and has number 0. Its 100 slots among 1000
    // citizens give 4 × 100 / 1000 = 0.4.
    scene.plan.office(1, 1);
    fillOffice(scene.plan.officeAt(0), 100, 0);
    Server::DbAccess::updateReputation(m_server, scene.merchant(), other);
    EXPECT_FLOAT_EQ(scene.merchant().findReputationEntry(&other)->factor, 0.4f);
    EXPECT_TRUE(toldTowns(scene.merchant()).empty());
}

// The points for storage, renters and the mayor are added and limited to 1000, then scaled down if
// a player with an office in the town is more popular than 0.9. The town's bonus comes last, and
// the result does not go below 0.
TEST_F(ReputationRulesTest, MerchantPopularityFollowsItsOfficeResidenceAndTheTownsFavourite)
{
    struct Case {
        const char* what;
        std::uint32_t citizens;
        std::uint16_t slots;
        std::uint32_t renters;
        bool resident;
        std::optional<float> playerPopularity; // none: the player's office has no entry behind it
        float bonus;
        float expected;
    };
    // For 100 slots and 200 renters among 1000 citizens the points are 400 + 200, or 0.6. With
    // 3000 citizens, 4000 / 3000 is cut to 1 and 2000 / 3000 to 0, giving 0.001; dividing the sum
    // would give 0.002. Above 0.9 the rows fit a scale of 1.9 minus the player's popularity: 0.95
    // leaves 0.6 × 0.95 = 0.57, and 1.0 leaves 0.54, to which a bonus of 0.1 is added unscaled.
    const Case cases[] = {
        {"storage counts four times, renters once", 1000, 100, 200, false, {}, 0.0f, 0.6f},
        {"each share divided on its own", 3000, 1, 2, false, {}, 0.0f, 0.001f},
        {"the mayor adds 100", 1000, 100, 200, true, {}, 0.0f, 0.7f},
        {"no citizens: the mayor alone", 0, 100, 200, true, {}, 0.0f, 0.1f},
        {"at most 1", 1000, 300, 0, false, {}, 0.0f, 1.0f},
        {"a player at 0.5 takes nothing", 1000, 100, 200, false, 0.5f, 0.0f, 0.6f},
        {"a player at 0.9 takes nothing", 1000, 100, 200, false, 0.9f, 0.0f, 0.6f},
        {"a player at 0.95", 1000, 100, 200, false, 0.95f, 0.0f, 0.57f},
        {"a player at 1.0 leaves 0.9 of it", 1000, 100, 200, false, 1.0f, 0.0f, 0.54f},
        {"the bonus is added unscaled", 1000, 100, 200, false, 1.0f, 0.1f, 0.64f},
        {"a negative bonus stops at 0", 1000, 100, 200, false, {}, -0.8f, 0.0f},
    };
    for (const Case& c : cases) {
        Scene scene(c.citizens);
        Database::Town& town = scene.town();
        Trader& merchant = scene.merchant();
        // The player's office is present in each case, so the rows without a popularity also cover
        // an office whose owner has no entry for the town.
        scene.office(0, 0);
        scene.office(1, c.slots, c.renters);
        if (c.resident) {
            town.setResidentTrader(&merchant, 0);
        }
        // This tests whether a popularity was given, not whether it differs from 0.
        if (c.playerPopularity) {
            scene.player().setReputationFactor(&town, *c.playerPopularity);
        }
        town.setReal(kBonus, c.bonus);

        Server::DbAccess::updateReputation(m_server, merchant, town);
        EXPECT_FLOAT_EQ(merchant.findReputationEntry(&town)->factor, c.expected) << c.what;
    }
}

// A merchant differs from a player here: the update makes the missing entry itself, and marks it
// as changed although the popularity is 0.
TEST_F(ReputationRulesTest, AMerchantTakesAnEntryOnFirstUseAndOtherTradersNoPopularity)
{
    Scene scene(0);
    Database::Town& town = scene.town();
    Trader& merchant = scene.merchant();
    merchant.clearChangeBits();
    Server::DbAccess::updateReputation(m_server, merchant, town);
    ASSERT_NE(merchant.findReputationEntry(&town), nullptr);
    EXPECT_EQ(merchant.findReputationEntry(&town)->factor, 0.0f);
    EXPECT_EQ(merchant.changeBits(), Trader::kReputationsChanged) << "the new entry goes to the clients";

    for (std::uint32_t kind : {Trader::kTownTrader, std::uint32_t{2}, Trader::kLastPirateKind}) {
        Trader& other = *TestSupport::TestWorld::addTrader(scene.plan.world(), {.kind = kind}, nullptr);
        other.setReputationFactor(&town, 0.5f);
        // The second town gets the same value as a control. Updating one town must set that town's
        // popularity to 0 and leave the other at 0.5.
        other.setReputationFactor(&scene.plan.townAt(1), 0.5f);
        Server::DbAccess::updateReputation(m_server, other, town);
        EXPECT_EQ(other.findReputationEntry(&town)->factor, 0.0f) << "kind " << kind;
        EXPECT_EQ(other.findReputationEntry(&scene.plan.townAt(1))->factor, 0.5f) << "kind " << kind;
    }
}

// The popularities of the towns are refreshed first, then averaged over the number of towns in the
// world, not over the number of entries. Half of that mean and half of the standing make up the
// result.
TEST_F(ReputationRulesTest, OverallReputationIsHalfTheMeanPopularityAndHalfTheStanding)
{
    TestSupport::TestWorld plan;
    plan.town().town().town().town().trader({.player = true}).trader({.kind = Trader::kComputerMerchant});
    Trader& player = plan.traderAt(0);
    player.setReputation(&plan.townAt(0), 600);
    player.setReputation(&plan.townAt(2), 200);
    player.changeStanding(0.5f);

    Server::DbAccess::updateOverallReputation(player, m_server);
    EXPECT_FLOAT_EQ(player.findReputationEntry(&plan.townAt(0))->factor, 0.6f) << "popularities first";
    EXPECT_FLOAT_EQ(player.findReputationEntry(&plan.townAt(2))->factor, 0.2f);
    EXPECT_EQ(player.findReputationEntry(&plan.townAt(1)), nullptr) << "a town without entry counts as 0";
    // Two entries are spread over four towns: (0.6 + 0.2) / 4 = 0.2, of which half is 0.1. Half of
    // the standing of 0.5 adds 0.25, for 0.35 in all.
    EXPECT_FLOAT_EQ(player.overallReputation(), 0.8f / 4 * 0.5f + 0.25f);

    player.clearChangeBits();
    Server::DbAccess::updateOverallReputation(player, m_server);
    EXPECT_EQ(player.changeBits(), 0u) << "nothing differs";

    // The mean becomes (-1 - 1) / 4 = -0.5, which contributes -0.25. A standing below 0.5 cannot
    // make up for that, so the sum is negative and the lower limit applies.
    player.setReputation(&plan.townAt(0), -1000);
    player.setReputation(&plan.townAt(2), -1000);
    player.changeStanding(-0.3f);
    Server::DbAccess::updateOverallReputation(player, m_server);
    EXPECT_EQ(player.overallReputation(), 0.0f) << "never below 0";

    Trader& merchant = plan.traderAt(1);
    // If the rule applied to merchants, this standing alone would give 0.5, so the 0 below comes
    // from the kind of trader and not from missing values.
    merchant.changeStanding(1.0f);
    Server::DbAccess::updateOverallReputation(merchant, m_server);
    EXPECT_EQ(merchant.overallReputation(), 0.0f) << "a player's alone";

    // With no towns the mean would be 0 divided by 0, which is not a number in floating point and
    // would spoil the sum. Only half of the standing, 0.2, is left.
    TestSupport::TestWorld empty;
    empty.trader({.player = true});
    Trader& alone = empty.traderAt(0);
    alone.changeStanding(0.4f);
    Server::DbAccess::updateOverallReputation(alone, m_server);
    EXPECT_FLOAT_EQ(alone.overallReputation(), 0.2f) << "a world without towns gives a mean of 0";
}

// The sort is ascending but not stable, and the order it leaves among equal keys decides which
// merchant gets which factor. Replacing it with a library sort could change the ranking, so these
// orders are part of the rule.
TEST_F(ReputationRulesTest, TheRankingSortFixesTheOrderOfEqualKeys)
{
    struct Case {
        std::vector<std::uint32_t> keys;
        std::vector<std::size_t> order; // the entries' first places, as the sort leaves them
    };
    // The orders fit a partition sort that takes the middle entry's key as pivot and also swaps
    // entries equal to it. For four equal keys, places 0 and 3 and then 1 and 2 are exchanged,
    // giving 3, 2, 1, 0; each half is then swapped again, giving 2, 3, 0, 1. The last row needs an
    // unsigned comparison, since 0x80000000 read as signed would come before 1.
    const Case cases[] = {
        {{5, 5, 5}, {2, 1, 0}},
        {{1, 1}, {1, 0}},
        {{2, 1}, {1, 0}},
        {{1, 2, 1}, {2, 0, 1}},
        {{7, 7, 7, 7}, {2, 3, 0, 1}},
        {{3, 3, 1, 3}, {2, 3, 0, 1}},
        {{3, 1, 2, 3, 1}, {1, 4, 2, 0, 3}},
        {{2, 2, 1, 1, 2}, {2, 3, 4, 0, 1}},
        {{4, 3, 2, 1}, {3, 2, 1, 0}},
        {{1, 2, 3, 4}, {0, 1, 2, 3}},
        {{0x80000000u, 1}, {1, 0}},
    };
    // Each entry carries its first place as its average: the sort moves entries whole.
    const auto sorted = [](const std::vector<std::uint32_t>& keys, std::int32_t first, std::int32_t last) {
        std::vector<TraderRankingEntry> entries;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            entries.push_back({nullptr, keys[i], static_cast<float>(i)});
        }
        Server::DbAccess::sortTraderRanking(entries, first, last);
        std::vector<std::size_t> order;
        for (const TraderRankingEntry& entry : entries) {
            order.push_back(static_cast<std::size_t>(entry.average));
            EXPECT_EQ(entry.key, keys[order.back()]) << "an entry moves whole";
        }
        return order;
    };
    for (const Case& c : cases) {
        // The last place is part of the range, hence the size minus 1.
        EXPECT_EQ(sorted(c.keys, 0, static_cast<std::int32_t>(c.keys.size()) - 1), c.order)
            << ::testing::PrintToString(c.keys);
    }
    // The outer keys 9 and 0 are out of order on purpose: a sort that ignored its bounds would
    // exchange them.
    EXPECT_EQ(sorted({9, 5, 5, 5, 0}, 1, 3), (std::vector<std::size_t>{0, 3, 2, 1, 4}))
        << "outside the range nothing moves";
}

// The ranking multiplies a merchant's mean popularity by 1.00 for the first place, 1.03 for the
// second and 1.06 for the third. With equal keys, three merchants come out of the sort reversed,
// so the third one made gets 1.00 and the first one 1.06.
TEST_F(ReputationRulesTest, EqualMerchantsGetTheirFactorsInTheOrderTheSortLeavesThem)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town().trader({.kind = Trader::kTownTrader, .home = 0});
    plan.townAt(0).market()->setCountValue(1000);
    for (std::size_t m = 1; m <= 3; ++m) {
        plan.trader({.kind = Trader::kComputerMerchant, .home = 0}).office(m, 0);
        // The town trader takes index 0 among the traders but has no office, so merchant m owns
        // office m - 1. The 75 slots among 1000 citizens give 4 × 75 / 1000 = 0.3, and 0.15 as the
        // mean over two towns.
        fillOffice(plan.officeAt(m - 1), 75, 0); // 0.3 in town 0
        plan.building({.town = 0, .office = m - 1, .type = 47});
    }
    plan.trader({.home = 1, .player = true});

    Server::DbAccess::rankTownTraders(m_server, plan.world());
    // The mean over both towns is 0.15; the first and last merchant change places.
    EXPECT_FLOAT_EQ(plan.traderAt(1).overallReputation(), 1.06f * 0.15f);
    EXPECT_FLOAT_EQ(plan.traderAt(2).overallReputation(), 1.03f * 0.15f);
    EXPECT_FLOAT_EQ(plan.traderAt(3).overallReputation(), 0.15f);
    EXPECT_EQ(plan.traderAt(0).overallReputation(), 0.0f) << "the town trader is not ranked";
    EXPECT_EQ(plan.traderAt(4).overallReputation(), 0.0f) << "nor is the player";
    EXPECT_EQ(plan.traderAt(1).changeBits() & Trader::kReputationsChanged, Trader::kReputationsChanged);
}

// The key is overwritten from office to office rather than added up, so the order of a merchant's
// offices matters. Each office visited also fades the bonus of its town before the popularity
// there is computed.
TEST_F(ReputationRulesTest, AMerchantsKeyIsItsLastOfficesBuildingsAndEachOfficeFadesItsTownsBonus)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).town({.market = true});
    plan.townAt(0).market()->setCountValue(1000);
    plan.townAt(1).setReal(kBonus, 0.5f);
    // Y comes first in the list with a key of 3; X's last office has no building: key 1.
    plan.trader({.kind = Trader::kComputerMerchant, .home = 0}).office(0, 0);
    fillOffice(plan.officeAt(0), 250, 0); // popularity 1 in town 0
    plan.building({.town = 0, .office = 0, .type = 47}).building({.town = 0, .office = 0, .type = 48});
    // X's office in town 0 is number 1 and gets three buildings below, while its last office, in
    // town 1, gets none. If the first office counted, X's key would exceed Y's key of 3 and the
    // two would change places.
    plan.trader({.kind = Trader::kComputerMerchant, .home = 0}).office(1, 0).office(1, 1);
    for (int i = 0; i < 3; ++i) {
        plan.building({.town = 0, .office = 1, .type = 48});
    }

    Server::DbAccess::rankTownTraders(m_server, plan.world());
    Trader& y = plan.traderAt(0);
    Trader& x = plan.traderAt(1);
    // One step of fading takes 0.003, so 0.5 becomes 0.497. Town 1 has no citizens and X is not
    // its mayor, which leaves the faded bonus as X's whole popularity there.
    EXPECT_FLOAT_EQ(plan.townAt(1).reals()[kBonus], 0.497f) << "faded once, by X's office there";
    EXPECT_EQ(plan.townAt(0).reals()[kBonus], 0.0f);
    EXPECT_FLOAT_EQ(x.findReputationEntry(&plan.townAt(1))->factor, 0.497f) << "after the fading";
    EXPECT_FLOAT_EQ(x.overallReputation(), 0.497f / 2) << "X first: 1.00";
    EXPECT_FLOAT_EQ(y.overallReputation(), 1.03f * 0.5f) << "Y second: 1.03";
}

TEST_F(ReputationRulesTest, RankingWithoutTownsGivesNothingButZero)
{
    TestSupport::TestWorld plan;
    // The unlisted town can still be reached through the office, but the world counts no towns.
    // The popularity there is thus computed as 1.0, while the mean has nothing to be divided by
    // and becomes 0.
    plan.town({.market = true, .listing = TestSupport::TownListing::Unlisted});
    plan.townAt(0).market()->setCountValue(1000);
    plan.trader({.kind = Trader::kComputerMerchant, .home = 0}).office(0, 0);
    fillOffice(plan.officeAt(0), 250, 0);
    plan.trader({.kind = Trader::kComputerMerchant});
    // Both merchants start at 0.5, so that a final 0 shows the ranking wrote the value and did not
    // skip them.
    plan.traderAt(0).setOverallReputation(0.5f);
    plan.traderAt(1).setOverallReputation(0.5f);

    Server::DbAccess::rankTownTraders(m_server, plan.world());
    EXPECT_FLOAT_EQ(plan.traderAt(0).findReputationEntry(&plan.townAt(0))->factor, 1.0f);
    EXPECT_EQ(plan.traderAt(0).overallReputation(), 0.0f);
    EXPECT_EQ(plan.traderAt(1).overallReputation(), 0.0f) << "no offices";
}

TEST_F(ReputationRulesTest, TheWorldsDailyRankingRanksAndComesBackADayLater)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).trader({.kind = Trader::kComputerMerchant, .home = 0}).office(0, 0);
    plan.townAt(0).market()->setCountValue(1000);
    fillOffice(plan.officeAt(0), 75, 0);

    // A day is 256 units of world time: the event runs on day 7 and returns the start of day 8 as
    // its next time. A single merchant is ranked first with factor 1.00, so 0.3 stays 0.3.
    Server::LogicEvent<Database::World, Server::kWorldTownTraderRanks> event(&plan.world(), 7 * 256);
    EXPECT_EQ(event.execute(m_server), 8u * 256);
    EXPECT_FLOAT_EQ(plan.traderAt(0).overallReputation(), 0.3f);
}

// A step moves a value by 0.003 toward 0 and stops there. Thus 0.002 becomes 0 and not -0.001,
// while -0.5 becomes -0.497.
TEST_F(ReputationRulesTest, TownValuesFadeTowardZero)
{
    struct Case {
        float before;
        float after;
    };
    const Case cases[] = {
        {0.002f, 0.0f},  {-0.002f, 0.0f}, {0.003f, 0.0f},  {-0.003f, 0.0f},
        {-0.5f, -0.497f}, {0.5f, 0.497f},  {0.0f, 0.0f},    {1.0f, 0.997f},
    };
    for (const Case& c : cases) {
        const auto made = Core::makeRef<Database::Town>();
        Database::Town& town = *made;
        // The bonus and the four offsets start equal, so a function that touched the wrong places
        // would show up in the checks of the values meant to stay.
        town.setReals({c.before, c.before, c.before, c.before, c.before});
        town.clearChangeBits();
        Server::DbAccess::decayTownPopularityBonus(town);
        EXPECT_FLOAT_EQ(town.reals()[kBonus], c.after) << c.before;
        EXPECT_EQ(town.reals()[0], c.before) << c.before << ": the offsets stay";
        // The change bit is expected for a value of 0 as well, so the functions mark the town even
        // when fading leaves the value as it was.
        EXPECT_EQ(town.changeBits(), Database::Town::kRealsChanged) << c.before;

        town.clearChangeBits();
        Server::DbAccess::decayTownFactorOffsets(town);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(town.reals()[i], c.after) << c.before << " offset " << i;
        }
        EXPECT_FLOAT_EQ(town.reals()[kBonus], c.after) << c.before << ": the bonus stays";
        EXPECT_EQ(town.changeBits(), Database::Town::kRealsChanged) << c.before;
    }
}

// The loss is 100 in each town of the world, also where the player has no entry yet, and the
// popularity is recomputed at once. The three towns cover an ordinary loss (500 to 400), a new
// entry (-100) and the lower limit (-950 to -1000).
TEST_F(ReputationRulesTest, APlayerLosesReputationEverywhere)
{
    TestSupport::TestWorld plan;
    plan.town().town().town().trader({.player = true}).trader({.kind = Trader::kComputerMerchant});
    Trader& player = plan.traderAt(0);
    for (std::size_t i = 0; i < 3; ++i) {
        plan.townAt(i).setId(static_cast<std::uint32_t>(10 + i));
    }
    player.setReputation(&plan.townAt(0), 500);
    player.setReputation(&plan.townAt(2), -950);

    Server::DbAccess::lowerReputationEverywhere(player, m_server);
    const struct {
        std::int32_t reputation;
        float popularity;
    } expected[] = {{400, 0.4f}, {-100, -0.1f}, {-1000, -1.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Database::ReputationEntry* entry = player.findReputationEntry(&plan.townAt(i));
        ASSERT_NE(entry, nullptr) << "town " << i;
        EXPECT_EQ(entry->value, expected[i].reputation) << "town " << i;
        EXPECT_FLOAT_EQ(entry->factor, expected[i].popularity) << "town " << i;
    }
    EXPECT_EQ(toldTowns(player), (std::vector<std::int32_t>{10, 11, 12}));

    Trader& merchant = plan.traderAt(1);
    Server::DbAccess::lowerReputationEverywhere(merchant, m_server);
    EXPECT_TRUE(merchant.reputations().empty()) << "only a trader with player data";
}

// A call offers two missions, category 1 before category 0, and then notes the day under the
// town's place in the world's list. The block has one word for each of the two regularly listed
// towns, so the other two have no place to note it.
TEST_F(ReputationRulesTest, ATownOffersItsMissionsAndNotesTheDay)
{
    TestSupport::MissionScriptsDouble scripts;
    m_server.missions().setServer(&m_server);
    m_server.missions().setScripts(&scripts);
    TestSupport::TestWorld plan;
    plan.time(0x12345)
        .town()
        .town()
        .town({.listing = TestSupport::TownListing::Unlisted})
        .town({.listing = TestSupport::TownListing::Appended})
        .trader({.player = true});
    Trader& player = plan.traderAt(0);
    auto& days = plan.world().missionBlock().townWords;

    Server::DbAccess::offerTownMissions(m_server, plan.townAt(1), player);
    ASSERT_EQ(scripts.offered.size(), 2u);
    EXPECT_EQ(scripts.offered[0].category, 1u) << "category 1 first";
    EXPECT_EQ(scripts.offered[1].category, 0u);
    EXPECT_EQ(scripts.offered[1].town, &plan.townAt(1));
    EXPECT_EQ(scripts.offered[1].trader, &player);
    // Clearing the low 8 bits turns the time 0x12345 into 0x12300, the start of that day.
    EXPECT_EQ(days, (std::vector<std::uint32_t>{0, 0x12300})) << "the start of the day, for the town's place";

    // Zeroing the words while keeping their number lets the next check show both that nothing was
    // written and that no word was added.
    days.assign(days.size(), 0);
    Server::DbAccess::offerTownMissions(m_server, plan.townAt(2), player);
    Server::DbAccess::offerTownMissions(m_server, plan.townAt(3), player);
    EXPECT_EQ(scripts.offered.size(), 6u) << "unlisted towns offer too";
    EXPECT_EQ(days, (std::vector<std::uint32_t>{0, 0})) << "but note no day";
    // The server belongs to the fixture and outlives the scripts and the plan, which are locals of
    // this test, so the missions are cleared while both still exist.
    m_server.missions().clear();
}

} // namespace

namespace {

using TestSupport::RuleWorld;

// The rules on a running server: what they change reaches the client.
TEST(ReputationRuleWorldTest, PopularitiesRankingAndLossesReachTheClient)
{
    // The merchant's office in town 0 gets storage, which gives it a popularity there.
    RuleWorld world([](TestSupport::TestWorld& plan) { plan.officeAt(2).settings.workerMax[0] = 100; });
    world.run([](Server::ServerData& server, Database::World& w) {
        Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Trader& merchant = RuleWorld::trader(w, RuleWorld::Role::Merchant);
        Database::Town& home = RuleWorld::town(w, 0);
        // The authored citizens and places again: the town's first day, before the game started,
        // counted them anew from the buildings.
        home.market()->setCountValue(RuleWorld::kCitizens[0]);
        Database::OfficeSettings& places = merchant.findOffice(&home)->settings;
        for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
            places.workerMax[slot] = slot == 0 ? 100 : 0;
            // The slots are written straight into the array, so their change bits have to be set
            // by hand. Each slot has its own bit, shifted up by the slot number.
            places.changeMask |= Database::OfficeSettings::kWorkerMaxChanged << slot;
        }
        player.changeReputation(&home, 300);
        Server::DbAccess::updateReputation(server, player, home);
        Server::DbAccess::updateReputation(server, merchant, home);
        // The reputation alone gives 300 / 1000 = 0.3, so the comparison is strict: the office
        // standing has to lift it above that.
        EXPECT_GT(player.findReputationEntry(&home)->factor, 0.3f) << "the office and home add to it";
        EXPECT_FLOAT_EQ(merchant.findReputationEntry(&home)->factor, 0.4f);
    });
    EXPECT_TRUE(world.clientAgrees());

    world.run([](Server::ServerData& server, Database::World& w) {
        Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        player.changeStanding(0.4f);
        Server::DbAccess::updateOverallReputation(player, server);
        // The standing contributes half of 0.4, so anything above 0.2 comes from the popularities.
        EXPECT_GT(player.overallReputation(), 0.2f);
    });
    EXPECT_TRUE(world.clientAgrees());

    world.run([](Server::ServerData& server, Database::World& w) {
        RuleWorld::town(w, 0).setReal(kBonus, 0.2f);
        Server::LogicEvent<Database::World, Server::kWorldTownTraderRanks> event(&w, 256);
        EXPECT_EQ(event.execute(server), 512u);
        // A single step of 0.003 shows that the merchant's office faded this town's bonus once.
        EXPECT_FLOAT_EQ(RuleWorld::town(w, 0).reals()[kBonus], 0.197f);
        EXPECT_GT(RuleWorld::trader(w, RuleWorld::Role::Merchant).overallReputation(), 0.0f);
    });
    EXPECT_TRUE(world.clientAgrees());

    world.run([](Server::ServerData& server, Database::World& w) {
        Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Server::DbAccess::lowerReputationEverywhere(player, server);
        EXPECT_EQ(player.findReputationEntry(&RuleWorld::town(w, 2))->value, -100);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(ReputationRuleWorldTest, FadedTownValuesAndOffersReachTheClient)
{
    RuleWorld world;
    TestSupport::MissionScriptsDouble scripts;
    world.run([&scripts](Server::ServerData& server, Database::World& w) {
        server.missions().setScripts(&scripts);
        Database::Town& town = RuleWorld::town(w, 1);
        for (std::size_t i = 0; i < 4; ++i) {
            // The four offsets become -0.3, -0.05, 0.2 and 0.45, so the fading that follows has to
            // work in both directions.
            town.setReal(i, 0.25f * static_cast<float>(i) - 0.3f);
        }
    });
    // Stops the test here if the client already differs, since a later mismatch could then not be
    // put down to the fading.
    ASSERT_TRUE(world.clientAgrees());

    world.run([](Server::ServerData&, Database::World& w) {
        Server::DbAccess::decayTownFactorOffsets(RuleWorld::town(w, 1));
        Server::DbAccess::decayTownPopularityBonus(RuleWorld::town(w, 2));
    });
    EXPECT_TRUE(world.clientAgrees());

    world.run([&scripts](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 1);
        Server::DbAccess::offerTownMissions(server, town, RuleWorld::trader(w, RuleWorld::Role::Player));
        EXPECT_EQ(scripts.offered.size(), 2u);
        EXPECT_EQ(w.missionBlock().townWords.at(1), w.worldTime() & ~0xFFu);
        // The scripts are declared after the world and so are destroyed before it. The server must
        // let go of the pointer first, or it would be left with one to a dead object.
        server.missions().setScripts(nullptr);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
