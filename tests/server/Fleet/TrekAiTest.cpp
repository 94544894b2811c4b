// The trek AI step by step: a convoy's cargo trek sells inland and goes back to its convoy, a
// computer trader's home trek sells and heads for a town linked by land, a player's trek runs its
// cart route (trading at its stop, choosing the next stop, stopping the route with an error), and
// every trek waits out a siege. Every step leaves the client with the server's world.
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Mover.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/TrekAi.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Trade/RouteSendActions.h"
#include "server/World/AiEvents.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Map/LandRouteGraph.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using Database::AutoTradeLogic;
using Database::AutoTradeStop;
using Database::Trek;
using Server::ServerActionSv2ClTrekCreate;
using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;
namespace Ai = Server::DbAccess;

// The two actions a GoodPlan can carry. giveRoute tells them apart: kByOrder goes to setFirst with
// its amount and price, while kAutomatic is handed on to setActivity as it is.
constexpr std::uint32_t kAutomatic = 1;
constexpr std::uint32_t kByOrder = 2;
// Steps the AI lets pass before it looks again at a siege. The tests add it to the step read just
// before the run, so a waiting trek must return start + 256.
constexpr std::uint32_t kDay = 256;
// The cart route test gives these to good 0 in town 0, which has 180 in stock. The trek's sale
// there stops at the second threshold: 200 - 180 = 20 units sold out of 30.
constexpr Database::TradeContainer::Thresholds kThresholds = {100, 200, 400, 800};

// One good's work at a stop. The amount and the price are read for kByOrder alone, so a plan with
// another action leaves them at zero.
struct GoodPlan {
    std::uint32_t good;
    std::uint32_t action;
    std::int32_t buyAmount = 0;
    float buyPrice = 0.0f;
};
// One stop of a planned route, its town given as an index into RuleWorld's towns. An empty goods
// list is a valid plan: a stop where the trek has nothing to do, which several tests use to push
// the work to the next stop.
struct StopPlan {
    std::size_t town;
    std::vector<GoodPlan> goods{};
};

// No market of the world wants anything: the best market is none, and the largest surplus is
// the largest stock, town 2's.
void plainMarkets(Database::World& w)
{
    // The loops must reach every good of every town. The tests that call this expect one fixed
    // town as the choice, and a single market left with its thresholds could compete with that
    // town.
    for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
        Database::TradeContainer& market = *RuleWorld::town(w, t).market();
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            // Thresholds and value C are zeroed while the stock stays as it is, because the stock
            // is what the choice then falls back on.
            market.setStockThresholds(good, {0, 0, 0, 0});
            market.setValueC(good, 0);
        }
    }
}

// Puts the town under siege by setting its battle bit. Nothing in these tests clears the bit
// again, so the town stays besieged for every later case of the same test, and the order of the
// cases counts.
void besiege(Database::Town& town)
{
    // The flag word is written directly, so the change has to be recorded by hand, once in the
    // status's change word and once on the town. The or-assignments keep the other bits.
    town.status.flagWord |= Database::Town::kStatusBattle;
    town.status.changeWord |= Database::TownStatus::kFlagsChanged;
    town.markChanged(Database::Town::kStatusChanged);
}

// Drives the trek AI one step at a time. A test creates a trek, gives a player's trek its route,
// sets the flags that place it at the wanted point of its cycle, and calls runAi, comparing the
// returned step with one read from now() just before. World access goes through m_world.run, so
// the helpers carry results out in captured locals.
class TrekAiTest : public ::testing::Test {
protected:
    // Each test starts with the countryways among all three towns open; a test that needs fewer
    // calls openWays again.
    TrekAiTest() { openWays({0, 1, 2}); }
    ~TrekAiTest() override
    {
        // Both references are let go here, before the members and the world behind them are
        // destroyed.
        m_trek.reset();
        m_route.reset();
    }

