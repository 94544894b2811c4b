// The player's automatic trade routes as the server reads them from a client's stream: their wire
// forms, routes made on demand with the player's next number, towns added (and refused), the
// fallback to the cart train where a town takes no such convoy, starting and stopping a convoy's
// and a cart train's route, copying a stop's orders, orders and modes, names, whole routes, and
// that a sender can touch only his own trader's routes.
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/RouteTownList.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/Simulation.h"
#include "server/Trade/AutoTradeRequests.h"
#include "server/World/AiEvents.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/Request/AutoTradeRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TestSupport::RuleWorld;
using Stop = Database::AutoTradeStop;

constexpr std::uint64_t kPeerGuid = 0xA0A0;

constexpr std::uint8_t kCreate = 84;
constexpr std::uint8_t kDelete = 85;
constexpr std::uint8_t kName = 86;
constexpr std::uint8_t kAddTown = 87;
constexpr std::uint8_t kChange = 88;
constexpr std::uint8_t kChangeOrder = 89;
constexpr std::uint8_t kSwitch = 90;
constexpr std::uint8_t kRoute = 91;
constexpr std::uint8_t kMode = 92;

constexpr std::uint8_t kStart = Shared::AutoTradeChangeRequest::kStart;
constexpr std::uint8_t kStop = Shared::AutoTradeChangeRequest::kStop;
constexpr std::uint8_t kCopy = Shared::AutoTradeChangeRequest::kCopyOrders;

// The player's cart train's flag bits.
constexpr std::uint8_t kTrekAi = Database::Trek::kFlagAiActive;
constexpr std::uint8_t kTrekSold = Database::Trek::kFlagSold;
constexpr std::uint8_t kTrekRuns = Database::Trek::kFlagRouteActive;

// The routes made so far by the player before the game starts.
constexpr std::uint32_t kRoutesMade = 6;

Database::Trader& thePlayer(Database::World& w) { return RuleWorld::trader(w, RuleWorld::Role::Player); }
Database::Convoy* inPort(Database::World& w) { return thePlayer(w).convoys.at(0).get(); }
Database::Convoy* atSea(Database::World& w) { return thePlayer(w).convoys.at(1).get(); }
Database::Trek* trek(Database::World& w) { return thePlayer(w).treks.at(0).get(); }
Database::AutoTradeLogic* routeOf(Database::World& w) { return inPort(w)->autoTradeLogic(); }

// The player's carriers a request about a whole route names.
enum class Carriers { InPort, AtSea, Trek, InPortAndTrek };

// The request naming the carriers, filled in on the server thread.
template <class Request>
auto naming(Carriers carriers, Request request)
{
    return [carriers, request](Database::World& w) {
        Request named = request;
        if (carriers == Carriers::InPort || carriers == Carriers::InPortAndTrek) {
            named.convoy = inPort(w);
        }
        if (carriers == Carriers::AtSea) {
            named.convoy = atSea(w);
        }
        if (carriers == Carriers::Trek || carriers == Carriers::InPortAndTrek) {
            named.trek = trek(w);
        }
        return named;
    };
}

// The town (by index) joins the route of the carriers.
auto addTown(Carriers carriers, std::size_t town)
{
    return [named = naming(carriers, Shared::AutoTradeAddTownRequest{}), town](Database::World& w) {
        Shared::AutoTradeAddTownRequest request = named(w);
        request.town = &RuleWorld::town(w, town);
        return request;
    };
}

auto change(Carriers carriers, std::uint8_t command, std::uint32_t value = 0)
{
    return naming(carriers, Shared::AutoTradeChangeRequest{.value = value, .command = command});
}

auto newName(Carriers carriers, const std::u16string& units)
{
    return naming(carriers, Shared::AutoTradeNameRequest{.name = std::vector<char16_t>(units.begin(), units.end())});
}

// An order or mode of the in-port convoy's route, named with the trader picked (none: no trader).
template <class Request>
auto onRoute(Request request, const TestSupport::RequestFixture::TraderPick& trader = {})
{
    return [request, trader](Database::World& w) {
        Request named = request;
        named.route = routeOf(w);
        named.trader = trader ? trader(w) : nullptr;
        return named;
    };
}

