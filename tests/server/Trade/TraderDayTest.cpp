// A player's day: the wages and upkeep of the convoys and cart trains out in the world, and the
// statistics sample of the day.
#include "database/Fleet/Ship.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "server/Trade/TraderRules.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"

#include "server/TraderFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kCounterB = 8;
using Value = Database::AutoTradeLogic::Value;
using Round = Database::AutoTradeLogic::Round;

class DailyWagesTest : public ServerTest::TraderFixture {
protected:
    DailyWagesTest()
    {
        m_rules->tradeSystem.wage = 5;
        m_rules->tradeSystem.cart.dailyCosts = 20;
        m_rules->shipTypes.resize(2);
        m_rules->shipTypes[0].dailyCosts = 10;
        m_rules->shipTypes[1].dailyCosts = 30;
    }

    // A convoy of the trader with ships of the type and crews (in thousandths of a sailor).
    Database::Convoy& convoy(std::uint8_t type, std::initializer_list<std::uint32_t> crews, bool onMap)
    {
        m_world.convoy({.owner = 0, .town = 0, .ships = static_cast<std::uint32_t>(crews.size()), .shipType = type});
        Database::Convoy& made = *trader().convoys.back();
        auto crew = crews.begin();
        for (const auto& ship : made.ships()) {
            ship->setValueR(*crew++);
        }
        if (onMap) {
            placeOnMap(made.mover());
        }
        return made;
    }

    static Database::AutoTradeLogic& runRoute(Database::Convoy& convoy)
    {
        convoy.setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());
        convoy.setState(Shared::kOrderTradeRoute);
        return *convoy.autoTradeLogic();
    }
    static Database::AutoTradeLogic& runRoute(Database::Trek& train)
    {
        train.setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());
        train.setFlags(Database::Trek::kFlagRouteActive);
        return *train.autoTradeLogic();
    }

    std::int32_t shipCosts() { return static_cast<std::int32_t>(player().statistics().dayValues.words[kCounterB]); }
    void pay() { Server::DbAccess::payDailyWages(m_server.context(), trader()); }
};

TEST_F(DailyWagesTest, ConvoysAndCartTrainsOutInTheWorldPayWagesAndUpkeep)
{
    trader().setPointsWord(1000);
    // 1.5 and 0.2 sailors make 2 and 1 whole ones; wages 3 x 5, upkeep 2 x 10.
    convoy(0, {1500, 200}, true);
    // One sailor on a ship of type 1 (upkeep 30), running its route.
    Database::AutoTradeLogic& route = runRoute(convoy(1, {1000}, true));
    // Off the map: no wages, no upkeep.
    convoy(1, {9000, 9000}, false);
    // Three carts and two guards running their route; a train off the map costs nothing.
    Database::Trek& train = cartTrain(3, 2);
    placeOnMap(train.mover());
    Database::AutoTradeLogic& trainRoute = runRoute(train);
    cartTrain(5, 5);
    const auto before = player().statistics().dayValues.words;
    trader().clearChangeBits();

    pay();

    // Ships (3 + 1) x 5 + 2 x 10 + 30 = 70; carts 3 x 20 + 2 x 5 = 70.
    EXPECT_EQ(trader().money(), 860);
    EXPECT_EQ(shipCosts(), -140) << "booked as ship costs";
    auto others = player().statistics().dayValues.words;
    others[kCounterB] = before[kCounterB];
    EXPECT_EQ(others, before) << "no other day value";
    EXPECT_NE(trader().changeBits() & Database::Trader::kMoneyChanged, 0u);
    EXPECT_EQ(route.value(Value::F, Round::Current), 5u) << "the route convoy's own sailors";
    EXPECT_EQ(trainRoute.value(Value::F, Round::Current), 70u) << "the route train's guards and carts";
    EXPECT_TRUE(flush().empty()) << "no money change of the usual kind: nobody told";
}

TEST_F(DailyWagesTest, WhatIsNotOutInTheWorldOrRunningItsRouteCostsNothingExtra)
{
    trader().setPointsWord(1000);
    Database::Convoy& idle = convoy(0, {1000}, true);
    idle.setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get()); // a route, not running it
    Database::Trek& train = cartTrain(0, 4); // guards without carts pay nothing
    placeOnMap(train.mover());
    trader().clearChangeBits();

    pay();

    EXPECT_EQ(trader().money(), 1000 - 5 - 10);
    EXPECT_EQ(idle.autoTradeLogic()->value(Value::F, Round::Current), 0u);

    // Nothing out in the world: nothing paid, the money untouched.
    idle.mover().unlink();
    trader().clearChangeBits();
    pay();
    EXPECT_EQ(trader().money(), 985);
    EXPECT_EQ(trader().changeBits(), 0u);
}

