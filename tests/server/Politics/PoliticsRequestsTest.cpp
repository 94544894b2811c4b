// The town politics requests as the server reads them from a client's stream: candidacy, the
// mayor's treasury, tax rate, price guarantees and petition for the next rank, poor relief,
// donations and debts at the church, the defence convoy, the player's marks on a town and the
// menace; and what a sender may not do with another player's trader or convoy.
#include "core/MT19937.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Events/Event.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/TownUpgradeList.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Politics/PoliticsRequests.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/WorldQueries.h"
#include "shared/Request/PoliticsRequests.h"
#include "shared/Truncate.h"
#include "support/Bytes.h"
#include "support/RecordedReports.h"
#include "support/RequestFixture.h"
#include "support/RuleValuesDouble.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Database::Town;
using Database::Trader;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;

constexpr std::uint64_t kRivalGuid = 0xB0B0; // another player's seat
// The fixture puts this in town 0 before each test, and the tests that expect nothing to be paid
// compare against it.
constexpr std::int32_t kTreasury = 10000;
// Differs from the 25 and 0 that the tax test expects, so its first case passes only if the
// request really changes the rate.
constexpr std::uint8_t kTaxRate = 10;
// In the defence test this rank pays 50 x 14 = 700. It also lies below rank 7, which the candidacy
// test needs for its first refusal.
constexpr std::uint8_t kGuardRank = 3; // a guard strength of 14

// The records the tests name, found on the server thread.
struct Records {
    // These are plain pointers into the world, which owns the records; holding one does not keep
    // its record alive.
    Trader* player = nullptr; // seat 0, the host; mayor of town 0
    Trader* rival = nullptr;  // seat 1
    Town* town0 = nullptr;    // the player's home town, with a church of level 3
    // Not governed by the player at the start; the petition test makes him its resident trader
    // itself.
    Town* town1 = nullptr;
    Town* town2 = nullptr;
    Database::Convoy* guard = nullptr;      // the player's, lying in town 0, fit to guard it
    Database::Convoy* rivalConvoy = nullptr; // lying in town 0
    Database::Office* office = nullptr;     // the player's in town 0
};

// The value is stored unsigned but read as signed, so a treasury in debt comes out negative:
// 4294966896 reads as -400.
std::int32_t treasuryOf(const Town& town)
{
    return static_cast<std::int32_t>(town.upgrades.value);
}

// The treasury as the town's own rules would set it, so that the client hears of it.
void setTreasury(Town& town, std::int32_t value)
{
    town.upgrades.value = static_cast<std::uint32_t>(value);
    // Two marks are needed: this one names the field within the upgrade list, the next tells the
    // town that its list changed. Without them the client would keep the old treasury and
    // clientAgrees() would compare against it.
    town.upgrades.changeWord |= Database::TownUpgradeList::kValueChanged;
    town.markChanged(Town::kUpgradesChanged);
}

// A trader with no entry for the town counts as standing at 0, so a reputation wiped to 0 and one
// never recorded look the same to the tests.
std::int32_t reputationIn(const Trader& trader, const Town& town)
{
    const Database::ReputationEntry* entry = trader.findReputationEntry(&town);
    return entry != nullptr ? entry->value : 0;
}

// Collects the town's events of one kind in the order the town holds them, which is why the menace
// test can take the last as the newest. The pointers are borrowed, so use them within the same
// server call.
std::vector<const Database::Event*> eventsOf(const Town& town, std::uint32_t kind)
{
    std::vector<const Database::Event*> found;
    // A town without a data part gives an empty result, the same as one without events of that
    // kind.
    if (town.dataPart) {
        for (const auto& event : town.dataPart->events) {
            if (event && event->kind() == kind) {
                found.push_back(event.get());
            }
        }
    }
    return found;
}

Records recordsOf(Database::World& w)
{
    Records r;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The rival is found by position: the fixture's plan adds him after the other traders. Another
    // trader planned after him would take his place here.
    r.rival = w.traders().back().get();
    r.town0 = &RuleWorld::town(w, 0);
    r.town1 = &RuleWorld::town(w, 1);
    r.town2 = &RuleWorld::town(w, 2);
    // at() throws when the trader has no convoy, so both the player and the rival must be planned
    // with at least one.
    r.guard = r.player->convoys.at(0).get();
    r.rivalConvoy = r.rival->convoys.at(0).get();
    r.office = r.player->findOffice(r.town0);
    return r;
}

// The rule data's town count, as the program installs it, for the players' town marks: in place
// before the world is made.
struct TownCountRules {
    // Base classes are built in the order they are listed, and the fixture lists this one ahead of
    // the request fixture that makes the world. As an ordinary member it would be built after that
    // base, too late for the world's making.
    TownCountRules() { values.towns = RuleWorld::kTowns; }
    TestSupport::RuleValuesDouble values;
};

