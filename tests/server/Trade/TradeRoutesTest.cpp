// A convoy on its trade route: trading at a stop (market and office, by automatic rule and by
// order, within the rank's goods), choosing and sailing for the next stop, stopping, continuing
// after being turned away and resuming; buying ahead for the stops to come; and the store keeper's
// day. Every rule leaves the client with the server's world.
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Trade/MarketTrade.h"
#include "server/Trade/RouteSendActions.h"
#include "server/Trade/TradeRoutes.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeOrder.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/RouteMgr.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Database::AutoTradeLogic;
using Database::AutoTradeStop;
using Database::Convoy;
using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;

// giveRoute tests only for kByOrder. Any other action value goes to setActivity unchanged, and the
// amounts and prices of that GoodPlan are then ignored.
constexpr std::uint32_t kAutomatic = 1;
constexpr std::uint32_t kByOrder = 2;
// The player's rank (1) trades goods 0 to 8.
constexpr std::uint32_t kRankGoods = 9;
// A two-ship convoy therefore holds 400. Player convoy 0 starts with 32 + 42 + 44 + 47 = 165
// aboard, which leaves 235 free; the buying-ahead expectation uses exactly this sum.
constexpr std::uint32_t kCapacity = 200; // per ship; the player's convoys have 2 and 1 ships
// The second value, 200, is the one the sale test leans on: a stock of 70 plus the 32 sold makes
// 102, still below it, so an automatic sale can empty the cargo of that good.
constexpr Database::TradeContainer::Thresholds kThresholds = {100, 200, 400, 800};

// One good's settings at a stop: the action and, for an order, each side's amount and price (a
// negative price: with the office).
struct GoodPlan {
    std::uint32_t good;
    std::uint32_t action;
    // Amounts and prices default to zero, and a side left at amount zero asks for nothing. A plan
    // with kByOrder and no amounts at all therefore gives a stop without work.
    std::int32_t buyAmount = 0;
    float buyPrice = 0.0f;
    std::int32_t sellAmount = 0;
    float sellPrice = 0.0f;
};
struct StopPlan {
    std::size_t town;
    // A stop with no goods is valid, but it has no work. selectFollowingStop and continueRoute
    // pass it over, while resumeRoute still accepts it.
    std::vector<GoodPlan> goods{};
    bool repair = false;
};

// Freezes the town's harbour, its status flags marked for the clients.
void freeze(Database::Town& town)
{
    // Setting the flag alone would change only the server's town. The change word and the town's
    // own change mark belong with it, so that the frozen status also reaches the client before the
    // worlds are compared.
    town.status.flagWord |= Database::Town::kStatusKind2;
    town.status.changeWord |= Database::TownStatus::kFlagsChanged;
    town.markChanged(Database::Town::kStatusChanged);
}

Convoy& playerConvoy(Database::World& w, std::size_t i)
{
    // Convoy 0 has two ships and lies in town 0; convoy 1 has one ship and is at sea. The at()
    // call throws on a wrong index, so a changed rule world shows up here rather than as a bad
    // reference.
    return *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(i);
}

// The rule world with sound, roomy, moving ships and markets whose thresholds lie above the
// first towns' stocks.
void roomyShips(TestSupport::TestWorld& plan)
{
    // Every trader's convoys are covered here, not just the player's, because the merchant's and
    // the pirate's convoys are sent on routes too.
    for (std::size_t c = 0; c < 4; ++c) {
        for (const auto& s : plan.convoyAt(c).ships()) {
            s->setSpeed(4.0f);
            s->setCapacity(kCapacity);
            // 400 whole hit points, counted in thousandths.
            s->setMaximumHitPoints(400000);
            s->setHitPoints(400000);
        }
        // The ships were changed one by one behind the convoy's back, so the convoy's own figures
        // have to be worked out again once all of its ships are done.
        plan.convoyAt(c).recalculate();
    }
    for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            plan.townAt(t).market()->setStockThresholds(good, kThresholds);
        }
    }
}

// Fixture for rules called directly on the server's world. A typical test calls the rule in one
// run, asserts that the client agrees, and checks the outcome in a second run. References into the
// world are fetched anew in each run; only m_route is kept between them.
class TradeRoutesTest : public ::testing::Test {
protected:
    // The extend function shapes the world while it is being planned, so a derived fixture that
    // needs other ships or stocks passes its own function here instead of changing the finished
    // world.
    explicit TradeRoutesTest(RuleWorld::Extend extend = roomyShips) : m_world(std::move(extend)) {}