// The rule world with a second player (slot 1, a peer) who has a convoy in town 0, and a cart
// train of the first player (the host's, slot 0) in town 0, running cart routes.
class AutoTradeRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    AutoTradeRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              plan.trader({.home = 0, .player = true, .money = 5000});
              plan.convoy({.owner = 4, .town = 0, .cargo = true, .ships = 1});
              plan.traderAt(3).playerData->setValueB(kRoutesMade);
              auto goods = Core::makeRef<Database::GoodsContainer>();
              goods->setCapacity(100);
              Core::makeRef<Database::Trek>()->initialize(&plan.traderAt(3), Server::ServerActionAutoTradeChange::kCartRoute,
                                                          &plan.townAt(0), goods.get(), 0);
          })
    {
        seatHost();
        seatPeer(kPeerGuid, lastTrader);
        runPasses(1);
    }

    // The towns of the stops of the in-port convoy's route (or, with trek, the cart train's); empty
    // without a route.
    std::vector<std::uint8_t> stopTowns(bool ofTrek = false)
    {
        return look([ofTrek](Server::ServerData&, Database::World& w) {
            const Database::AutoTradeLogic* route = ofTrek ? trek(w)->autoTradeLogic() : routeOf(w);
            std::vector<std::uint8_t> towns;
            for (std::size_t i = 0; route != nullptr && i < route->stopCount(); ++i) {
                towns.push_back(route->stop(i)->town()->index);
            }
            return towns;
        });
    }
    bool hasRoute(bool ofTrek = false)
    {
        return look([ofTrek](Server::ServerData&, Database::World& w) {
            return (ofTrek ? trek(w)->autoTradeLogic() : routeOf(w)) != nullptr;
        });
    }
    std::uint32_t routesMade()
    {
        return look([](Server::ServerData&, Database::World& w) { return thePlayer(w).playerData->valueB(); });
    }
    std::uint32_t step()
    {
        return look([](Server::ServerData& server, Database::World&) { return server.simulation().currentStep(); });
    }
    std::vector<std::uint32_t> eventsOf(std::uint32_t kind)
    {
        return look([kind](Server::ServerData& server, Database::World&) {
            std::vector<std::uint32_t> due;
            server.eventQueue().forEach([&](const Server::Event& event) {
                if (event.kind() == kind) {
                    due.push_back(event.dueStep());
                }
            });
            return due;
        });
    }
    Bytes saveForm() { return figures().saveForm; }

    // The in-port convoy's route through the towns, added by requests.
    void routeThrough(std::initializer_list<std::size_t> towns)
    {
        for (const std::size_t t : towns) {
            fromHost(addTown(Carriers::InPort, t));
        }
    }
};

// Each request as the classes write it, against the bytes a client sends.
TEST_F(AutoTradeRequestsTest, TheAutoTradeRequestsWriteTheirFieldsInWireOrder)
{
    routeThrough({1});
    const std::uint32_t route = id(routeOf);
    const std::uint32_t trader = id(player);
    const std::uint32_t convoy = id(inPort);
    const std::uint32_t cart = id(trek);
    const std::uint32_t town2 = id([](Database::World& w) { return &RuleWorld::town(w, 2); });
    std::vector<std::uint8_t> written;
    run([&](Server::ServerData& server, Database::World& w) {
        Database::AutoTradeLogic* logic = routeOf(w);
        Shared::Cl2SvActionQueue queue;
        queue.append(new Server::ServerActionAutoTradeCreate({{.convoy = inPort(w)}}));
        queue.append(new Server::ServerActionAutoTradeDelete({{.trek = trek(w)}}));
        queue.append(new Server::ServerActionAutoTradeName({.convoy = inPort(w), .trek = trek(w), .name = {u'H', u'a'}}));
        queue.append(
            new Server::ServerActionAutoTradeAddTown({.convoy = inPort(w), .trek = trek(w), .town = &RuleWorld::town(w, 2)}));
        queue.append(new Server::ServerActionAutoTradeChange({.convoy = inPort(w), .value = 0x0102, .command = 3}));
        queue.append(new Server::ServerActionAutoTradeChangeOrder(
            {.route = logic, .trader = player(w), .value = 1.0f, .secondValue = 40, .stop = 1, .kind = 0, .good = 7}));
        queue.append(new Server::ServerActionAutoTradeSwitch({.convoy = inPort(w), .trek = trek(w), .stop = 2, .side = 1}));
        queue.append(new Server::ServerActionAutoTradeRoute({.trek = trek(w), .body = {9, 8, 7}}));
        queue.append(new Server::ServerActionAutoTradeMode({.route = logic, .stop = 1, .mode = 2, .good = 5}));
        queue.serialize(server.translation(), written);
        queue.clear();
    });
    TestSupport::Bytes expected;
    expected.u8(kCreate).u32(convoy).u32(0);
    expected.u8(kDelete).u32(0).u32(cart);
    expected.u8(kName).u32(convoy).u32(cart).u32(2).u16(u'H').u16(u'a');
    expected.u8(kAddTown).u32(convoy).u32(cart).u32(town2);
    expected.u8(kChange).u32(convoy).u32(0).u32(0x0102).u8(3);
    expected.u8(kChangeOrder).u32(route).u32(trader).u32(0x3F800000).u32(40).u8(1).u8(0).u8(7);
    expected.u8(kSwitch).u32(convoy).u32(cart).u8(2).u8(1);
    expected.u8(kRoute).u32(0).u32(cart).u32(3).raw({9, 8, 7});
    expected.u8(kMode).u32(route).u32(0).u8(1).u8(2).u8(5);
    EXPECT_EQ(written, expected.get());
}