TEST_F(DailyWagesTest, ARouteConvoyPaysItsRoutesWagesByItsOrderWhateverItIsDoing)
{
    using Shared::ConvoyChanges;
    struct Case {
        const char* what;
        std::uint32_t order;
        std::uint32_t activity;
        std::uint32_t routeWages;
    };
    const Case cases[] = {
        {"running its route, free", Shared::kOrderTradeRoute, ConvoyChanges::kStateNew, 5},
        {"running its route, under way", Shared::kOrderTradeRoute, ConvoyChanges::kStateAtSea, 5},
        {"no order, free", Shared::kOrderNone, ConvoyChanges::kStateNew, 0},
        {"no order, under way", Shared::kOrderNone, ConvoyChanges::kStateAtSea, 0},
        {"the computer's trading", Shared::kOrderTradingA, ConvoyChanges::kStateNew, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database::Convoy& carrier = convoy(0, {1000}, true);
        carrier.setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());
        carrier.setState(c.order);
        carrier.setMode(c.activity);
        pay();
        EXPECT_EQ(carrier.autoTradeLogic()->value(Value::F, Round::Current), c.routeWages);
        carrier.mover().unlink();
    }
}

TEST_F(DailyWagesTest, MoneyAndShipCostsStopAtTheLeastValueInsteadOfWrapping)
{
    // A crew of 4,000,000 sailors at the highest wage costs 1,020,000,000 a ship.
    constexpr std::uint32_t kHugeCrew = 4'000'000'000u;
    struct Case {
        const char* what;
        std::int32_t money;
        std::int32_t counter;
        std::uint8_t wage;
        std::uint32_t ships;
        std::int32_t moneyAfter;
        std::int32_t counterAfter;
    };
    const Case cases[] = {
        {"a debt at the edge", kLeast + 10, kLeast + 5, 5, 1, kLeast, kLeast},
        {"a cost beyond 32 bits from the most money", kMost, 0, 255, 5, kLeast, kLeast},
        {"a cost just inside", 0, 0, 255, 2, -2'040'000'020, -2'040'000'020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TestWorld world;
        world.town({}).trader({.home = 0, .player = true}).convoy({.owner = 0, .town = 0, .ships = c.ships});
        Database::Trader& t = world.traderAt(0);
        Database::Convoy& fleet = world.convoyAt(0);
        for (const auto& ship : fleet.ships()) {
            ship->setValueR(c.wage == 5 ? 1000 : kHugeCrew);
        }
        placeOnMap(fleet.mover());
        t.setPointsWord(c.money);
        t.playerData->statistics().dayValues.words[kCounterB] = static_cast<std::uint32_t>(c.counter);
        m_rules->tradeSystem.wage = c.wage;

        Server::DbAccess::payDailyWages(m_server.context(), t);

        EXPECT_EQ(t.money(), c.moneyAfter);
        EXPECT_EQ(static_cast<std::int32_t>(t.playerData->statistics().dayValues.words[kCounterB]), c.counterAfter);
    }
}

TEST_F(DailyWagesTest, ARoutesWagesStopAtTheLargestSignedFigure)
{
    m_rules->tradeSystem.wage = 255;
    Database::Convoy& runner = convoy(0, {4'000'000'000u, 4'000'000'000u, 4'000'000'000u}, true);
    Database::AutoTradeLogic& route = runRoute(runner);
    pay();
    EXPECT_EQ(route.value(Value::F, Round::Current), static_cast<std::uint32_t>(kMost));
    pay();
    EXPECT_EQ(route.value(Value::F, Round::Current), static_cast<std::uint32_t>(kMost));
}

class PlayerStatisticsTest : public ServerTest::TraderFixture {
protected:
    // The 22 day values the action handed over, read back from where the statistics keep them:
    // nine went to the front of the daily histories, the rest stay as the day's values.
    std::array<std::uint32_t, Database::PlayerDayValues::kCount> sentDayValues()
    {
        static constexpr std::array<std::size_t, 9> kHistoryWords = {7, 0, 2, 8, 1, 3, 4, 5, 6};
        const Database::PlayerStatistics& statistics = player().statistics();
        auto words = statistics.dayValues.words;
        for (std::size_t h = 0; h < kHistoryWords.size(); ++h) {
            words[kHistoryWords[h]] = statistics.histories[h].front();
        }
        return words;
    }
};

TEST_F(PlayerStatisticsTest, TheDaysSampleCarriesBothBlocksInTheirOrder)
{
    m_rules->tradeSystem.cart.capacity = 100;
    m_world.world().research().valueA = 1000; // the offices' storage unit
    player().setValueA(0x1'0000'0007ull);
    auto& day = player().statistics().dayValues.words;
    day[0] = 11;                                    // counter C
    day[1] = 12;                                    // counter D, not sent
    day[2] = 13;                                    // counter E
    day[7] = static_cast<std::uint32_t>(-300);      // counter A
    day[8] = 17;                                    // counter B

    // Two offices: buildings, balances, storage, workers and renters.
    m_world.office(0, 0).town({}).office(0, 1);
    for (std::size_t i = 0; i < 2; ++i) {
        Database::Office& office = m_world.officeAt(i);
        auto balance = Core::makeRef<Database::OfficeBalance>();
        balance->initialize(&office, 0);
        balance->setPeriod(static_cast<std::uint8_t>(3 + i));
        for (std::uint32_t k = 0; k < Database::OfficeBalance::kCategoryCount; ++k) {
            Database::OfficeBalance::Category values = balance->category(k);
            values[3 + i] = static_cast<std::int32_t>((k + 1) * 10 + i);
            values[0] = 999'999; // another period
            balance->setCategory(k, values);
        }
        office.balance = balance;
        auto storage = Core::makeRef<Database::LimitedContainer>();
        storage->addGoods(1, 2500 + 1000 * static_cast<std::uint32_t>(i));
        office.storage = storage;
        office.settings.worker = {1, 2, 3, 4, 5};
        office.settings.renters.values = {7, 8, 9};
    }
    m_world.building({.town = 0, .office = 0, .type = 3})
        .building({.town = 0, .office = 0, .type = 49})
        .building({.town = 1, .office = 1, .type = 49})
        .building({.town = 1, .office = 1, .type = 30}); // a town building counts nowhere

    // Two convoys (one running a route, one with cargo room), a laid-up ship, a cart train and
    // carts waiting.
    m_world.convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2}).convoy({.owner = 0, .ships = 1});
    m_world.convoyAt(0).cargo()->setCapacity(300);
    m_world.convoyAt(0).ships()[0]->setValueByte(4);
    m_world.convoyAt(0).ships()[0]->setValueR(2500);
    m_world.convoyAt(1).ships()[0]->setValueByte(6);
    m_world.convoyAt(1).ships()[0]->setValueR(1000);
    m_world.convoyAt(1).setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());
    auto laidUp = Core::makeRef<Database::Ship>();
    laidUp->setOwner(&trader());
    laidUp->setCapacity(50);
    m_world.townAt(1).dataPart->laidUpShips.push_back(laidUp);
    Database::Trek& train = cartTrain(4, 3);
    train.cargo()->setCapacity(400);
    player().setCartCount(2, 1);

    Server::DbAccess::sendPlayerStatistics(m_server, trader());
    flush();

    const Database::PlayerSample& sample = player().statistics().samples.at(0);
    EXPECT_EQ(sample.value, 0x1'0000'0007ull) << "the company value";
    // Production and housing buildings, ships, carts, convoys and trains, transport capacity.
    EXPECT_EQ(sample.words, (std::array<std::uint32_t, 6>{1, 2, 4, 6, 3, 300 + 400 + 50 + 2 * 100}));

    const std::uint32_t a = static_cast<std::uint32_t>(-300);
    // Per office the current period's entry of each account: office 0 has 10k, office 1 10k + 1.
    const auto account = [](std::uint32_t n) { return 20 * n + 1; };
    EXPECT_EQ(sentDayValues(), (std::array<std::uint32_t, 22>{
                                   11, account(4), 13, // counter C, account 4, counter E
                                   account(1), account(2), account(3), account(7) + account(5),
                                   a, 17,      // counters A and B
                                   0,          // a zero word
                                   4,          // ships
                                   6,          // carts
                                   3,          // convoys and trains
                                   10,         // the ships' gun bytes
                                   1,          // with a route
                                   3 + 1 + 3,  // whole sailors and guards
                                   2, 1,       // housing, production
                                   2 + 3,      // storage in units
                                   2 * 15,     // slot workers
                                   2 * 24,     // renters
                                   account(6)}));
}

TEST_F(PlayerStatisticsTest, NothingForATraderWithoutPlayerData)
{
    m_world.trader({.home = 0});
    Server::DbAccess::sendPlayerStatistics(m_server, m_world.traderAt(1));
    EXPECT_TRUE(flush().empty());
}

} // namespace