// The rule world with a second human player (seat 1) and his convoy in town 0. The player (seat 0)
// is mayor of town 0, whose treasury holds 10000, whose tax rate is 10 and whose church is at
// level 3; the player's first convoy may guard the town.
class PoliticsRequestsTest : public ::testing::Test, private TownCountRules, protected TestSupport::RecordRequestFixture<&recordsOf> {
protected:
    // Works in two stages. The lambda shapes the plan before the world exists; the body then seats
    // the two clients and corrects, on the server, the figures that the run ahead of the start has
    // already moved.
    PoliticsRequestsTest()
        : RecordRequestFixture([](TestSupport::TestWorld& plan) {
              plan.trader({.home = 0, .player = true, .money = 1000});
              // Owner 4 has to be the trader planned just above, because recordsOf() takes the
              // first convoy of the last trader as the rival's.
              plan.convoy({.owner = 4, .town = 0, .ships = 1, .captain = true});
              Trader& player = plan.traderAt(3);
              Town& town = plan.townAt(0);
              town.setResidentTrader(&player, 0);
              auto balance = Core::makeRef<Database::MayorBalance>();
              balance->initialize(&town, kTaxRate);
              town.setMayorBalance(balance.get());
              // Level 3 is the highest level the church tests ask for: paying off debts needs 3, a
              // small relief needs 2 and a donation needs a church at all. Tests of a refusal
              // lower it themselves.
              town.status.buildingStage = 3;
              player.setRank(kGuardRank);
              Database::Convoy& guard = plan.convoyAt(0);
              for (const auto& ship : guard.ships()) {
                  ship->setValueByte(20);
                  ship->setValueS(20);
                  ship->setValueR(20000);
                  ship->setFlag(true);
              }
              // Follows the loop because figures recalculated earlier would miss the ship values
              // set there.
              guard.recalculate();
          })
    {
        seatHost();
        seatPeer(kRivalGuid, lastTrader);
        withRecords([](Server::ServerData&, Records& r) {
            // A failed ASSERT leaves only this lambda, but a fatal failure during construction
            // keeps GoogleTest from running the test body.
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.office, nullptr);
            // The relief tests stock this storage and read it without a check of their own.
            ASSERT_TRUE(r.office->storage);
            // The run ahead of the start booked a day's taxes and counted the days: the tests
            // start from round figures.
            setTreasury(*r.town0, kTreasury);
            // The donation test counts this value up from 0, so a figure left by the earlier run
            // would make it accept fewer donations.
            r.town0->setByteB(0);
        });
        runPasses(1);
    }


    // The next value the server's generator will draw.
    std::uint32_t nextDraw()
    {
        return look([](Server::ServerData& server, Database::World&) {
            // Draws from a copy, so the server's own generator stays where it was and its next
            // draw gives the same number. That holds only while nothing else draws between this
            // call and the request under test.
            Core::MT19937 copy = server.random();
            return copy.nextUInt32();
        });
    }
    std::uint32_t now()
    {
        // Tests read this just before a request and expect the due time to count from the same
        // step, so nothing may advance the simulation in between.
        return look([](Server::ServerData& server, Database::World&) { return server.simulation().currentStep(); });
    }
};

// ---- treasury and tax rate ----

TEST_F(PoliticsRequestsTest, DepositsAndWithdrawalsTakeNoMoreThanThereIs)
{
    // The one amount that cannot be negated in 32 bits, as 2147483648 is past the highest value.
    // The case still expects just the 500 held to be paid out: 1000 + 500 = 1500.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // A treasury of kMax - 10 has room for 10 more, so a deposit of 1000 takes 10 and leaves the
    // sender 990.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto player = &Records::player;
    constexpr auto rival = &Records::rival;
    struct Case {
        const char* name;
        Sender from;
        // A pointer to a member, since the table is built before any record is at hand; the
        // request lambda resolves it with r.*c.trader.
        Trader* Records::*trader;
        bool inTown0;            // else town 1, where the player is no mayor
        // Above 0 pays into the treasury, below 0 takes out of it.
        std::int32_t amount;
        std::int32_t moneyBefore; // the sender's
        std::int32_t treasuryBefore;
        std::int32_t moneyAfter;
        std::int32_t treasuryAfter;
    };
    // In each row money and treasury add up to the same sum before and after. A deposit is cut to
    // the sender's money and to the room left in the treasury, a withdrawal to what the treasury
    // holds: 5000 asked with 1000 held moves 1000, giving 0 and 1500. A debt on the paying side
    // moves nothing. The rival may pay in without being mayor, but taking out needs the office.
    const Case cases[] = {
        {"a deposit", kFromHost, player, true, 300, 1000, 500, 700, 800},
        {"a deposit above the money", kFromHost, player, true, 5000, 1000, 500, 0, 1500},
        {"a deposit without money", kFromHost, player, true, 100, 0, 500, 0, 500},
        {"a deposit in debt", kFromHost, player, true, 100, -50, 500, -50, 500},
        {"a deposit into a full treasury", kFromHost, player, true, 1000, 1000, kMax - 10, 990, kMax},
        {"a deposit by someone who is no mayor", kRivalGuid, rival, true, 200, 1000, 500, 800, 700},
        {"a withdrawal", kFromHost, player, true, -200, 1000, 500, 1200, 300},
        {"a withdrawal above the treasury", kFromHost, player, true, -900, 1000, 500, 1500, 0},
        {"the lowest withdrawal", kFromHost, player, true, kMin, 1000, 500, 1500, 0},
        {"a withdrawal from a treasury in debt", kFromHost, player, true, -100, 1000, -400, 1000, -400},
        {"a withdrawal by someone who is no mayor", kFromHost, player, false, -100, 1000, 500, 1000, 500},
        {"another player's trader", kFromHost, rival, true, 100, 1000, 500, 1000, 500},
    };
    for (const Case& c : cases) {
        withRecords([&](Server::ServerData&, Records& r) {
            // kFromHost converts to false and the rival's guid to true, so this is the trader
            // played by the sending seat, whichever trader the request names.
            Trader& sender = c.from ? *r.rival : *r.player;
            // All cases share one world, so each starts by setting both balances afresh.
            // addMoney() takes a difference: with 700 left by the first case, the second adds 300
            // to be back at 1000.
            sender.addMoney(c.moneyBefore - sender.money(), 0);
            Town& town = c.inTown0 ? *r.town0 : *r.town1;
            setTreasury(town, c.treasuryBefore);
        });
        request(c.from, [&](const Records& r) {
            return Shared::PlayerTownTreasuryRequest{
                .trader = r.*c.trader, .town = c.inTown0 ? r.town0 : r.town1, .amount = c.amount};
        });
        withRecords([&](Server::ServerData&, Records& r) {
            const Trader& sender = c.from ? *r.rival : *r.player;
            EXPECT_EQ(sender.money(), c.moneyAfter) << c.name;
            EXPECT_EQ(treasuryOf(c.inTown0 ? *r.town0 : *r.town1), c.treasuryAfter) << c.name;
        });
    }
    EXPECT_TRUE(clientAgrees()) << "the client's treasuries are the server's";
}