// A convoy without a route gets one numbered by the player's counter and its first stop in the
// same step; the last stop's town is not added again, an earlier one is; 18 stops take no more.
TEST_F(AutoTradeRequestsTest, AddingTownsMakesTheRouteAndStopsAtEighteenStops)
{
    ASSERT_FALSE(hasRoute());
    fromHost(addTown(Carriers::InPort, 1));
    EXPECT_EQ(stopTowns(), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(routesMade(), kRoutesMade + 1);

    routeThrough({1, 2, 1, 0});
    EXPECT_EQ(stopTowns(), (std::vector<std::uint8_t>{1, 2, 1, 0})) << "only the repeated last town is left out";

    for (std::size_t i = 0; stopTowns().size() < Shared::AutoTradeAddTownRequest::kMaxStops && i < 40; ++i) {
        routeThrough({i % 2 == 0 ? 1u : 2u});
    }
    ASSERT_EQ(stopTowns().size(), 18u);
    const std::uint8_t last = stopTowns().back();
    routeThrough({last == 1 ? 2u : 1u});
    EXPECT_EQ(stopTowns().size(), 18u) << "a route of 18 stops takes no 19th";
    EXPECT_EQ(routesMade(), kRoutesMade + 1) << "one route, one number";
    EXPECT_TRUE(clientAgrees());
}

// Where the town takes no such convoy the cart train named beside it gets the stop; without one
// nothing happens.
TEST_F(AutoTradeRequestsTest, ATownClosedToTheConvoyFallsBackToTheCartTrain)
{
    struct Case {
        const char* what;
        std::uint32_t townFlags;
        bool riverBarred;
        bool withTrek;
        bool convoyGetsStop;
        bool trekGetsStop;
    };
    const Case cases[] = {
        {"an open town", 0, true, true, true, false},
        {"no harbour", 0x10, false, true, false, true},
        {"a river town for a convoy barred from rivers", 0x1, true, true, false, true},
        {"a river town for a convoy that may sail rivers", 0x1, false, true, true, false},
        {"no harbour and no cart train", 0x10, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run([&c](Server::ServerData&, Database::World& w) {
            RuleWorld::town(w, 2).setStickyFlags(c.townFlags);
            inPort(w)->setFlags(Database::Convoy::kShipLacksFlagBit, c.riverBarred);
        });
        fromHost(addTown(c.withTrek ? Carriers::InPortAndTrek : Carriers::InPort, 2));
        EXPECT_EQ(stopTowns(false).size(), c.convoyGetsStop ? 1u : 0u);
        EXPECT_EQ(stopTowns(true).size(), c.trekGetsStop ? 1u : 0u);
        EXPECT_TRUE(clientAgrees());
        // Both routes go again.
        fromHost(naming(Carriers::InPort, Shared::AutoTradeDeleteRequest{}));
        fromHost(naming(Carriers::Trek, Shared::AutoTradeDeleteRequest{}));
        ASSERT_FALSE(hasRoute(false));
        ASSERT_FALSE(hasRoute(true));
    }
}

// Started in port while free, the convoy's trade AI looks at it two steps later; a running route
// is not started again; stopping frees an arrived convoy.
TEST_F(AutoTradeRequestsTest, StartingAConvoysRouteInPortSchedulesItsTradeAi)
{
    routeThrough({1, 2});
    const std::vector<std::uint32_t> before = eventsOf(Server::EventConvoyTradeAi::kKind);
    run([](Server::ServerData&, Database::World& w) { inPort(w)->setMode(3); });

    fromHost(change(Carriers::InPort, kStart));
    std::vector<std::uint32_t> after = eventsOf(Server::EventConvoyTradeAi::kKind);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), step() + Server::ServerActionAutoTradeChange::kAiDelay);
    const auto started = look([](Server::ServerData& server, Database::World& w) {
        const Database::Convoy& convoy = *inPort(w);
        const Database::AutoTradeLogic& route = *convoy.autoTradeLogic();
        return std::vector<std::int64_t>{convoy.state(), convoy.mode(), route.startTime(), route.roundStart(),
                                         route.lastRoundDuration(), server.simulation().currentStep()};
    });
    EXPECT_EQ(started[0], 3) << "the route's order";
    EXPECT_EQ(started[1], 0) << "arrived";
    EXPECT_EQ(started[2], started[5]) << "started now";
    EXPECT_EQ(started[3], started[5]);
    EXPECT_EQ(started[4], 0);
    EXPECT_TRUE(clientAgrees());

    fromHost(change(Carriers::InPort, kStart));
    EXPECT_EQ(eventsOf(Server::EventConvoyTradeAi::kKind).size(), after.size()) << "already running";

    fromHost(change(Carriers::InPort, kStop));
    const auto stopped = look([](Server::ServerData&, Database::World& w) {
        return std::pair<std::uint32_t, std::uint32_t>{inPort(w)->state(), inPort(w)->mode()};
    });
    EXPECT_EQ(stopped, (std::pair<std::uint32_t, std::uint32_t>{0, 3}));
    EXPECT_TRUE(clientAgrees());
}