    // Gives the player's convoy a route of the stops and sets it running, its current stop the first.
    void giveRoute(std::size_t convoy, const std::vector<StopPlan>& stops)
    {
        // Two actions are queued in order: the first creates the route on the convoy, the second
        // fills it with stops. The order matters, because the second one names the route that the
        // first one made.
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& c = playerConvoy(w, convoy);
            auto* create = new Shared::DbActionAutoTradeCreate(&c, 0);
            // The reference is taken before the action is queued, since the raw action pointer is
            // handed over by queueAction and is not touched afterwards. Tests go on using m_route
            // as the convoy's live route.
            m_route = create->route();
            Server::queueAction(server, create);
            // This route is only a container for the wanted stops. The convoy's live route is
            // m_route, and it receives these stops through the action below.
            const auto content = Core::makeRef<Database::AutoTradeRoute>();
            for (const StopPlan& plan : stops) {
                AutoTradeStop* stop = content->addStop(&RuleWorld::town(w, plan.town));
                stop->setFlagA(plan.repair);
                for (const GoodPlan& g : plan.goods) {
                    if (g.action == kByOrder) {
                        // Both halves are written even when only one is wanted; the unused half
                        // then carries amount 0. The first half is the purchase and the second the
                        // sale, each with its own price.
                        stop->setFirst(g.buyAmount, g.good, g.buyPrice);
                        stop->setSecond(g.sellAmount, g.good, g.sellPrice);
                    } else {
                        stop->setActivity(g.good, g.action);
                    }
                }
            }
            Server::queueAction(server, new Server::ServerActionSv2ClAutoTradeRoute(server, &c, m_route.get(), *content));
            c.setState(Server::DbAccess::kOrderTradeRoute);
        });
        // A failing ASSERT in a helper leaves only the helper, not the test that called it, so
        // later failures in the same test may merely follow from this one.
        ASSERT_TRUE(m_world.clientAgrees());
        // Checked on the server's live route, so it shows that the content action really filled
        // m_route and not just the container built above.
        ASSERT_EQ(m_route->stopCount(), stops.size());
    }

    // Sets an office order at a stop through the clients' action, as a player's request would.
    void suspend(std::uint8_t stop, std::uint32_t good, Shared::DbActionAutoTradeOrder::Kind kind, std::int32_t amount)
    {
        // The order goes through an action rather than a direct call on the stop, so that server
        // and client both carry it out. The price is fixed at 0, which means callers choose only
        // the kind and the amount.
        m_world.run([&](Server::ServerData& server, Database::World&) {
            Server::queueAction(server, new Server::ServerActionDbUpdate<Shared::DbActionAutoTradeOrder>(
                                            server, m_route.get(), stop, static_cast<std::uint8_t>(good), kind,
                                            amount, 0.0f));
        });
        ASSERT_TRUE(m_world.clientAgrees());
    }

    // The action numbers the client read since the last call.
    std::vector<std::uint8_t> actionsRead()
    {
        // The client's list of read actions only grows during a test. m_seen remembers how far
        // earlier calls got, so a call whose result is dropped serves to skip everything read so
        // far.
        std::vector<std::uint8_t> types;
        const auto& read = m_world.harness().client().actionsRead();
        for (std::size_t i = m_seen; i < read.size(); ++i) {
            types.push_back(read[i].type);
        }
        // Without moving the mark, the next call would report the same actions again and counts
        // such as the two expected orders would be too high.
        m_seen = read.size();
        return types;
    }
    static bool has(const std::vector<std::uint8_t>& types, Type type)
    {
        return std::find(types.begin(), types.end(), static_cast<std::uint8_t>(type)) != types.end();
    }

    RuleWorld m_world;
    // Held by reference so that the route stays valid between runs, whatever the rules do to the
    // convoy that owns it.
    Core::RefPtr<AutoTradeLogic> m_route;
    std::size_t m_seen = 0;
};

// ---- Trading at a stop ----

TEST_F(TradeRoutesTest, ArrivingAtTheStopSellsByRuleAndByOrderWithinTheRanksGoods)
{
    // Town 0's stocks: good g holds 50 + 10g. The convoy carries goods 2 (32), 12 (42), 14 (44), 17 (47).
    giveRoute(0, {{.town = 0,
                   .goods = {{.good = 2, .action = kAutomatic},
                             {.good = 12, .action = kAutomatic},
                             {.good = 14, .action = kByOrder, .sellAmount = 10, .sellPrice = 0.01f},
                             {.good = 17, .action = kByOrder, .sellAmount = 100, .sellPrice = -1.0f}}},
                  {.town = 1}});
    std::int32_t moneyBefore = 0;
    // An in and out parameter of the route rules: the caller passes the event's due time and the
    // rule moves it on. Here it grows by the captain's stop delay, so the expectation is 1000 plus
    // that delay.
    std::uint32_t due = 1000;
    std::uint32_t marketBefore = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        moneyBefore = RuleWorld::trader(w, RuleWorld::Role::Player).money();
        // The authored stock again: the town's first day, before the game started, moved it.
        RuleWorld::town(w, 0).market()->setGoods(2, 70, -1.0f);
        // Noted after the stock is reset and before the sale, so the later check of 70 + 32 = 102
        // depends on this test's sale and not on what the town did on its first day.
        marketBefore = 70;
        // The arrival rule is called directly, without a voyage. It makes the sales and leaves the
        // convoy in its trading mode; purchases are the business of routeTrade.
        Server::DbAccess::routeArrive(playerConvoy(w, 0), server, due);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        const Convoy& c = playerConvoy(w, 0);
        const Database::GoodsContainer& cargo = *c.cargo();
        EXPECT_EQ(cargo.amount(2), 0u) << "good 2 sold automatically: the town's 70 stay below its 200";
        EXPECT_EQ(cargo.amount(12), 42u) << "good 12 lies beyond the rank's goods";
        EXPECT_EQ(cargo.amount(14), 44u) << "an order beyond the rank's goods is not carried out";
        // The order asks for 100 to go into the office, more than the 47 aboard, yet nothing
        // moves: 17 is not below kRankGoods, and the limit holds for office orders as well as for
        // market orders.
        EXPECT_EQ(cargo.amount(17), 47u);
        EXPECT_EQ(RuleWorld::town(w, 0).market()->amount(2), marketBefore + 32u);
        EXPECT_GT(RuleWorld::trader(w, RuleWorld::Role::Player).money(), moneyBefore);
        EXPECT_EQ(c.mode(), 2u) << "trading";
        EXPECT_EQ(due, 1000u + Server::DbAccess::captainStopDelay(server.rules(), c.captain()));
        EXPECT_EQ(m_route->value(AutoTradeLogic::Value::H, AutoTradeLogic::Round::Current), 32u);
    });
}