TEST_F(PoliticsRequestsTest, AMayorTakingFromAnEmptyTreasuryGetsNothingButHearsTheMoney)
{
    withRecords([](Server::ServerData&, Records& r) { setTreasury(*r.town0, 0); });
    // Taken before the request, so that told() counts only the messages sent after this point.
    const Figures before = figures();
    std::int32_t money = 0;
    withRecords([&](Server::ServerData&, Records& r) { money = r.player->money(); });
    request(kFromHost, [](const Records& r) {
        return Shared::PlayerTownTreasuryRequest{.trader = r.player, .town = r.town0, .amount = -500};
    });
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->money(), money);
        EXPECT_EQ(treasuryOf(*r.town0), 0);
    });
    // Exactly one message shows that the mayor's request passed its checks with the amount cut to
    // 0, instead of being dropped as a stranger's would be.
    EXPECT_EQ(told(Sv2ClActionType::MessageUserMessage, before).size(), 1u) << "a money change of 0 is told too";
}

TEST_F(PoliticsRequestsTest, OnlyTheMayorSetsTheTaxRateUpTo25)
{
    struct Case {
        const char* name;
        Sender from;
        Trader* Records::*trader;
        std::uint8_t rate;
        std::uint8_t after;
    };
    // The rate carries over from row to row, so the order matters: 26 leaves the 25 set before it,
    // and the last two rows leave the 0 of the third although 7 is asked for. The last row names
    // the real mayor from the wrong seat, which shows that the sender is checked as well as the
    // office.
    const Case cases[] = {
        {"the highest rate", kFromHost, &Records::player, 25, 25},
        {"above the highest", kFromHost, &Records::player, 26, 25},
        {"no tax", kFromHost, &Records::player, 0, 0},
        {"no mayor", kRivalGuid, &Records::rival, 7, 0},
        {"another player's trader", kRivalGuid, &Records::player, 7, 0},
    };
    for (const Case& c : cases) {
        request(c.from, [&](const Records& r) {
            return Shared::PlayerTownTaxRateRequest{.trader = r.*c.trader, .town = r.town0, .rate = c.rate};
        });
        withRecords([&](Server::ServerData&, Records& r) { EXPECT_EQ(r.town0->mayorBalance->rate(), c.after) << c.name; });
    }
    EXPECT_TRUE(clientAgrees());
}

// ---- price guarantees ----

// The guarantee in town 0, given by the trader.
Shared::PlayerTownGuaranteeRequest guarantee(Trader* trader, const Records& r, std::uint8_t good, std::uint8_t level,
                                             std::uint32_t amount)
{
    // The level counts in tenths: the test below turns level 3 into a share of 0.3. The trader is
    // a separate argument so that a case can name the rival or send the player's name from the
    // rival's seat.
    return {.trader = trader, .town = r.town0, .good = good, .level = level, .amount = amount};
}

TEST_F(PoliticsRequestsTest, GuaranteesFillTheFreeDemandOrdersAndAFourthCostsNothing)
{
    std::array<float, 5> curve = {};
    // The expected order values are built on this curve, so it is read from the same world the
    // server uses.
    withRecords([&](Server::ServerData&, Records& r) { curve = r.town0->getWorld()->defaultPriceCurve(); });

    // Three goods for the three free demand orders. They are not in ascending order, which shows
    // that entry i takes the i-th request and that nothing is sorted.
    const std::array<std::uint8_t, 3> goods = {2, 12, 5};
    std::int32_t treasury = kTreasury;
    for (std::size_t i = 0; i < goods.size(); ++i) {
        const std::uint8_t level = static_cast<std::uint8_t>(3 + i);
        request(kFromHost, [&](const Records& r) { return guarantee(r.player, r, goods[i], level, 10); });
        withRecords([&](Server::ServerData& server, Records& r) {
            // The five values are compared for exact equality further down, so other float
            // operations that differ in the last bit could fail the test.
            const float share = static_cast<float>(level) * 0.1f;
            // The cost comes from the shared rule function: the test proves that the treasury pays
            // this price, not that the formula itself is right. The total runs on through the
            // three rounds.
            treasury -= Shared::DbAccess::guaranteeCost(server.rules(), goods[i], 10, share);
            EXPECT_EQ(treasuryOf(*r.town0), treasury) << i;
            const Database::ProductionEntry& order = r.town0->market()->productionEntry(i);
            EXPECT_EQ(order.good, goods[i]);
            EXPECT_EQ(order.value, 10u);
            // The share is added to the first two points of the curve and scales the other three.
            // At level 3 that gives 0.3 + curve[0] and 0.3 + curve[1], then 1.3 times curve[2],
            // curve[3] and curve[4].
            const std::array<float, 5> values = {share + curve[0], share + curve[1], (share + 1.0f) * curve[2],
                                                 (share + 1.0f) * curve[3], (share + 1.0f) * curve[4]};
            EXPECT_EQ(order.values, values);
        });
    }
    // Guards the check below: had the guarantees cost nothing, an unchanged treasury would not
    // show that the fourth was refused.
    ASSERT_LT(treasury, kTreasury);
    EXPECT_TRUE(clientAgrees()) << "the client's demand orders are the server's";

    // Good, level and amount are all within bounds, so the lack of a free order is the one thing
    // left to refuse it.
    request(kFromHost, [](const Records& r) { return guarantee(r.player, r, 9, 5, 10); });
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(treasuryOf(*r.town0), treasury) << "no free order, nothing paid";
        for (std::size_t i = 0; i < goods.size(); ++i) {
            // The refused request must not overwrite one of the three orders already placed
            // either.
            EXPECT_EQ(r.town0->market()->productionEntry(i).good, goods[i]);
        }
    });
}