    // The land routes over the countryways between the given towns alone.
    void openWays(const std::set<std::uint8_t>& towns)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            // The set starts empty on each call, so a call replaces the ways that were open and
            // does not add to them.
            Database::TownSiteSet ways;
            const auto& countryways = server.rules().landRoutes.countryways;
            for (std::size_t k = 0; k < countryways.size(); ++k) {
                // Both ends must be among the towns: with {0, 1} a countryway from 0 to 2 stays
                // shut, and with {} every one does.
                if (towns.contains(countryways[k].townA) && towns.contains(countryways[k].townB)) {
                    ways.set(static_cast<std::uint32_t>(k));
                }
            }
            server.seaMap().landRoutes().attach(&w);
            server.seaMap().landRoutes().rebuild(ways);
        });
    }

    // True if the land routes lead from a to b: link gives an index from 0 up, and a negative
    // value when there is none. Tests use it to confirm what the rules' countryways really connect
    // before relying on it.
    bool linked(std::uint8_t a, std::uint8_t b)
    {
        bool found = false;
        m_world.run([&](Server::ServerData& server, Database::World&) {
            found = server.seaMap().landRoutes().link(a, b) >= 0;
        });
        return found;
    }

    // A trek of the role's trader in the town, with the carts given and goods 0 and 3 aboard.
    void createTrek(RuleWorld::Role role, std::size_t town, std::uint16_t carts = 2)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            auto* create =
                new ServerActionSv2ClTrekCreate(server, &RuleWorld::town(w, town), &RuleWorld::trader(w, role), carts);
            // The trek is read from the action before the action is queued, since the raw pointer
            // is handed over there. The fixture's reference then keeps the trek readable whatever
            // becomes of the action.
            m_trek = create->trek();
            Server::queueAction(server, create);
            // The 50 units are loaded in the same run that queues the creation, so the check below
            // compares client and server with the cargo already aboard.
            m_trek->cargo()->addGoods(0, 30);
            m_trek->cargo()->addGoods(3, 20);
        });
        ASSERT_TRUE(m_trek);
        ASSERT_TRUE(m_world.clientAgrees());
    }

    // The player's trek gets a cart route of the stops, running, its current stop the first.
    void giveRoute(const std::vector<StopPlan>& stops)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            auto* create = new Shared::DbActionAutoTradeCreate(m_trek.get(), 0);
            m_route = create->route();
            Server::queueAction(server, create);
            // The stops are first put into this scratch route. They reach m_route through the
            // action queued below, which is why the stop count is checked only after the client
            // has caught up.
            const auto content = Core::makeRef<Database::AutoTradeRoute>();
            for (const StopPlan& plan : stops) {
                AutoTradeStop* stop = content->addStop(&RuleWorld::town(w, plan.town));
                for (const GoodPlan& g : plan.goods) {
                    // An order carries an amount and a price, which setActivity has no room for. A
                    // plan of 15 units of good 5 at 1000.0 thus becomes setFirst(15, 5, 1000.0f).
                    if (g.action == kByOrder) {
                        stop->setFirst(g.buyAmount, g.good, g.buyPrice);
                    } else {
                        stop->setActivity(g.good, g.action);
                    }
                }
            }
            Server::queueAction(server,
                                new Server::ServerActionSv2ClAutoTradeRoute(server, m_trek.get(), m_route.get(), *content));
        });
        ASSERT_TRUE(m_world.clientAgrees());
        ASSERT_EQ(m_route->stopCount(), stops.size());
        // The active flag comes last, once the stops are in place. Without it the AI ends at once
        // and returns 0, so a test could not see the route being worked.
        m_world.run([&](Server::ServerData&, Database::World&) {
            m_trek->setFlags(static_cast<std::uint8_t>(m_trek->flags() | Database::Trek::kFlagRouteActive));
        });
    }

    // Adds bits to the trek's flags and cannot clear any. Tests mostly pass kFlagSold, which takes
    // the AI past the sale to the choice of the next town.
    void setFlags(std::uint8_t bits)
    {
        m_world.run([&](Server::ServerData&, Database::World&) {
            m_trek->setFlags(static_cast<std::uint8_t>(m_trek->flags() | bits));
        });
    }

    std::uint32_t now()
    {
        std::uint32_t step = 0;
        m_world.run(
            [&](Server::ServerData& server, Database::World&) { step = Server::stepsFromNow(server.context(), 0); });
        return step;
    }

    // The trek's AI runs once, due now; the step it asks for next (0: it ended). The client must
    // then have the server's world.
    std::uint32_t runAi()
    {
        std::uint32_t next = 0;
        m_world.run([&](Server::ServerData& server, Database::World&) {
            Server::EventTrekAi event(m_trek.get(), Server::stepsFromNow(server.context(), 0));
            next = event.execute(server);
        });
        // An EXPECT, because the method returns a value and an ASSERT needs a void function; a
        // mismatch is recorded and the step is still returned.
        EXPECT_TRUE(m_world.clientAgrees());
        return next;
    }

    std::int32_t money(RuleWorld::Role role)
    {
        std::int32_t value = 0;
        m_world.run([&](Server::ServerData&, Database::World& w) { value = RuleWorld::trader(w, role).money(); });
        return value;
    }

    // Gives the town's address out of the run, for comparison with a trek's or a convoy's target.
    Database::Town* town(std::size_t i)
    {
        Database::Town* found = nullptr;
        m_world.run([&](Server::ServerData&, Database::World& w) { found = &RuleWorld::town(w, i); });
        return found;
    }

    // A running count for the whole test, not for one step. Taking an error back also sends a
    // message, so an error shown and then cleared counts as 2.
    std::size_t errorsRead() { return m_world.harness().client().fieldsOf(Type::AutoTradeError).size(); }
    bool flag(std::uint8_t bit) const { return (m_trek->flags() & bit) != 0; }
    // Under way means both out of town and linked into the map's movement; a trek waiting in a
    // town fails the first half.
    bool moving() const { return m_trek->location() == nullptr && m_trek->mover().isLinked(); }

    // Declared first, so it is built before the constructor body uses it and destroyed after the
    // references below.
    RuleWorld m_world;
    // The trek under test, replaced by each creation. Holding a reference lets a test still read
    // the trek after it was dissolved, when its owner is null.
    Core::RefPtr<Trek> m_trek;
    Core::RefPtr<AutoTradeLogic> m_route;
};