TEST_F(TradeRoutesTest, OrdersSellAndBuyAtTheirPricesAndTheOfficeTakesAndGives)
{
    // Goods below the rank's limit: 2 and 8 in the player's office of town 0 (50 and 80), 2 in the cargo (32).
    giveRoute(0, {{.town = 0,
                   .goods = {{.good = 2, .action = kByOrder, .sellAmount = 20, .sellPrice = -1.0f},
                             {.good = 8, .action = kByOrder, .buyAmount = 30, .buyPrice = -1.0f},
                             {.good = 5, .action = kByOrder, .buyAmount = 25, .buyPrice = 100.0f},
                             {.good = 3, .action = kByOrder, .buyAmount = 25, .buyPrice = 0.01f}}},
                  {.town = 1}});
    std::uint32_t due = 500;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // The two phases of a stop are run one after the other. Arrival carries out the sales,
        // which is why the office is checked between the calls, and routeTrade then makes the
        // purchases.
        Server::DbAccess::routeArrive(playerConvoy(w, 0), server, due);
        EXPECT_EQ(RuleWorld::trader(w, RuleWorld::Role::Player).findOffice(&RuleWorld::town(w, 0))->storage->amount(2),
                  50u + 20u)
            << "the office order puts 20 into the office";
        Server::DbAccess::routeTrade(server, playerConvoy(w, 0), due);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Database::GoodsContainer& cargo = *playerConvoy(w, 0).cargo();
        const Database::Office& office = *RuleWorld::trader(w, RuleWorld::Role::Player).findOffice(&RuleWorld::town(w, 0));
        // 32 were aboard and 20 went into the office, so 12 remain. The purchases that follow must
        // not bring any of them back.
        EXPECT_EQ(cargo.amount(2), 12u);
        EXPECT_EQ(cargo.amount(8), 30u) << "taken from the office";
        EXPECT_EQ(office.storage->amount(8), 80u - 30u);
        // The price limit of 100 lets the whole order of 25 through, while the same amount of good
        // 3 at a limit of 0.01 yields nothing. An order that is too cheap is no error; it simply
        // buys no unit.
        EXPECT_EQ(cargo.amount(5), 25u) << "bought at a price it allows";
        EXPECT_EQ(cargo.amount(3), 0u) << "no unit is to be had at so low a price";
        // Stop 0 has become the previous stop, so routeTrade not only bought but also closed the
        // stop and moved the route on.
        EXPECT_EQ(m_route->previousStop(), 0u);
    });
}

TEST_F(TradeRoutesTest, AnOfficeOrderWhereTheOwnerHasNoOfficeGoesBackToTheClientsAsAMarketOrder)
{
    giveRoute(0, {{.town = 0, .goods = {{.good = 2, .action = kByOrder, .buyAmount = 5, .buyPrice = 1.0f,
                                          .sellAmount = 5, .sellPrice = 1.0f}}},
                  {.town = 1}});
    // Both halves of the order for good 2 are suspended at the same stop, so that the sale and the
    // purchase each have something to turn back into a market order.
    suspend(0, 2, Shared::DbActionAutoTradeOrder::Kind::SuspendSecond, 5);
    suspend(0, 2, Shared::DbActionAutoTradeOrder::Kind::SuspendFirst, 5);
    // Drops the actions of the setup, including the two suspending orders just sent, which have
    // the same type as the ones counted below.
    actionsRead();
    std::uint32_t due = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // While the stop's orders are carried out the player's office in the town is out of reach.
        Database::Office& office = *RuleWorld::trader(w, RuleWorld::Role::Player).findOffice(&RuleWorld::town(w, 0));
        // Keeps a reference to the town while the office's own is cleared, so that the same town
        // can be put back afterwards.
        const Core::RefPtr<Database::Town> town = office.town;
        office.town = nullptr;
        Server::DbAccess::routeArrive(playerConvoy(w, 0), server, due);
        Server::DbAccess::routeTrade(server, playerConvoy(w, 0), due);
        // Restored within the same run, before any comparison. Otherwise the office would differ
        // between server and client for a reason that has nothing to do with the rule.
        office.town = town;
    });
    // A pass is needed for the queued orders to reach the client; only then can they be found
    // among the actions it has read.
    m_world.harness().runPasses(1);
    std::size_t orders = 0;
    for (const std::uint8_t type : actionsRead()) {
        orders += type == static_cast<std::uint8_t>(Type::AutoTradeOrder) ? 1 : 0;
    }
    EXPECT_EQ(orders, 2u) << "one for the sale, one for the purchase";
    EXPECT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData&, Database::World&) {
        const AutoTradeStop& stop = *m_route->stop(0);
        // Each half is back at its plain market code: First for the purchase, Second for the sale.
        // The suspended codes must not survive, or the next visit would look for the office again.
        EXPECT_EQ(stop.getOrder(2, AutoTradeStop::kFirstHalf).code, AutoTradeStop::OrderCode::First);
        EXPECT_EQ(stop.getOrder(2, AutoTradeStop::kSecondHalf).code, AutoTradeStop::OrderCode::Second);
    });
}