TEST_F(PoliticsRequestsTest, AGuaranteeOutOfBoundsOrBeyondTheTreasuryIsIgnored)
{
    struct Case {
        const char* name;
        Sender from;
        Trader* Records::*trader;
        std::uint8_t good;
        std::uint8_t level;
        std::uint32_t amount;
    };
    // Each row spoils one condition of a request that would otherwise pass. 20, 0 and 11 lie just
    // outside the bounds, and 0x7FFFFFFF, the highest signed 32-bit number, pushes the cost far
    // beyond the 10000 in the treasury.
    const Case cases[] = {
        {"good 20", kFromHost, &Records::player, 20, 5, 10},
        {"level 0", kFromHost, &Records::player, 2, 0, 10},
        {"level 11", kFromHost, &Records::player, 2, 11, 10},
        {"amount 0", kFromHost, &Records::player, 2, 5, 0},
        {"more than the treasury pays", kFromHost, &Records::player, 2, 10, 0x7FFFFFFF},
        {"no mayor", kRivalGuid, &Records::rival, 2, 5, 10},
        {"another player's trader", kRivalGuid, &Records::player, 2, 5, 10},
    };
    // Nothing is reset between the cases: as each must change nothing, the treasury stays at its
    // starting figure, and a case that did pay would fail the later ones too.
    for (const Case& c : cases) {
        request(c.from, [&](const Records& r) { return guarantee(r.*c.trader, r, c.good, c.level, c.amount); });
        withRecords([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(treasuryOf(*r.town0), kTreasury) << c.name;
            // Orders are filled from entry 0 upwards, as the test before shows, so an empty first
            // entry means that no order was taken.
            EXPECT_EQ(r.town0->market()->productionEntry(0).good, Database::ProductionEntry::kEmpty) << c.name;
        });
    }
}

// ---- the petition for the next rank ----

// The player's petition for the town's next rank.
auto petition(Town* Records::*town)
{
    // Names the player whichever seat sends it, so the same request from the rival's seat becomes
    // one for another player's trader.
    return [town](const Records& r) { return Shared::PlayerTownUpgradeRequest{.trader = r.player, .town = r.*town}; };
}