// ---- Cart routes ----

TEST_F(TrekAiTest, TrekAiCartRouteSellsAtItsStopThenBuysAndGoesOn)
{
    // A player's trek follows its cart route, where a merchant's would choose its own target.
    createTrek(RuleWorld::Role::Player, 0);
    // Town 0 sells good 0 and takes an order for good 5; town 1 takes good 3.
    giveRoute({{.town = 0, .goods = {{.good = 0, .action = kAutomatic}, {.good = 5, .action = kByOrder, .buyAmount = 15, .buyPrice = 1000.0f}}},
               {.town = 1, .goods = {{.good = 3, .action = kAutomatic}}}});
    m_world.run([&](Server::ServerData&, Database::World& w) {
        Database::TradeContainer& market = *RuleWorld::town(w, 0).market();
        // With 180 in stock and a second threshold of 200, the market takes 20 of the 30 units
        // aboard and 10 stay. The 300 units of good 5 are ample for the order of 15.
        market.setStockThresholds(0, kThresholds);
        market.setGoods(0, 180, -1.0f);
        market.setGoods(5, 300, -1.0f);
    });
    const std::int32_t before = money(RuleWorld::Role::Player);
    const std::uint32_t start = now();

    // The first step only sells: it marks the trek as sold and asks to be called again after the
    // sale time. Buying and leaving wait for the second step.
    EXPECT_EQ(runAi(), start + m_world.rules().tradeSystem.saleTime);
    EXPECT_EQ(m_trek->cargo()->amount(0), 10u) << "the market took good 0 up to its 200";
    EXPECT_EQ(m_trek->cargo()->amount(3), 20u) << "good 3 is not traded at town 0";
    EXPECT_GT(money(RuleWorld::Role::Player), before);
    EXPECT_TRUE(flag(Database::Trek::kFlagSold));

    // Zero is right for a trek that sets off, since its arrival queues the next AI event for an
    // active route.
    EXPECT_EQ(runAi(), 0u) << "the trek left";
    EXPECT_EQ(m_trek->cargo()->amount(5), 15u) << "the order's amount bought";
    // Moving on shifts both indices together: the current stop goes from 0 to 1 and the previous
    // one keeps the 0.
    EXPECT_EQ(m_route->currentStop(), 1);
    EXPECT_EQ(m_route->previousStop(), 0);
    EXPECT_TRUE(moving());
    EXPECT_EQ(m_trek->recordX(), town(1));
    EXPECT_FALSE(flag(Database::Trek::kFlagSold)) << "it sells again at the next stop";
    EXPECT_TRUE(flag(Database::Trek::kFlagRouteActive));
    EXPECT_EQ(errorsRead(), 0u);
}