TEST_F(TradeRoutesTest, AWornConvoyIsRepairedAtAStopThatAsksForItAndTradesOnlyAfterwards)
{
    giveRoute(0, {{.town = 0, .repair = true}, {.town = 1}});
    std::uint32_t due = 100;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& c = playerConvoy(w, 0);
        // Half of the hull lost.
        for (const auto& ship : c.ships()) {
            // 200000 of 400000 thousandths leaves 200 of 400 whole points. Each ship is also
            // marked as changed, so that the client learns of the damage the test made by hand.
            ship->setHitPoints(200000);
            ship->markChanged(Database::Ship::kChangeHitPoints);
        }
        // The convoy's condition is derived from its ships and must be brought up to date before
        // anyone asks whether it can be repaired.
        c.updateCondition();
        ASSERT_TRUE(Shared::DbAccess::canRepairConvoy(c));
        // Cost, end and money are taken before the arrival, because the arrival pays for and
        // starts the repair; the same questions asked afterwards would be about another state.
        const std::int32_t cost = Shared::DbAccess::convoyRepairCost(c);
        // The repair time is scaled by 256 to world time and counted from now. A repair time of 2
        // at world time 1000 would end at 2 * 256 + 1000 = 1512.
        const std::uint32_t end = Shared::DbAccess::convoyRepairTime(c) * 256 + w.worldTime();
        const std::int32_t money = c.owner()->money();
        Server::DbAccess::routeArrive(c, server, due);
        EXPECT_EQ(c.mode(), 1u) << "repairing";
        EXPECT_EQ(c.owner()->money(), money - cost);
        EXPECT_EQ(m_route->value(AutoTradeLogic::Value::E, AutoTradeLogic::Round::Current),
                  static_cast<std::uint32_t>(cost));
        for (const auto& ship : c.ships()) {
            EXPECT_EQ(ship->valueQ(), end);
        }
    });
    // From 100 the due time moves by a fixed 16, not by the captain's stop delay as on an arrival
    // that trades at once. The event looks in again soon while the ships are being repaired.
    EXPECT_EQ(due, 116u);
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- The next stop ----

TEST_F(TradeRoutesTest, ARouteOfOneStopStopsAfterTrading)
{
    giveRoute(0, {{.town = 0, .goods = {{.good = 5, .action = kByOrder, .buyAmount = 10, .buyPrice = 100.0f}}}});
    std::uint32_t due = 300;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // No arrival comes first: routeTrade alone buys the 10 units, then finds no other stop to
        // sail for and ends the route.
        Server::DbAccess::routeTrade(server, playerConvoy(w, 0), due);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Convoy& c = playerConvoy(w, 0);
        EXPECT_EQ(c.cargo()->amount(5), 10u) << "it still trades at its one stop";
        // State 0 means the convoy has left the trade route order altogether, so the player has to
        // start the route again.
        EXPECT_EQ(c.state(), 0u);
        EXPECT_EQ(c.mode(), 3u);
        EXPECT_EQ(c.byteN() & 0x8, 0x8) << "the route-stopped notice";
        EXPECT_EQ(c.targetTown(), nullptr);
        EXPECT_EQ(m_route->byteJ(), 1u) << "the clients are told the route stopped";
    });
    // A due time of 0 ends the event. With a single stop there is nothing more to wait for, unlike
    // the routes that cannot run, where the time is only moved on.
    EXPECT_EQ(due, 0u);
}