// A busy convoy (activity above 8) and a convoy without a route are not started.
TEST_F(AutoTradeRequestsTest, ABusyConvoyOrOneWithoutRouteIsNotStarted)
{
    const std::size_t events = eventsOf(Server::EventConvoyTradeAi::kKind).size();
    fromHost(change(Carriers::InPort, kStart));
    EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return inPort(w)->state(); }), 0u);
    routeThrough({1});
    run([](Server::ServerData&, Database::World& w) { inPort(w)->setMode(10); });
    fromHost(change(Carriers::InPort, kStart));
    EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return inPort(w)->state(); }), 0u);
    EXPECT_EQ(eventsOf(Server::EventConvoyTradeAi::kKind).size(), events);
}

// A cart train in a town runs its route with the sold bit set and its AI two steps later; away
// from a town it only runs; stopping clears the run bit.
TEST_F(AutoTradeRequestsTest, StartingACartTrainsRouteSchedulesItsAi)
{
    fromHost(addTown(Carriers::Trek, 1));
    ASSERT_TRUE(hasRoute(true));
    const std::size_t events = eventsOf(Server::EventTrekAi::kKind).size();
    fromHost(change(Carriers::Trek, kStart));
    const std::vector<std::uint32_t> due = eventsOf(Server::EventTrekAi::kKind);
    ASSERT_EQ(due.size(), events + 1);
    EXPECT_EQ(due.back(), step() + Server::ServerActionAutoTradeChange::kAiDelay);
    auto flags = look([](Server::ServerData&, Database::World& w) { return trek(w)->flags(); });
    EXPECT_EQ(flags & (kTrekRuns | kTrekSold | kTrekAi), kTrekRuns | kTrekSold | kTrekAi);
    EXPECT_TRUE(clientAgrees());

    fromHost(change(Carriers::Trek, kStart));
    EXPECT_EQ(eventsOf(Server::EventTrekAi::kKind).size(), events + 1) << "already running";

    fromHost(change(Carriers::Trek, kStop));
    flags = look([](Server::ServerData&, Database::World& w) { return trek(w)->flags(); });
    EXPECT_EQ(flags & kTrekRuns, 0);
    EXPECT_TRUE(clientAgrees());
}