// Two ways to find no next stop, with the same error code but different ends. Without a land link
// the route is stopped and the event ends; a siege keeps the route active and the AI looks again a
// day later.
TEST_F(TrekAiTest, TrekAiCartRouteWithoutAReachableStopReportsOnce)
{
    struct Case {
        const char* name;
        bool closeWays;        // every stop beyond the land network
        bool besiegeTown1;     // the only stop with work kept by a siege
        std::uint32_t next;    // steps after now; 0: the event ends
        bool active;
    };
    const Case cases[] = {
        {"beyond the land network", true, false, 0, false},
        {"kept by a siege", false, true, kDay, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createTrek(RuleWorld::Role::Player, 0);
        if (c.closeWays) {
            giveRoute({{.town = 1, .goods = {{.good = 0, .action = kAutomatic}}},
                       {.town = 2, .goods = {{.good = 0, .action = kAutomatic}}}});
            // The ways close only after the route is set up, so it is the AI that meets the closed
            // network.
            openWays({});
        } else {
            // Stop 0 in the trek's town has nothing to do.
            giveRoute({{.town = 0}, {.town = 1, .goods = {{.good = 0, .action = kAutomatic}}}});
            // The siege case stands last in the table, because its siege outlasts the case.
            m_world.run([&](Server::ServerData&, Database::World& w) { besiege(RuleWorld::town(w, 1)); });
        }
        // Marked as sold, the trek goes straight to choosing its next stop.
        setFlags(Database::Trek::kFlagSold);
        // The count runs on across the cases, so each one is measured from its own start.
        const std::size_t errors = errorsRead();
        const std::uint32_t start = now();
        const std::uint32_t next = runAi();
        // A zero in the table means that the event ended and must not be added to the start step;
        // the siege case expects start + 256.
        EXPECT_EQ(next, c.next == 0 ? 0 : start + c.next);
        EXPECT_EQ(errorsRead(), errors + 1);
        EXPECT_EQ(m_route->byteJ(), Ai::kTrekErrorNoStop);
        EXPECT_EQ(flag(Database::Trek::kFlagRouteActive), c.active);
        EXPECT_NE(m_trek->noticeFlags() & Database::Trek::kNoticeRouteError, 0);
        EXPECT_EQ(m_trek->recordX(), nullptr);
        EXPECT_FALSE(moving());
        if (!c.active) {
            EXPECT_EQ(runAi(), 0u) << "a stopped route ends the AI at once";
            EXPECT_EQ(errorsRead(), errors + 1) << "reported once";
        }
        // The open ways outlive the trek, so they are restored for the next case.
        openWays({0, 1, 2});
    }
}

TEST_F(TrekAiTest, TrekAiOverloadedCartRouteTrekRetriesAfterPurchaseTime)
{
    createTrek(RuleWorld::Role::Player, 0, 1);
    giveRoute({{.town = 0}, {.town = 1, .goods = {{.good = 3, .action = kAutomatic}}}});
    m_world.run([&](Server::ServerData&, Database::World&) {
        // A whole capacity of good 3 comes on top of the 50 units createTrek loaded, which takes
        // the trek over its limit.
        m_trek->cargo()->addGoods(3, m_trek->cargo()->capacity());
    });
    setFlags(Database::Trek::kFlagSold);
    const std::uint32_t start = now();
    // Too much cargo is no route error: the AI asks for another try after the purchase time and
    // reports nothing.
    EXPECT_EQ(runAi(), start + m_world.rules().tradeSystem.purchaseTime);
    EXPECT_FALSE(moving());
    EXPECT_TRUE(flag(Database::Trek::kFlagRouteActive)) << "a full trek keeps its route";
    EXPECT_EQ(errorsRead(), 0u);
    // The stop was already advanced from 0 to 1 although the trek could not leave, so a retry
    // starts from the new stop.
    EXPECT_EQ(m_route->currentStop(), 1);
}

TEST_F(TrekAiTest, TrekAiRouteErrorIsShownAndTakenBack)
{
    createTrek(RuleWorld::Role::Player, 0);
    giveRoute({{.town = 0}, {.town = 1}});
    m_world.run([&](Server::ServerData& server, Database::World&) {
        // The target is set beforehand so that the null found below shows the report clearing it.
        m_trek->setRecordX(m_trek->location());
        Ai::reportTrekRouteError(server, *m_trek, Ai::kTrekErrorCannotLeave, true);
    });
    ASSERT_TRUE(m_world.clientAgrees());
    EXPECT_FALSE(flag(Database::Trek::kFlagRouteActive));
    EXPECT_EQ(m_trek->recordX(), nullptr);
    EXPECT_EQ(m_route->byteJ(), Ai::kTrekErrorCannotLeave);
    EXPECT_EQ(m_world.harness().client().fieldsOf(Type::AutoTradeError).size(), 1u);

    // The first round takes the error back and sends one more message, from 1 to 2. The second
    // finds nothing to clear, so the count must stay at 2.
    for (std::size_t round = 0; round < 2; ++round) {
        m_world.run([&](Server::ServerData& server, Database::World&) { Ai::clearTrekRouteError(server, *m_trek); });
        ASSERT_TRUE(m_world.clientAgrees());
        EXPECT_EQ(m_trek->noticeFlags() & Database::Trek::kNoticeRouteError, 0);
        EXPECT_EQ(m_route->byteJ(), Ai::kTrekErrorCleared);
        EXPECT_EQ(errorsRead(), 2u) << "a cleared error is not reported again";
    }
    // An inactive route ends the AI at once.
    EXPECT_EQ(runAi(), 0u);
}

// ---- Sieges ----

TEST_F(TrekAiTest, TrekAiWaitsADayAtATimeInABesiegedTown)
{
    // The merchant's trek is a home trek, the player's a cart-route trek, both having sold here;
    // the merchant's convoy lends its cargo to a cargo trek, which waits before selling.
    for (const RuleWorld::Role role : {RuleWorld::Role::Merchant, RuleWorld::Role::Player}) {
        createTrek(role, 0);
        if (role == RuleWorld::Role::Player) {
            giveRoute({{.town = 0, .goods = {{.good = 0, .action = kAutomatic}}},
                       {.town = 1, .goods = {{.good = 0, .action = kAutomatic}}}});
        }
        // A trek that has sold would otherwise leave now, so the unchanged place shows the siege
        // holding it.
        setFlags(Database::Trek::kFlagSold);
        m_world.run([&](Server::ServerData&, Database::World& w) { besiege(RuleWorld::town(w, 0)); });
        const std::int32_t before = money(role);
        const std::uint32_t total = m_trek->cargo()->total();
        // Two runs show that the wait repeats for as long as the siege lasts, and does not run out
        // after one day.
        for (int day = 0; day < 2; ++day) {
            const std::uint32_t start = now();
            EXPECT_EQ(runAi(), start + kDay);
        }
        EXPECT_EQ(money(role), before);
        EXPECT_EQ(m_trek->cargo()->total(), total);
        EXPECT_FALSE(moving());
    }

    Core::RefPtr<Database::Convoy> convoy;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        convoy = RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        auto* create = new ServerActionSv2ClTrekCreate(server, convoy.get());
        m_trek = create->trek();
        Server::queueAction(server, create);
        // The siege goes to town 1, where the merchant's first convoy and so its new trek stand.
        besiege(RuleWorld::town(w, 1));
    });
    ASSERT_TRUE(m_world.clientAgrees());
    const std::uint32_t total = m_trek->cargo()->total();
    const std::uint32_t start = now();
    EXPECT_EQ(runAi(), start + kDay);
    EXPECT_EQ(m_trek->cargo()->total(), total) << "the cargo trek waits before selling";
    // The flag stays clear, so the sale is still to come once the wait is over.
    EXPECT_FALSE(flag(Database::Trek::kFlagSold));
    convoy.reset();
}