TEST_F(TradeRoutesTest, ARouteThatCannotRunLeavesItsOrderMode)
{
    // One row per owner, because the owner decides what becomes of the convoy. orderAfter is the
    // state expected after the arrival: 0 for the player's idle convoy, 1 for a merchant's own
    // trading.
    struct Case {
        const char* what;
        RuleWorld::Role owner;
        bool withStops;
        std::uint32_t orderAfter;
    };
    const std::vector<Case> cases = {
        {"a player's route without stops", RuleWorld::Role::Player, false, 0},
        {"a merchant's convoy goes back to its own trading", RuleWorld::Role::Merchant, true, 1},
    };
    for (const Case& c : cases) {
        std::uint32_t due = 40;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = *RuleWorld::trader(w, c.owner).convoys.at(0);
            auto* create = new Shared::DbActionAutoTradeCreate(&convoy, 0);
            const Core::RefPtr<AutoTradeLogic> route(create->route());
            Server::queueAction(server, create);
            // A created route has no stops until content is sent, so skipping this block is enough
            // to make the player's empty route. The merchant gets a usable stop, which shows that
            // its owner alone is the reason for leaving the route.
            if (c.withStops) {
                const auto content = Core::makeRef<Database::AutoTradeRoute>();
                content->addStop(&RuleWorld::town(w, 0));
                Server::queueAction(server,
                                    new Server::ServerActionSv2ClAutoTradeRoute(server, &convoy, route.get(), *content));
            }
            convoy.setState(Server::DbAccess::kOrderTradeRoute);
        });
        ASSERT_TRUE(m_world.clientAgrees()) << c.what;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = *RuleWorld::trader(w, c.owner).convoys.at(0);
            Server::DbAccess::routeArrive(convoy, server, due);
            EXPECT_EQ(convoy.state(), c.orderAfter) << c.what;
        });
        // Both rows start at 40 and end at 41: the rule does not trade or wait for the captain, it
        // only moves the event on by one.
        EXPECT_EQ(due, 41u) << c.what;
        EXPECT_TRUE(m_world.clientAgrees()) << c.what;
    }
}

TEST_F(TradeRoutesTest, AStopWithoutWorkOrOutOfReachIsPassedOver)
{
    // The player's convoy 0 carries goods 2, 12, 14 and 17.
    giveRoute(0, {{.town = 0},
                  {.town = 1, .goods = {{.good = 3, .action = kByOrder}}},
                  {.town = 2, .goods = {{.good = 4, .action = kAutomatic}}},
                  {.town = 1, .goods = {{.good = 2, .action = kByOrder, .sellAmount = 5, .sellPrice = 1.0f}}}});
    // One row for each reason to skip a stop. The result is 2 when a following stop was found and
    // 1 when none was, and current is the stop the route then stands at.
    struct Case {
        const char* what;
        std::function<void(Database::World&)> prepare;
        std::uint32_t result;
        std::uint8_t current;
    };
    // The rows build on one another in the same world. Stop 1 has no work, so stop 2 is chosen
    // first; once town 2 is frozen, stop 3 is next; once stop 3 is disabled, nothing is left and
    // the route stays at 0. Reordering the rows would change what they expect.
    const std::vector<Case> cases = {
        {"an order without amounts is no work; an automatic good is", [](Database::World&) {}, 2, 2},
        {"a frozen harbour is out of reach for now",
         [](Database::World& w) { freeze(RuleWorld::town(w, 2)); }, 2, 3},
        {"a disabled stop is passed over",
         [this](Database::World&) { m_route->stop(3)->setFlagB(true); }, 1, 0},
        {"a stop without a market", [](Database::World& w) { RuleWorld::town(w, 1).setMarket(nullptr); }, 1, 0},
    };
    for (const Case& c : cases) {
        m_world.run([&](Server::ServerData&, Database::World& w) {
            c.prepare(w);
            // Each search starts from stop 0, since the row before may have moved the current stop
            // to 2 or 3.
            m_route->setCurrentStop(0);
            EXPECT_EQ(Server::DbAccess::selectFollowingStop(playerConvoy(w, 0)), c.result) << c.what;
            EXPECT_EQ(m_route->currentStop(), c.current) << c.what;
        });
    }
}