TEST_F(PoliticsRequestsTest, APetitionIsPaidFromTheTreasuryAndDueThreeToSevenDaysOn)
{
    std::int32_t cost = 0;
    // Town 1 at rank 2 asks for no more buildings; the player governs it and it has the people.
    withRecords([&](Server::ServerData& server, Records& r) {
        Town& town = *r.town1;
        town.setRankValue(2);
        // Marked by hand because the client's copy is compared at the end of the test and has to
        // hear of the new rank.
        town.markChanged(Town::kRankValueChanged);
        town.setResidentTrader(r.player, 0);
        town.markChanged(Database::Hideout::kResidentChanged);
        town.market()->setCountValue(town.market()->countValue() + 1000000);
        // 50 stands for no building outstanding; the next test reads anything below it as a
        // building missing.
        ASSERT_EQ(Shared::DbAccess::townExpansionProgress(server.rules(), town), 50u);
        ASSERT_EQ(Shared::DbAccess::citizensForNextLevel(server.rules(), town), 0u);
        cost = Shared::DbAccess::canUpgradeTown(server.rules(), town).cost;
        // With a cost of 0 the treasury set below would be -1 and the shortage case would prove
        // nothing about the price.
        ASSERT_GT(cost, 0);
        // One coin short, so that the refusal falls exactly at the price.
        setTreasury(town, cost - 1);
    });
    request(kFromHost, petition(&Records::town1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_TRUE(eventsOf(*r.town1, Database::EventTownPetition::kKind).empty()) << "the treasury is short";
        // Now the treasury covers the cost, which leaves the sender as the only reason to refuse
        // the rival's request. The 5 on top must remain once the petition is paid.
        setTreasury(*r.town1, cost + 5);
    });
    request(kRivalGuid, petition(&Records::town1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_TRUE(eventsOf(*r.town1, Database::EventTownPetition::kKind).empty()) << "not the sender's trader";
    });

    // Read directly before the request that is granted, because the server's next draw is the one
    // that sets the due time.
    const std::uint32_t draw = nextDraw();
    const std::uint32_t step = now();
    request(kFromHost, petition(&Records::town1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(treasuryOf(*r.town1), 5);
        const auto petitions = eventsOf(*r.town1, Database::EventTownPetition::kKind);
        ASSERT_EQ(petitions.size(), 1u);
        // A day is 256 steps. 768 makes three days and the low ten bits of the draw add 0 to 1023,
        // just under four more, so the petition falls due 768 to 1791 steps on.
        EXPECT_EQ(petitions[0]->dueTime(), step + 768 + (draw & 1023));
        // Enough for a second petition, so the next refusal can only come from the one still
        // pending.
        setTreasury(*r.town1, cost * 2);
    });
    request(kFromHost, petition(&Records::town1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(eventsOf(*r.town1, Database::EventTownPetition::kKind).size(), 1u) << "one petition at a time";
        EXPECT_EQ(treasuryOf(*r.town1), cost * 2);
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PoliticsRequestsTest, NoPetitionAtTheTopRankOrWithBuildingsOrPeopleMissing)
{
    // The highest signed amount, so that money is never the reason for a refusal in this test.
    withRecords([](Server::ServerData&, Records& r) { setTreasury(*r.town0, 0x7FFFFFFF); });
    struct Case {
        const char* name;
        std::uint32_t rank;
        std::uint32_t extraCitizens;
    };
    // Each row leaves one obstacle in the way: the first has people in plenty but no rank above,
    // the second has a higher rank to reach but only the town's starting citizens.
    const Case cases[] = {
        {"the top rank", 3, 1000000},
        {"too few people", 2, 0},
    };
    for (const Case& c : cases) {
        withRecords([&](Server::ServerData&, Records& r) {
            r.town0->setRankValue(c.rank);
            // Set from the world's starting figure and not added to the current count, so the
            // first case's million does not carry over into the second.
            r.town0->market()->setCountValue(RuleWorld::kCitizens[0] + c.extraCitizens);
        });
        request(kFromHost, petition(&Records::town0));
        withRecords([&](Server::ServerData&, Records& r) {
            EXPECT_TRUE(eventsOf(*r.town0, Database::EventTownPetition::kKind).empty()) << c.name;
            EXPECT_EQ(treasuryOf(*r.town0), 0x7FFFFFFF) << c.name;
        });
    }
    // Rank 0 with a building the next rank asks for missing.
    bool buildingMissing = false;
    withRecords([&](Server::ServerData& server, Records& r) {
        r.town0->setRankValue(0);
        r.town0->market()->setCountValue(RuleWorld::kCitizens[0] + 1000000);
        buildingMissing = Shared::DbAccess::townExpansionProgress(server.rules(), *r.town0) < 50;
    });
    // Whether a building is missing depends on the rule data. If town 0 already has all that the
    // next rank asks for, this part is passed over and does not fail.
    if (buildingMissing) {
        request(kFromHost, petition(&Records::town0));
        withRecords([&](Server::ServerData&, Records& r) {
            EXPECT_TRUE(eventsOf(*r.town0, Database::EventTownPetition::kKind).empty()) << "a building missing";
        });
    }
}

// ---- poor relief ----

// The player's poor relief in town 0.
auto relief(std::uint8_t size)
{
    // The size goes out as a raw byte so that a test can set more than bit 0, which alone picks
    // the kind: 1 and 3 ask for the large relief, 0 for the small one.
    return [size](const Records& r) {
        return Shared::PlayerTownPoorReliefRequest{.trader = r.player, .town = r.town0, .size = size};
    };
}

struct Needs {
    std::vector<Shared::DbAccess::ReliefGoods> goods;
};

// Lists what a relief of the given kind (0 small, 1 large) takes from the office, by asking the
// shared rules step by step. The market goes into the answer, so call this after setting the
// town's citizens.
Needs reliefNeeds(const Shared::DataMgr& rules, const Database::TradeContainer& market, std::uint32_t kind)
{
    Needs needs;
    for (std::uint32_t step = 0;; ++step) {
        const Shared::DbAccess::ReliefGoods need = Shared::DbAccess::poorReliefGoods(rules, step, market, kind);
        // A good at or past kNoGood marks the end of the list; it is the loop's only way out.
        if (need.good >= Database::kNoGood) {
            return needs;
        }
        needs.goods.push_back(need);
    }
}

TEST_F(PoliticsRequestsTest, ALargeReliefTakesItsGoodsCheersTheTownAndWaitsForItsEnd)
{
    Needs large;
    withRecords([&](Server::ServerData& server, Records& r) {
        // Must come before the needs are read, as the server works from this same market when the
        // request arrives.
        r.town0->market()->setCountValue(200000);
        large = reliefNeeds(server.rules(), *r.town0->market(), 1);
        ASSERT_EQ(large.goods.size(), 4u);
        for (const auto& need : large.goods) {
            ASSERT_GT(need.amount, 0u);
            // One short of the last good at first.
            const bool last = need.good == large.goods.back().good;
            // Each good gets 7 more than needed, the last one 7 - 8 = -1: for a need of 100 that
            // is 107 and 99. The amount is checked to be above 0 first, so one less cannot wrap
            // around.
            r.office->storage->setGoods(need.good, need.amount + 7 - (last ? 8 : 0), 15.0f);
        }
        // Close enough to the top that the gain of 10 has to be cut off at 100.
        r.town0->setPercentValue(95);
    });
    request(kFromHost, relief(3)); // only bit 0 counts
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_TRUE(eventsOf(*r.town0, Database::EventTownPoorRelief::kKind).empty()) << "a good short";
        // This good was in full supply and is still untouched, so all the goods are checked before
        // the first is taken.
        EXPECT_EQ(r.office->storage->amount(large.goods[0].good), large.goods[0].amount + 7);
        // Brings the last good to exactly its need, which is why it ends at 0 while the others
        // keep their spare 7.
        r.office->storage->addGoods(large.goods.back().good, 1);
    });

    const std::uint32_t step = now();
    request(kFromHost, relief(3));
    withRecords([&](Server::ServerData&, Records& r) {
        for (const auto& need : large.goods) {
            const bool last = need.good == large.goods.back().good;
            EXPECT_EQ(r.office->storage->amount(need.good), last ? 0u : 7u) << int{need.good};
            EXPECT_EQ(r.office->storage->price(need.good), 15.0f) << "the price stays";
        }
        const auto reliefs = eventsOf(*r.town0, Database::EventTownPoorRelief::kKind);
        ASSERT_EQ(reliefs.size(), 1u);
        // Three days of 256 steps with no random part, unlike the petition's due time.
        EXPECT_EQ(reliefs[0]->dueTime(), step + 768);
        EXPECT_EQ(r.town0->countdowns()[1], 11) << "the large relief's days";
        EXPECT_EQ(r.town0->countdowns()[0], 0);
        EXPECT_EQ(r.town0->actAlq(), 100) << "95 + 10, at most 100";
        // The goods taken are put back, so the office does not stand empty for the next request,
        // which is to be refused because a relief is still running.
        for (const auto& need : large.goods) {
            r.office->storage->addGoods(need.good, need.amount);
        }
    });
    EXPECT_TRUE(clientAgrees());

    // Asks for the small kind while the large one runs: a relief of either kind blocks the other,
    // and the small one's countdown stays at 0.
    request(kFromHost, relief(0));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(eventsOf(*r.town0, Database::EventTownPoorRelief::kKind).size(), 1u) << "one relief at a time";
        EXPECT_EQ(r.town0->countdowns()[0], 0);
    });
}

TEST_F(PoliticsRequestsTest, ASmallReliefNeedsAChurchAboveLevel1AndTheSendersOffice)
{
    withRecords([&](Server::ServerData& server, Records& r) {
        for (const auto& need : reliefNeeds(server.rules(), *r.town0->market(), 0).goods) {
            r.office->storage->setGoods(need.good, need.amount + 1, 15.0f);
        }
        // Well below 100, so the whole gain of a small relief can be seen.
        r.town0->setPercentValue(50);
        r.town0->status.buildingStage = 1;
    });
    request(kFromHost, relief(0));
    request(kRivalGuid, relief(0));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_TRUE(eventsOf(*r.town0, Database::EventTownPoorRelief::kKind).empty());
        // The only thing changed before the same request is sent again, so its success comes from
        // the church level.
        r.town0->status.buildingStage = 2;
    });
    request(kFromHost, relief(0));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(eventsOf(*r.town0, Database::EventTownPoorRelief::kKind).size(), 1u);
        EXPECT_EQ(r.town0->countdowns()[0], 11) << "the small relief's days";
        // 50 + 5: a small relief adds half of what the large one does.
        EXPECT_EQ(r.town0->actAlq(), 55);
    });
}