// ---- Home treks ----

TEST_F(TrekAiTest, TrekAiHomeTrekSellsThenHeadsForItsOnlyLinkedTown)
{
    // Only the ways between 0 and 1 are opened. The checks below make sure the rules really give
    // this one candidate, since the expected target depends on it.
    openWays({0, 1});
    ASSERT_TRUE(linked(0, 1));
    ASSERT_FALSE(linked(0, 2));
    createTrek(RuleWorld::Role::Merchant, 0);
    const std::int32_t before = money(RuleWorld::Role::Merchant);
    const std::uint32_t start = now();

    // The first step sells the whole cargo and asks for the port time, where a cart route asks for
    // the sale time.
    EXPECT_EQ(runAi(), start + m_world.rules().tradeSystem.portTime);
    EXPECT_EQ(m_trek->cargo()->total(), 0u) << "all sold";
    EXPECT_GT(money(RuleWorld::Role::Merchant), before);
    EXPECT_TRUE(flag(Database::Trek::kFlagSold));

    EXPECT_EQ(runAi(), 0u);
    EXPECT_TRUE(moving()) << "the only candidate is taken without scoring";
    EXPECT_EQ(m_trek->recordX(), town(1));
    // Leaving clears the flag, so the trek can sell again in the town it reaches.
    EXPECT_FALSE(flag(Database::Trek::kFlagSold));
}