TEST(TradeRoutesSailingTest, AfterTradingTheConvoySailsForTheNextStopAndComesRound)
{
    // This test needs a sea map to sail on, so it builds its own world instead of using the
    // fixture. The map is declared before the world, which gets only a plain pointer to it, and so
    // it outlives the world.
    const auto nav = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::SeaMapWorld::draw(*nav, TestSupport::SeaMapWorld::openSea(1024, 512));
    RuleWorld world(roomyShips, RuleWorld::kShortRunAhead, {.navMap = nav.get()});
    Core::RefPtr<AutoTradeLogic> route;
    world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& c = playerConvoy(w, 0);
        auto* create = new Shared::DbActionAutoTradeCreate(&c, 0);
        route = create->route();
        Server::queueAction(server, create);
        const auto content = Core::makeRef<Database::AutoTradeRoute>();
        for (const std::size_t t : {0u, 1u}) {
            // Both stops get an automatic good. A stop without work would be passed over, and the
            // convoy would never leave for it.
            content->addStop(&RuleWorld::town(w, t))->setActivity(6, kAutomatic);
        }
        Server::queueAction(server, new Server::ServerActionSv2ClAutoTradeRoute(server, &c, route.get(), *content));
        c.setState(Server::DbAccess::kOrderTradeRoute);
    });
    ASSERT_TRUE(world.clientAgrees());

    std::uint32_t due = 77;
    world.run([&](Server::ServerData& server, Database::World& w) {
        // Trading at stop 0 ends with the departure: the convoy leaves port, heads for town 1, and
        // the route counts one leg in the current round.
        Server::DbAccess::routeTrade(server, playerConvoy(w, 0), due);
    });
    EXPECT_EQ(due, 0u) << "the event ends; the arrival brings the next";
    ASSERT_TRUE(world.clientAgrees());
    world.run([&](Server::ServerData&, Database::World& w) {
        const Convoy& c = playerConvoy(w, 0);
        EXPECT_EQ(c.location(), nullptr) << "at sea";
        EXPECT_EQ(c.getTargetTown(), &RuleWorld::town(w, 1));
        EXPECT_EQ(route->currentStop(), 1u);
        EXPECT_EQ(route->stopsCounted(AutoTradeLogic::Round::Current), 1u) << "the leg is counted";
    });

    // The convoy comes into port at town 1, trades there and sails back: a circuit is complete.
    world.harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });
    bool arrived = false;
    // Checked once a day, 256 passes each, for at most 8 days or 2048 passes. The limit turns a
    // convoy that never arrives into a failed test instead of an endless loop.
    for (int day = 0; day < 8 && !arrived; ++day) {
        world.harness().runPasses(256);
        world.run([&](Server::ServerData&, Database::World& w) {
            arrived = playerConvoy(w, 0).location() == &RuleWorld::town(w, 1);
        });
    }
    ASSERT_TRUE(arrived);
    world.harness().onServer([](Server::ServerData& server) {
        // The system pause is added to whatever reasons there are now, so the world stands still
        // again for the comparison and for the trade that is called by hand.
        server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([&](Server::ServerData& server, Database::World& w) {
        std::uint32_t step = 5;
        Server::DbAccess::routeTrade(server, playerConvoy(w, 0), step);
        EXPECT_EQ(route->currentStop(), 0u);
        // Leaving stop 1 for stop 0 wraps round the end of the route. The legs from 0 to 1 and
        // from 1 to 0 now belong to the last round, and the current one begins anew.
        EXPECT_EQ(route->stopsCounted(AutoTradeLogic::Round::Last), 2u) << "the round closed with its two legs";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- Stopping, continuing, resuming ----

TEST_F(TradeRoutesTest, ARouteConvoyKeptFromItsStopSailsForTheNextStopWithWork)
{
    // The player's convoy at sea (it carries goods 2, 12, 14, 17) runs a route of towns 1 and 2;
    // town 1's harbour is frozen.
    giveRoute(1, {{.town = 1, .goods = {{.good = 2, .action = kAutomatic}}},
                  {.town = 2, .goods = {{.good = 2, .action = kAutomatic}}}});
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // The route's current stop is 0, in town 1. Freezing its harbour before continueRoute
        // turns the convoy away there and makes the rule look further along the route.
        freeze(RuleWorld::town(w, 1));
        Server::DbAccess::continueRoute(server, playerConvoy(w, 1));
        EXPECT_EQ(m_route->currentStop(), 1u);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        const Convoy& c = playerConvoy(w, 1);
        EXPECT_EQ(c.getTargetTown(), &RuleWorld::town(w, 2));
        EXPECT_EQ(m_route->byteJ(), 3u) << "the clients hear the route goes on";
        // The count must be exactly 1: changing the target must register the convoy's cargo for
        // town 2, but not a second time.
        EXPECT_EQ(server.seaMap().incomingFor(2).count, 1u) << "its cargo is expected once at the next stop";
    });
}

TEST_F(TradeRoutesTest, WithoutAStopToGoOnToTheRouteOfAPlayerStopsAndAnOtherConvoyIsGivenUp)
{
    // Neither stop has goods, so although both harbours are open there is no stop with work to go
    // on to.
    giveRoute(1, {{.town = 1}, {.town = 2}});
    m_world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::continueRoute(server, playerConvoy(w, 1));
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Convoy& c = playerConvoy(w, 1);
        EXPECT_EQ(c.state(), 0u);
        EXPECT_EQ(c.byteN() & 0x8, 0x8);
        EXPECT_EQ(m_route->byteJ(), 1u);
    });

    // A pirate's convoy on a route is given up.
    Core::RefPtr<Convoy> pirate;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // The reference keeps the convoy object alive after the rule has taken it out of the
        // pirate's list. No route is created for it; the order mode alone makes continueRoute act.
        pirate = RuleWorld::trader(w, RuleWorld::Role::Pirate).convoys.at(0);
        pirate->setState(Server::DbAccess::kOrderTradeRoute);
        Server::DbAccess::continueRoute(server, *pirate);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_TRUE(RuleWorld::trader(w, RuleWorld::Role::Pirate).convoys.empty());
    });
}