TEST_F(PoliticsRequestsTest, WithoutABarrelSizeNoReliefIsGivenAndTheFaultIsReported)
{
    // Has to exist before the request is sent, since it gathers the reports made from here on.
    TestSupport::RecordedReports reports;
    withRecords([](Server::ServerData& server, Records&) {
        // The rules belong to the test; the server only reads them.
        const_cast<Shared::DataMgr&>(server.rules()).tradeSystem.barrelSize = 0;
    });
    request(kFromHost, relief(0));
    withRecords([](Server::ServerData& server, Records& r) {
        EXPECT_TRUE(eventsOf(*r.town0, Database::EventTownPoorRelief::kKind).empty());
        EXPECT_EQ(r.town0->countdowns()[0], 0);
        // Put back before the test ends, so that nothing running on the server afterwards meets a
        // barrel size of 0.
        const_cast<Shared::DataMgr&>(server.rules()).tradeSystem.barrelSize = 1000;
    });
    const auto& lines = TestSupport::RecordedReports::lines();
    // Searches for a fragment among all the lines, so other reports and changes to the rest of the
    // wording do not matter.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("no poor relief") != std::string::npos; }));
}

// ---- the church ----

// The player's donation to town 0's church, or his debts paid off there.
auto donation(bool payDebts)
{
    // One request serves both purposes; the flag decides whether the player gives a donation or
    // buys off his bad reputation.
    return [payDebts](const Records& r) {
        return Shared::PlayerTownDonateRequest{.trader = r.player, .town = r.town0, .payDebts = payDebts};
    };
}

TEST_F(PoliticsRequestsTest, DonationsPayTheStandardShareUntilTheTownHasHadEnough)
{
    std::int32_t price = 0;
    std::uint8_t steps = 0;
    std::uint8_t most = 0;
    std::uint8_t standing = 0;
    withRecords([&](Server::ServerData& server, Records& r) {
        const Shared::GameRulesData& rules = server.rules().gameRules;
        // donationPay is a percentage of the player's standard payment. It is multiplied before
        // the division, so only the end result is rounded down: 30 percent of 500 gives 150.
        price = Shared::DbAccess::playerRank(server.rules(), r.player) * rules.donationPay / 100;
        steps = rules.donationSteps;
        most = rules.donationMaxSteps;
        standing = rules.donationReputation;
        // The steps are the divisor below, so 0 must be ruled out first.
        ASSERT_GT(steps, 0);
        r.player->addMoney(100000, 0);
    });
    std::int32_t money = 0;
    std::int32_t reputation = 0;
    withRecords([&](Server::ServerData&, Records& r) {
        money = r.player->money();
        reputation = reputationIn(*r.player, *r.town0);
    });
    // Rounds up, because a donation is taken as long as the counter is still below the maximum.
    // With a maximum of 10 and 3 steps each, (10 + 2) / 3 = 4 are taken, at 0, 3, 6 and 9.
    const int accepted = (most + steps - 1) / steps;
    // Two requests more than the town takes; they must change neither the money, the counter nor
    // the reputation.
    for (int i = 0; i < accepted + 2; ++i) {
        request(kFromHost, donation(false));
    }
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->money(), money - accepted * price);
        // The last donation counts in full, so the counter may end above the maximum: 12 in the
        // example of 10 and 3.
        EXPECT_EQ(r.town0->byteB(), accepted * steps);
        EXPECT_EQ(reputationIn(*r.player, *r.town0), reputation + accepted * standing);
    });
    EXPECT_TRUE(clientAgrees());

    // No church, no donation.
    withRecords([](Server::ServerData&, Records& r) {
        // Back to 0 so that the missing church, and not a full counter, is what refuses the next
        // donation.
        r.town0->setByteB(0);
        r.town0->status.buildingStage = 0;
    });
    request(kFromHost, donation(false));
    withRecords([](Server::ServerData&, Records& r) { EXPECT_EQ(r.town0->byteB(), 0); });
}

TEST_F(PoliticsRequestsTest, PayingOffDebtsWipesEveryBadReputationAtItsPrice)
{
    std::int32_t cost = 0;
    std::int32_t money = 0;
    withRecords([&](Server::ServerData& server, Records& r) {
        r.player->setReputation(r.town1, -900);
        r.player->setReputation(r.town2, -700);
        // Good standing in the church's own town; it must neither lower the price nor be wiped
        // along with the debts.
        r.player->setReputation(r.town0, 300);
        const float sins = r.player->getNegativeReputationTotal();
        // The total is negative, hence the minus sign. The price is ten standard payments for each
        // point of it, worked out in float and cut to a whole number once at the end; the checks
        // at one coin short and at the exact sum depend on that rounding.
        cost = Shared::truncateToInt(static_cast<float>(Shared::DbAccess::playerRank(server.rules(), r.player)) * 10.0f *
                                     -sins);
        ASSERT_GT(cost, 0);
        r.player->addMoney(cost - 1 - r.player->money(), 0);
        money = cost - 1;
    });
    request(kFromHost, donation(true));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->money(), money) << "the money does not cover it";
        EXPECT_EQ(reputationIn(*r.player, *r.town1), -900);
        // The money now matches the price exactly, so the church's level, lowered on the next
        // line, is the only obstacle left.
        r.player->addMoney(1, 0);
        r.town0->status.buildingStage = 2;
    });
    request(kFromHost, donation(true));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(reputationIn(*r.player, *r.town1), -900) << "the church is below level 3";
        r.town0->status.buildingStage = 3;
    });
    // A flag is true only as 1: a byte 2 is a donation (written by hand: a bool holds no 2).
    sendRaw(kFromHost,
            TestSupport::Bytes().u8(40).u32(idOf(&Records::player)).u32(idOf(&Records::town0)).u8(2).get());
    std::int32_t standing = 0;
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(reputationIn(*r.player, *r.town1), -900);
        // Noted again because the donation has just raised it above the 300 set at the start;
        // paying off the debts must leave this new figure alone.
        standing = reputationIn(*r.player, *r.town0);
        EXPECT_GT(standing, 300) << "the donation raised it";
        // Makes up for what the donation cost, so that paying the debts should leave exactly 0.
        r.player->addMoney(cost - r.player->money(), 0);
    });
    request(kFromHost, donation(true));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->money(), 0);
        EXPECT_EQ(reputationIn(*r.player, *r.town1), 0);
        EXPECT_EQ(reputationIn(*r.player, *r.town2), 0);
        EXPECT_EQ(reputationIn(*r.player, *r.town0), standing) << "good standing stays";
        // Money to lose, so that a charge made when there are no debts left would show.
        r.player->addMoney(5000, 0);
    });
    EXPECT_TRUE(clientAgrees());
    request(kFromHost, donation(true));
    withRecords([](Server::ServerData&, Records& r) { EXPECT_EQ(r.player->money(), 5000) << "no debts, nothing to pay"; });
}