TEST_F(TrekAiTest, TrekAiHomeTrekChoosesAmongItsLinkedTownsOrGoesHome)
{
    struct Case {
        const char* name;
        std::size_t town;
        bool besiegeTown2;
        Database::Town* target;
    };
    // The rules need not link town 0 with both others. If they do not, the two cases that start
    // there are skipped and only the way home is tested.
    const bool twoLinked = linked(0, 1) && linked(0, 2);
    // From home with two candidates the scoring decides, and where no market lacks anything the
    // largest surplus; a siege leaves one.
    m_world.run([&](Server::ServerData&, Database::World& w) { plainMarkets(w); });
    // The order matters: town 2 is free in the first case and besieged from the second on. The
    // last case is not disturbed by that, since a trek away from home goes back to town 0.
    const Case cases[] = {
        {"two candidates", 0, false, town(2)},
        {"one left by a siege", 0, true, town(1)},
        {"away from home", 1, false, town(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!twoLinked && c.town == 0) {
            continue;
        }
        if (c.besiegeTown2) {
            m_world.run([&](Server::ServerData&, Database::World& w) { besiege(RuleWorld::town(w, 2)); });
        }
        createTrek(RuleWorld::Role::Merchant, c.town);
        setFlags(Database::Trek::kFlagSold);
        EXPECT_EQ(runAi(), 0u);
        EXPECT_TRUE(moving());
        EXPECT_EQ(m_trek->recordX(), c.target);
        EXPECT_FALSE(flag(Database::Trek::kFlagSold));
    }
}

// ---- Cargo treks ----

TEST_F(TrekAiTest, TrekAiCargoTrekSellsThenGoesBackToItsConvoyOrReleasesIt)
{
    // The passes share everything up to the sale. Then the trek either travels back and frees the
    // convoy on arrival, or finds no way and frees it within the AI step.
    for (const bool wayBack : {true, false}) {
        SCOPED_TRACE(wayBack ? "way back" : "no way back");
        // The pass before may have left the ways closed, and the trek must be able to reach town 0
        // in both.
        openWays({0, 1, 2});
        Core::RefPtr<Database::Convoy> convoy;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            plainMarkets(w);
            convoy = RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
            auto* create = new ServerActionSv2ClTrekCreate(server, convoy.get());
            m_trek = create->trek();
            Server::queueAction(server, create);
            // The goods go into the convoy's cargo, which the trek uses as its own; selling them
            // in town 0 therefore empties the convoy.
            convoy->cargo()->addGoods(2, 30);
            // Mode 5 is the convoy's waiting state here; the change to 4 at the end is what shows
            // its release.
            convoy->setMode(5);
            ASSERT_TRUE(Server::DbAccess::sendTrekTo(*m_trek, server, &RuleWorld::town(w, 0)));
        });
        ASSERT_TRUE(m_world.clientAgrees());
        // The arrival needs a run of its own, because the send applies only with the flush after
        // the run before.
        m_world.run([&](Server::ServerData& server, Database::World&) {
            Server::DbAccess::arriveTrek(*m_trek, server.seaMap());
        });
        ASSERT_TRUE(m_world.clientAgrees());
        ASSERT_EQ(m_trek->location(), town(0));
        const std::int32_t before = money(RuleWorld::Role::Merchant);
        const std::uint32_t start = now();

        EXPECT_EQ(runAi(), start + m_world.rules().tradeSystem.portTime);
        EXPECT_EQ(convoy->cargo()->total(), 0u) << "the convoy's cargo sold inland";
        EXPECT_GT(money(RuleWorld::Role::Merchant), before);

        // The ways close between the two AI steps, after the sale and before the trek looks for
        // its way back.
        if (!wayBack) {
            openWays({});
        }
        EXPECT_EQ(runAi(), 0u);
        EXPECT_EQ(convoy->targetTown(), town(2)) << "no market lacks anything: the largest surplus";
        if (wayBack) {
            EXPECT_TRUE(moving());
            EXPECT_EQ(m_trek->recordX(), town(1));
            EXPECT_EQ(convoy->mode(), 5u) << "the convoy waits on";
            // Still in mode 5 while the trek travels, the convoy changes only when the trek
            // arrives.
            m_world.run([&](Server::ServerData& server, Database::World&) {
                Server::DbAccess::arriveTrek(*m_trek, server.seaMap());
            });
            ASSERT_TRUE(m_world.clientAgrees());
        }
        EXPECT_EQ(convoy->mode(), 4u) << "the convoy is released";
        EXPECT_EQ(m_trek->owner(), nullptr) << "the trek is gone";
        convoy.reset();
    }
}

} // namespace