TEST_F(TradeRoutesTest, AComputersConvoyWithoutARouteToGoOnWithTradesForItselfAgain)
{
    m_world.run([](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = *RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        // The order mode is set without any route behind it. A merchant is neither stopped like a
        // player nor given up like a pirate: state 1 puts it back to trading for itself, with a
        // new target at once.
        convoy.setState(Server::DbAccess::kOrderTradeRoute);
        Server::DbAccess::continueRoute(server, convoy);
        EXPECT_EQ(convoy.state(), 1u);
        // The computer's re-targeting chose a market for it.
        EXPECT_NE(convoy.getTargetTown(), nullptr);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    const auto& read = m_world.harness().client().actionsRead();
    EXPECT_TRUE(std::any_of(read.begin(), read.end(), [](const auto& action) {
        return action.type == static_cast<std::uint8_t>(Shared::Sv2ClActionType::ConvoyMove);
    }));
}

TEST_F(TradeRoutesTest, ResumingSendsTheConvoyToTheFirstUsableStopFromTheCurrentOne)
{
    giveRoute(1, {{.town = 0}, {.town = 1}, {.town = 2}});
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        freeze(RuleWorld::town(w, 2));
        // The search starts at the current stop itself. Stop 2 is frozen, so it wraps to stop 0,
        // which is taken although it has no goods: resuming asks only whether a stop can be used,
        // not whether there is work, as continueRoute does.
        m_route->setCurrentStop(2);
        Server::DbAccess::resumeRoute(playerConvoy(w, 1), server);
        EXPECT_EQ(m_route->currentStop(), 0u) << "past the frozen town, round to the first";
    });
    ASSERT_TRUE(m_world.clientAgrees());
    m_world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(playerConvoy(w, 1).getTargetTown(), &RuleWorld::town(w, 0));
    });
}

// ---- Buying ahead ----

class TradeRoutesAheadTest : public TradeRoutesTest {
protected:
    // Good 7 is plentiful in town 0 (its stock 120 lies above its second threshold 10). The ships
    // are so fast that every voyage between the rule world's towns takes a day.
    TradeRoutesAheadTest() : TradeRoutesTest(fastShips) {}

    static void fastShips(TestSupport::TestWorld& plan)
    {
        // The roomy setup comes first because it sets a speed of its own; the other way round, its
        // 4 would overwrite the 4000.
        roomyShips(plan);
        for (std::size_t c = 0; c < 4; ++c) {
            for (const auto& s : plan.convoyAt(c).ships()) {
                s->setSpeed(4000.0f);
            }
            // A second recalculation is needed, as the one in roomyShips still saw the slow ships
            // and the length of a voyage is worked out from the convoy's speed.
            plan.convoyAt(c).recalculate();
        }
    }

    // Set again at the test's start: the town's first day, run before the game starts, has
    // eaten into the stock and worked its thresholds out afresh.
    static void plentyOfGood7(Database::World& w)
    {
        Database::TradeContainer& market = *RuleWorld::town(w, 0).market();
        // Of the 120 in stock, only what lies above the second threshold of 10 may be bought
        // ahead, which leaves 110 units.
        market.setGoods(7, 120, -1.0f);
        market.setStockThresholds(7, {5, 10, 20, 40});
    }
};