// ---- the defence convoy ----

// The convoy that is to guard town 0 (none: the guard duty ends).
auto defence(Database::Convoy* Records::*convoy = nullptr)
{
    return [convoy](const Records& r) {
        // The null check comes first because applying a null pointer to member is undefined. The
        // request names no trader, so the tests vary only the sending seat and the convoy.
        return Shared::PlayerTownDefenceConvoyRequest{.town = r.town0, .convoy = convoy != nullptr ? r.*convoy : nullptr};
    };
}

TEST_F(PoliticsRequestsTest, APlayersGuardIsPaidByRank)
{
    using Request = Server::ServerActionPlayerTownDefenceConvoy;
    // A trader outside the world is enough here, as the pay follows from his kind and rank alone.
    const auto player = Core::makeRef<Trader>();
    player->kind = Trader::kHumanPlayer;
    // Ranks past the table pay as rank 9.
    const std::array<std::uint32_t, 12> strength = {8, 8, 11, 14, 19, 22, 28, 28, 28, 28, 28, 28};
    // Ranks 0 and 1 share the lowest pay of 50 x 8 = 400, rank 3 gives 700, and from rank 6 on it
    // stays at 50 x 28 = 1400. Ranks 10 and 11 try out what lies past the table.
    for (std::uint8_t rank = 0; rank < strength.size(); ++rank) {
        player->setRank(rank);
        EXPECT_EQ(Request::defencePay(player.get()), 50 * strength[rank]) << int{rank};
    }
    const auto merchant = Core::makeRef<Trader>();
    merchant->kind = Trader::kComputerMerchant;
    merchant->setRank(5);
    // Only a human player is paid: a computer merchant gets 0 even at rank 5, and so does a
    // missing trader.
    EXPECT_EQ(Request::defencePay(merchant.get()), 0u);
    EXPECT_EQ(Request::defencePay(nullptr), 0u);
}

TEST_F(PoliticsRequestsTest, OnlyTheSendersConvoyTakesOnOrEndsTheTownsDefence)
{
    const Figures before = figures();

    // Each side names the other's convoy. Both requests fail on who owns the convoy, whatever its
    // fitness to guard.
    request(kRivalGuid, defence(&Records::guard));
    request(kFromHost, defence(&Records::rivalConvoy));
    withRecords([](Server::ServerData&, Records& r) { EXPECT_FALSE(r.town0->defenceConvoy); });

    request(kFromHost, defence(&Records::guard));
    withRecords([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.town0->defenceConvoy.get(), r.guard);
        EXPECT_EQ(r.town0->defenceValue, 50u * 14u) << "rank 3";
    });
    // Counted from the start of the test, so the single message also shows that the two refused
    // requests sent none.
    EXPECT_EQ(told(Sv2ClActionType::ConvoyDefence, before).size(), 1u);
    EXPECT_TRUE(clientAgrees());

    // With no convoy named, the guard on duty decides: only the seat whose convoy it is may end
    // the duty.
    request(kRivalGuid, defence());
    withRecords([](Server::ServerData&, Records& r) { EXPECT_EQ(r.town0->defenceConvoy.get(), r.guard) << "not his guard"; });
    request(kFromHost, defence());
    withRecords([](Server::ServerData&, Records& r) { EXPECT_FALSE(r.town0->defenceConvoy); });
    // The count runs on from the same starting point: one message for taking up the duty and one
    // for ending it.
    EXPECT_EQ(told(Sv2ClActionType::ConvoyDefence, before).size(), 2u);
    request(kFromHost, defence());
    EXPECT_EQ(told(Sv2ClActionType::ConvoyDefence, before).size(), 2u) << "no guard to release";
    EXPECT_TRUE(clientAgrees());
}

// ---- candidacy, marks and menace ----

// The player's requests about a town: his candidacy, his marks on town 1, his menace.
auto candidacy(Town* Records::*town)
{
    return [town](const Records& r) { return Shared::PlayerTownCandidateRequest{.trader = r.player, .town = r.*town}; };
}
auto townMarks(std::uint32_t bits)
{
    return [bits](const Records& r) {
        // Always names the player and town 1, so the test can check that town 0's marks stay at 0.
        return Shared::PlayerTownFlagsRequest{.trader = r.player, .town = r.town1, .bits = bits};
    };
}
auto menace(Town* Records::*town)
{
    return [town](const Records& r) { return Shared::PlayerMenaceRequest{.trader = r.player, .town = r.*town}; };
}