// Copying a stop's orders from the stop before it (the last for the first): the first flag only
// into a town with a shipyard, office orders (negative prices) only where the owner has an
// office, the traded goods in the source's order. One stop, or an index beyond the stops, copies
// nothing.
TEST_F(AutoTradeRequestsTest, CopyingOrdersFollowsTheTargetTownsShipyardAndOffice)
{
    // Stops: town 2 (neither), town 1 (the player's office), town 0 (office and shipyard).
    routeThrough({2});
    const Bytes single = saveForm();
    fromHost(change(Carriers::InPort, kCopy));
    EXPECT_EQ(saveForm(), single) << "a route of one stop";
    routeThrough({1, 0});
    // Every stop trades goods 9 and then 5; good 5 buys at the office (a negative price).
    for (std::uint8_t stop = 0; stop < 3; ++stop) {
        fromHost(onRoute(Shared::AutoTradeModeRequest{.stop = stop, .mode = 2, .good = 9}));
        fromHost(onRoute(Shared::AutoTradeModeRequest{.stop = stop, .mode = 2, .good = 5}));
        fromHost(onRoute(
            Shared::AutoTradeChangeOrderRequest{.value = -1.5f, .secondValue = 30, .stop = stop, .kind = 0, .good = 5}));
    }
    // Stop 1 trades good 5 first, so that a copy shows in the order.
    fromHost(onRoute(Shared::AutoTradeChangeOrderRequest{.stop = 1, .kind = 4, .good = 5}));
    const Bytes three = saveForm();
    fromHost(change(Carriers::InPort, kCopy, 3));
    EXPECT_EQ(saveForm(), three) << "an index beyond the stops";

    struct Copied {
        bool flagA;
        float price0;
        std::uint32_t first;
    };
    const auto copied = [this](std::uint8_t index) {
        fromHost(change(Carriers::InPort, kCopy, index));
        return look([index](Server::ServerData&, Database::World& w) {
            const Stop& stop = *routeOf(w)->stop(index);
            return Copied{stop.flagA(), stop.entry(5).price0, stop.activeGoodAt(0)};
        });
    };
    // Into town 0 from stop 1; then into town 2 from the last stop, which is now that copy.
    const Copied yard = copied(2);
    EXPECT_TRUE(yard.flagA) << "town 0 has a shipyard";
    EXPECT_EQ(yard.price0, -1.5f) << "the office order stays";
    EXPECT_EQ(yard.first, 5u) << "the source's order";
    const Copied market = copied(0);
    EXPECT_FALSE(market.flagA) << "no shipyard in town 2";
    EXPECT_EQ(market.price0, 1.5f) << "no office in town 2: a market order";
    EXPECT_EQ(market.first, 5u);
    EXPECT_TRUE(clientAgrees());
}