TEST_F(TradeRoutesAheadTest, NoStopBeyondTenDaysIsBoughtForButTheLegThatCrossesThemIs)
{
    // Stops 1 to 10 want nothing; stops 11 and 12, in town 1 where the player's office is, want 5
    // and 40 of good 7 for the office.
    std::vector<StopPlan> stops = {{.town = 0, .goods = {{.good = 7, .action = kAutomatic}}}};
    for (std::size_t k = 1; k <= 12; ++k) {
        // Up to stop 10 the towns alternate: odd stops lie in town 1, even ones in town 2. No two
        // neighbouring stops share a town until stops 11 and 12, which both lie in town 1 with the
        // office.
        StopPlan stop{.town = k >= 11 ? 1 : 2 - k % 2};
        if (k >= 11) {
            stop.goods = {{.good = 7, .action = kByOrder, .sellAmount = k == 11 ? 5 : 40, .sellPrice = -1.0f}};
        }
        stops.push_back(stop);
    }
    giveRoute(0, stops);
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        plentyOfGood7(w);
        Convoy& c = playerConvoy(w, 0);
        // The same speed the voyage estimate needs: the convoy's own speed times the sea map's
        // factor. The raw speed would give other travel times.
        const float speed = c.mover().speed() * server.rules().seaMapSpeedFactor();
        // These four pairs are all the legs the route uses: 0 to 1 at the start, 1 to 2 and 2 to 1
        // in between, and 1 to 1 from stop 11 to stop 12. Each has to count as one day, or the day
        // count below would not match the stop numbers.
        for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 1}, std::pair{1, 1}}) {
            ASSERT_EQ(Shared::RouteMgr::travelDaysAtSpeed(server.seaMap(), &RuleWorld::town(w, to), speed,
                                                          &RuleWorld::town(w, from)),
                      1)
                << "every voyage takes a day";
        }
        // The convoy is buying at stop 0 and its next call is stop 1, so the look ahead starts
        // there with stop 1 on day 1.
        m_route->setCurrentStop(1);
        Server::DbAccess::buyAhead(server, c, *m_route->stop(0), kRankGoods);
        // Stop 10 is reached on day 10, still within the limit, so the next leg is taken and stop
        // 11 counts. The search then ends. If stop 12 counted as well, 45 would be bought, and
        // neither the 110 units on offer nor the space aboard would prevent it.
        EXPECT_EQ(c.cargo()->amount(7), 5u) << "stop 11 is reached on the 11th day and served; stop 12 is not";
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradeRoutesAheadTest, AStopThatConsumesTheGoodGetsWhatItLacks)
{
    // Town 1 (2400 citizens) holds 220 of good 7.
    giveRoute(0, {{.town = 0, .goods = {{.good = 7, .action = kAutomatic}}},
                  {.town = 1, .goods = {{.good = 7, .action = kAutomatic}}}});
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        plentyOfGood7(w);
        Convoy& c = playerConvoy(w, 0);
        Database::TradeContainer& market = *RuleWorld::town(w, 1).market();
        market.setStockThresholds(7, {100, 400, 800, 900});
        m_route->setCurrentStop(1);
        // Read before the purchase, because cargo already on its way to town 1 reduces what the
        // town lacks and the purchase itself might change the figure.
        const std::uint32_t incoming = server.seaMap().incomingFor(1).amounts[7];
        Server::DbAccess::buyAhead(server, c, *m_route->stop(0), kRankGoods);
        // The town eats its consumption for the day's voyage on top of its second threshold.
        const std::uint64_t eaten = std::uint64_t{market.countValue()} * server.rules().tradeSystem.consumption[7] / 100 /
                                    server.rules().tradeSystem.barrelSize;
        const std::uint64_t need = eaten + 400;
        const std::uint64_t have = market.amount(7) + incoming;
        // The smallest of three limits: what town 1 lacks, the 110 above town 0's threshold, and
        // the 235 free aboard. With 220 in stock and nothing on its way, the lack is at least 400
        // - 220 = 180, so the 110 decides. The values are unsigned, so need must not be less than
        // have.
        EXPECT_EQ(c.cargo()->amount(7), std::min<std::uint64_t>({need - have, 120 - 10, kCapacity * 2 - 165}));
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- The store keeper ----

TEST_F(TradeRoutesTest, TheStoreKeeperSellsAboveWhatHeKeepsBuysUpToHisTargetsAndBooksTheMoney)
{
    std::int32_t balanceBefore = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Database::Office& office = *player.findOffice(&RuleWorld::town(w, 0));
        // The keeper is put together by hand and linked both ways: he learns his office in
        // initialize, and the office then refers to him.
        auto keeper = Core::makeRef<Database::StoreKeeper>();
        keeper->initialize(&office);
        office.storeKeeper = keeper;
        // Office stocks: good 2 50, 8 80, 12 100, 14 110, 17 125.
        keeper->order(2) = {.price0 = -1.0f, .price1 = 0.01f, .amount0 = 0, .amount1 = 30};  // sell 20
        keeper->order(8) = {.price0 = -1.0f, .price1 = -1.0f, .amount0 = 0, .amount1 = 0};   // nothing
        keeper->order(12) = {.price0 = -1.0f, .price1 = 0.01f, .amount0 = 0, .amount1 = 0};  // beyond the rank
        // The amount is a target for the stock, not a quantity per day: the office holds none of
        // good 4, so all 40 are bought as long as a unit costs no more than 100.
        keeper->order(4) = {.price0 = 100.0f, .price1 = -1.0f, .amount0 = 40, .amount1 = 0}; // buy 40
        keeper->order(6) = {.price0 = 0.01f, .price1 = -1.0f, .amount0 = 40, .amount1 = 0};  // too dear
        // Both goods to be bought are put on the priority list, including good 6. That one
        // therefore fails on its price of 0.01 and not because it was left off the list.
        keeper->addToPriority(4);
        keeper->addToPriority(6);
        auto event = Core::makeRef<Database::EventTownStoreKeeper>();
        event->storeKeeper = keeper;
        // Taken right before the trade, so that the difference below holds this one day's entries
        // and nothing booked earlier.
        balanceBefore = office.balance->category(Server::DbAccess::kOfficeGoodsSeries)[Database::OfficeBalance::kTotalSum];
        const std::int32_t money = player.money();
        Server::DbAccess::storeKeeperTrade(server, RuleWorld::town(w, 0), *event);
        EXPECT_EQ(office.storage->amount(2), 30u);
        EXPECT_EQ(office.storage->amount(8), 80u);
        EXPECT_EQ(office.storage->amount(12), 100u);
        EXPECT_EQ(office.storage->amount(4), 40u);
        EXPECT_EQ(office.storage->amount(6), 0u);
        const std::int32_t booked =
            office.balance->category(Server::DbAccess::kOfficeGoodsSeries)[Database::OfficeBalance::kTotalSum] -
            balanceBefore;
        // Sales and purchases are booked together: the balance must change by just as much as the
        // player's money, whether the day ends in a gain or a loss.
        EXPECT_EQ(booked, player.money() - money) << "the day's trade is the office's income";
        // Without this, the comparison above would also hold if the keeper had traded nothing and
        // both differences were 0.
        EXPECT_NE(booked, 0);
    });
    // The store keeper is the server's record here: the client does not know it.
    m_world.run([](Server::ServerData&, Database::World& w) {
        // Taken off the office before the worlds are compared, since a keeper on the server's side
        // alone would count as a difference.
        RuleWorld::trader(w, RuleWorld::Role::Player).findOffice(&RuleWorld::town(w, 0))->storeKeeper = nullptr;
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

} // namespace