struct Heard {
    void onTrader(const Core::Message& message)
    {
        // The cast is right only for messages about a trader, so connect this handler to no
        // message code that carries another record.
        const auto& about = static_cast<const Server::ObjectMessage<Trader>&>(message);
        traders.push_back({about.record(), about.value()});
    }
    std::vector<std::pair<Trader*, std::int32_t>> traders;
};

TEST_F(PoliticsRequestsTest, APlayerOfRank7StandsForMayorInTheHomeTownOnly)
{
    const std::uint32_t town0 = idOf(&Records::town0);
    // Declared before the connection so that it outlives it: locals are destroyed in reverse
    // order, and the connection points at this object.
    Heard heard;
    Core::DelegateBase::ConnectionRef listening;
    withRecords([&](Server::ServerData& server, Records&) {
        listening = server.messages().connect(Server::serverMessageId(Server::MessageCode::TraderCandidate), &heard,
                                              &Heard::onTrader);
    });
    request(kFromHost, candidacy(&Records::town0)); // rank 3
    withRecords([](Server::ServerData&, Records& r) {
        EXPECT_TRUE(r.player->playerData->candidacies().empty());
        r.player->setRank(7);
        r.player->markChanged(Trader::kRankChanged);
    });
    // The rank is now high enough, so this is refused for the town and the next one for the
    // sender.
    request(kFromHost, candidacy(&Records::town1));
    request(kRivalGuid, candidacy(&Records::town0));
    withRecords([](Server::ServerData&, Records& r) { EXPECT_TRUE(r.player->playerData->candidacies().empty()); });
    request(kFromHost, candidacy(&Records::town0));
    runPasses(1);
    withRecords([&](Server::ServerData&, Records& r) {
        ASSERT_EQ(r.player->playerData->candidacies().size(), 1u);
        EXPECT_EQ(r.player->playerData->candidacies()[0].get(), r.town0);
        ASSERT_EQ(heard.traders.size(), 1u);
        EXPECT_EQ(heard.traders[0].first, r.player);
        // The message is about the trader and carries the town as its id, not as a pointer.
        EXPECT_EQ(heard.traders[0].second, static_cast<std::int32_t>(town0));
        // Disconnected here on the server thread, where the connection was made, and not left to
        // the end of the test.
        listening.reset();
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PoliticsRequestsTest, TownMarksAreOnlyEverAdded)
{
    request(kFromHost, townMarks(0x5));
    request(kFromHost, townMarks(0x12));
    request(kFromHost, townMarks(0));
    request(kRivalGuid, townMarks(0x80000000));
    withRecords([](Server::ServerData&, Records& r) {
        // 0x5 | 0x12 = 0x17: the second request adds its bits and keeps the first ones, a request
        // of 0 clears nothing, and the rival's top bit never arrives.
        EXPECT_EQ(r.player->playerData->townFlags(r.town1->index), 0x17u);
        EXPECT_EQ(r.player->playerData->townFlags(r.town0->index), 0u);
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PoliticsRequestsTest, OnceTheCounterReachesTheThresholdEveryMenaceStartsOne)
{
    std::uint8_t region = 0;
    std::uint8_t limit = 0;
    withRecords([&](Server::ServerData&, Records& r) {
        region = r.town1->region;
        limit = r.player->playerData->menaceLimit(region);
    });
    ASSERT_LT(region, 8);
    // The counts below are laid out for this threshold: at 10 a menace, six stay short of it and
    // the seventh reaches it.
    ASSERT_EQ(limit, 70);
    for (int i = 1; i < 7; ++i) {
        request(kFromHost, menace(&Records::town1));
    }
    // Would be the seventh and bring the counter to 70, so the 60 below proves that it did not
    // count.
    request(kRivalGuid, menace(&Records::town1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->playerData->menaceCounter(region), 60);
        EXPECT_TRUE(eventsOf(*r.town1, Database::EventTownMenace::kKind).empty());
    });
    // The counter goes on to 70 and then 80 without being reset by the event, so the second menace
    // also starts one while the first is still pending.
    for (std::size_t menaces = 1; menaces <= 2; ++menaces) {
        // Read anew in each round, since starting a menace uses up a draw.
        const std::uint32_t draw = nextDraw();
        const std::uint32_t step = now();
        request(kFromHost, menace(&Records::town1));
        withRecords([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(r.player->playerData->menaceCounter(region), 60 + 10 * static_cast<int>(menaces));
            const auto found = eventsOf(*r.town1, Database::EventTownMenace::kKind);
            ASSERT_EQ(found.size(), menaces);
            // One day of 256 steps plus the low eight bits of the draw, so a menace falls due 256
            // to 511 steps on.
            EXPECT_EQ(found.back()->dueTime(), step + 256 + (draw & 255));
        });
    }
    // 250 + 10 would be 260, more than a byte holds; without the stop the counter would wrap to 4
    // and fall below the threshold.
    withRecords([&](Server::ServerData&, Records& r) { r.player->playerData->setMenaceCounter(region, 250); });
    request(kFromHost, menace(&Records::town1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->playerData->menaceCounter(region), 255) << "the counter stops at 255";
        EXPECT_EQ(eventsOf(*r.town1, Database::EventTownMenace::kKind).size(), 3u);
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PoliticsRequestsTest, ATownOutsideTheEightRegionsCannotBeMenaced)
{
    withRecords([](Server::ServerData&, Records& r) {
        r.town2->region = 9;
        for (std::uint32_t region = 0; region < Database::kRegionCount; ++region) {
            // Raises every region's counter, so that a menace booked to any of them by mistake
            // would show as a change from 100.
            r.player->playerData->setMenaceCounter(region, 100);
        }
    });
    request(kFromHost, menace(&Records::town2));
    withRecords([](Server::ServerData&, Records& r) {
        EXPECT_TRUE(eventsOf(*r.town2, Database::EventTownMenace::kKind).empty());
        for (std::uint32_t region = 0; region < Database::kRegionCount; ++region) {
            EXPECT_EQ(r.player->playerData->menaceCounter(region), 100);
        }
    });
}

} // namespace