// Price-factor orders also become the player's defaults; office orders need the office; a stop
// index beyond the route or another trader drops the order.
TEST_F(AutoTradeRequestsTest, OrdersNeedTheirStopAndTheOfficeAndSetTheDefaults)
{
    routeThrough({2, 1});
    constexpr float kFactor = 1.25f;
    fromHost(onRoute(
        Shared::AutoTradeChangeOrderRequest{.value = kFactor, .secondValue = 12, .stop = 1, .kind = 1, .good = 3},
        player));
    const auto set = look([](Server::ServerData&, Database::World& w) {
        const Stop& stop = *routeOf(w)->stop(1);
        return std::tuple<float, float, std::int32_t>{thePlayer(w).playerData->priceFactor(1, 3), stop.entry(3).price1,
                                                      stop.entry(3).amount1};
    });
    EXPECT_EQ(set, (std::tuple<float, float, std::int32_t>{1.25f, 1.25f, 12}));

    struct Case {
        const char* what;
        Shared::AutoTradeChangeOrderRequest order; // of the in-port convoy's route
        TraderPick trader;
        bool changes;
    };
    const Case cases[] = {
        {"an office order where the player has none", {.secondValue = 5, .stop = 0, .kind = 2, .good = 4}, player,
         false},
        {"an office order at the player's office", {.secondValue = 5, .stop = 1, .kind = 2, .good = 4}, player, true},
        {"a stop beyond the route", {.value = kFactor, .secondValue = 5, .stop = 2, .kind = 0, .good = 4}, player,
         false},
        {"a price factor of no good", {.value = kFactor, .secondValue = 5, .stop = 0, .kind = 0, .good = 20}, player,
         false},
        {"another player's trader", {.value = kFactor, .secondValue = 5, .stop = 0, .kind = 0, .good = 4}, lastTrader,
         false},
        {"no trader: the order alone", {.value = kFactor, .secondValue = 5, .stop = 0, .kind = 0, .good = 4}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes before = saveForm();
        fromHost(onRoute(c.order, c.trader));
        EXPECT_EQ(saveForm() != before, c.changes);
    }
    EXPECT_TRUE(clientAgrees());
}

// A traded good takes the player's default factors as they stand (their magnitudes), or 0.9 and
// 1.1 without a trader; a good beyond the 20 changes nothing.
TEST_F(AutoTradeRequestsTest, AModeTakesThePlayersDefaultFactors)
{
    routeThrough({1});
    run([](Server::ServerData&, Database::World& w) {
        thePlayer(w).playerData->setPriceFactor(0, 6, -0.8f);
        thePlayer(w).playerData->setPriceFactor(1, 6, 1.3f);
    });
    fromHost(onRoute(Shared::AutoTradeModeRequest{.stop = 0, .mode = 2, .good = 6}, player));
    fromHost(onRoute(Shared::AutoTradeModeRequest{.stop = 0, .mode = 2, .good = 7}));
    const Bytes before = saveForm();
    fromHost(onRoute(Shared::AutoTradeModeRequest{.stop = 0, .mode = 2, .good = 20}));
    fromHost(onRoute(Shared::AutoTradeModeRequest{.stop = 1, .mode = 2, .good = 7}));
    EXPECT_EQ(saveForm(), before) << "no good 20, no stop 1";
    const auto prices = look([](Server::ServerData&, Database::World& w) {
        const Stop& stop = *routeOf(w)->stop(0);
        return std::vector<float>{stop.entry(6).price0, stop.entry(6).price1, stop.entry(7).price0,
                                  stop.entry(7).price1};
    });
    EXPECT_EQ(prices, (std::vector<float>{0.8f, 1.3f, 0.9f, 1.1f}));
    EXPECT_TRUE(clientAgrees());
}

// A name without its terminating 0 gets one; 1024 units fit a route, 1025 do not.
TEST_F(AutoTradeRequestsTest, ARouteNameIsTerminatedAndBounded)
{
    routeThrough({1});
    const auto name = [this] {
        return look([](Server::ServerData&, Database::World& w) { return std::u16string(routeOf(w)->name()); });
    };
    fromHost(newName(Carriers::InPort, u"Ostsee"));
    EXPECT_EQ(name(), u"Ostsee");
    fromHost(newName(Carriers::InPort, std::u16string(u"Kogge\0", 6)));
    EXPECT_EQ(name(), u"Kogge");
    fromHost(newName(Carriers::InPort, std::u16string(1025, u'x')));
    EXPECT_EQ(name(), u"Kogge") << "too long for a route";
    fromHost(newName(Carriers::InPort, std::u16string(1024, u'y')));
    EXPECT_EQ(name(), std::u16string(1024, u'y'));
    EXPECT_TRUE(clientAgrees());

    // A request read from a stream keeps the name as it came and adds the missing 0.
    Server::ServerActionAutoTradeName request({.name = {u'a', u'b'}});
    EXPECT_EQ(request.terminatedName(), (std::vector<char16_t>{u'a', u'b', u'\0'}));
    EXPECT_TRUE(Server::ServerActionAutoTradeName(Shared::AutoTradeNameRequest{}).terminatedName().empty());
}

// A whole route replaces the convoy's (made first when it has none); a switch needs an existing
// stop; other commands are the route's own stop changes.
TEST_F(AutoTradeRequestsTest, AWholeRouteSwitchesAndStopChangesArePassedOn)
{
    const std::vector<std::uint8_t> body = look([](Server::ServerData&, Database::World& w) {
        const auto content = Core::makeRef<Database::AutoTradeRoute>();
        content->addStop(&RuleWorld::town(w, 1));
        content->addStop(&RuleWorld::town(w, 2));
        content->addStop(&RuleWorld::town(w, 0));
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        content->writeFile(stream, Database::RouteTownList(w.towns(), thePlayer(w).offices));
        return bytes;
    });
    fromHost(naming(Carriers::InPort, Shared::AutoTradeRouteRequest{.body = body}));
    EXPECT_EQ(stopTowns(), (std::vector<std::uint8_t>{1, 2, 0}));
    EXPECT_EQ(routesMade(), kRoutesMade + 1);

    // Remove stop 1, then move stop 0 behind stop 1.
    fromHost(change(Carriers::InPort, 0, 1));
    fromHost(change(Carriers::InPort, 1, 0x0100));
    EXPECT_EQ(stopTowns(), (std::vector<std::uint8_t>{0, 1}));

    const auto amount = [this] {
        return look([](Server::ServerData&, Database::World& w) { return routeOf(w)->stop(1)->entry(0).amount1; });
    };
    fromHost(naming(Carriers::InPort, Shared::AutoTradeSwitchRequest{.stop = 2, .side = 0}));
    EXPECT_NE(amount(), Database::OrderEntry::kUnlimited) << "no stop 2";
    fromHost(naming(Carriers::InPort, Shared::AutoTradeSwitchRequest{.stop = 1, .side = 0}));
    EXPECT_EQ(amount(), Database::OrderEntry::kUnlimited);

    // A switch for the cart train without a route makes it one.
    fromHost(naming(Carriers::Trek, Shared::AutoTradeSwitchRequest{.stop = 0, .side = 0}));
    EXPECT_TRUE(hasRoute(true));
    EXPECT_EQ(routesMade(), kRoutesMade + 2);
    EXPECT_TRUE(clientAgrees());
}

// A peer names the first player's convoy, cart train, routes and trader: nothing changes, not
// even a deletion. The same requests from the host, whose client plays that player, do.
TEST_F(AutoTradeRequestsTest, OnlyTheSendersOwnAutoTradeRoutesChange)
{
    routeThrough({1, 2});
    fromHost(addTown(Carriers::Trek, 1));
    const Shared::AutoTradeChangeOrderRequest order{.value = 2.0f, .secondValue = 5, .stop = 0, .kind = 0, .good = 4};
    // Requests of several kinds, each as its bytes, sent by both senders.
    const std::vector<Bytes> requests = {
        requestBytes(naming(Carriers::AtSea, Shared::AutoTradeCreateRequest{})),
        requestBytes(newName(Carriers::InPortAndTrek, u"Fremd")),
        requestBytes(addTown(Carriers::InPortAndTrek, 0)),
        requestBytes(change(Carriers::InPortAndTrek, kStart)),
        requestBytes(change(Carriers::Trek, kStart)),
        requestBytes(onRoute(order)),
        // The peer's own trader with the other player's route.
        requestBytes(onRoute(order, lastTrader)),
        requestBytes(naming(Carriers::AtSea, Shared::AutoTradeSwitchRequest{.stop = 0, .side = 0})),
        requestBytes(onRoute(Shared::AutoTradeModeRequest{.stop = 0, .mode = 2, .good = 3})),
        requestBytes(naming(Carriers::InPortAndTrek, Shared::AutoTradeDeleteRequest{})),
    };
    const Bytes before = saveForm();
    for (const Bytes& request : requests) {
        sendRaw(kPeerGuid, request);
    }
    runPasses(1);
    EXPECT_EQ(saveForm(), before) << "a peer changed another player's routes";

    // The peer's own convoy does take a route.
    fromPeer(kPeerGuid, [](Database::World& w) {
        return Shared::AutoTradeCreateRequest{{.convoy = lastTrader(w)->convoys.at(0)}};
    });
    EXPECT_TRUE(look([](Server::ServerData&, Database::World& w) {
        return lastTrader(w)->convoys.at(0)->autoTradeLogic() != nullptr;
    }));

    for (const Bytes& request : requests) {
        sendRaw(kFromHost, request);
    }
    runPasses(1);
    EXPECT_FALSE(hasRoute(false)) << "the host deletes his own route";
    EXPECT_TRUE(clientAgrees());
}

} // namespace
