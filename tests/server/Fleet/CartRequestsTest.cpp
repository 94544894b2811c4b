// The player's carts and cart trains as the server reads his requests: ordering a cart and what
// cancelling it pays back, taking carts apart, forming a train of a waiting cart, its carts and
// guards, sending it over the land routes and naming it, and that a sender reaches only his own
// trader's carts and trains. The client ends with the server's world.
#include "database/Fleet/Trek.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "server/Fleet/CartRequests.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Towns/TownRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Map/LandRouteGraph.h"
#include "shared/Request/CartRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Database::Trek;
using TestSupport::RuleWorld;

constexpr std::uint64_t kPeerGuid = 0xB0B0;
constexpr std::uint8_t kCartDepot = 33;
// The data set's cart: the workers' price P and the build days D (from its capacity of 100).
constexpr std::int32_t kWorkersPrice = 5000;
constexpr std::uint8_t kBuildDays = 12;
// The player's offices stand in towns 0 and 1; town 2 has none.
constexpr std::size_t kDepotTown = 0;
constexpr std::size_t kNoOfficeTown = 2;

// A count of 1 (the terminator alone) is followed by nothing.
TestSupport::Bytes wideText(TestSupport::Bytes bytes, const std::u16string& text)
{
    bytes.u8(0).u32(static_cast<std::uint32_t>(text.size() + 1));
    if (text.empty()) {
        return bytes;
    }
    for (const char16_t unit : text) {
        bytes.u16(unit);
    }
    return bytes.u16(0);
}

class CartRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    CartRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              // A second player, the peer's.
              plan.trader({.home = 0, .player = true, .money = 5000});
              plan.building({.town = kDepotTown, .type = kCartDepot});
              // Three names of the player's; his convoys hold slots 0 and 2.
              for (std::uint16_t slot = 0; slot < 3; ++slot) {
                  plan.traderAt(3).playerData->setCustomName(slot, u"alt");
              }
              plan.convoyAt(0).setNameValue(0);
              plan.convoyAt(1).setNameValue(2);
          })
    {
        seatHost();
        seatPeer(kPeerGuid, lastTrader);
        run([](Server::ServerData& server, Database::World& w) {
            // Every countryway open; town 0 lies on an open highway.
            Database::TownSiteSet ways;
            for (std::size_t k = 0; k < server.rules().landRoutes.countryways.size(); ++k) {
                ways.set(static_cast<std::uint32_t>(k));
            }
            server.seaMap().landRoutes().attach(&w);
            server.seaMap().landRoutes().rebuild(ways);
            Database::Town& depot = RuleWorld::town(w, kDepotTown);
            depot.setStickyFlags(depot.stickyFlags() | Server::ServerActionCl2SvTrekChangeCarts::kOnOpenHighway);
        });
        runPasses(1);
    }
    ~CartRequestsTest() override { m_train.reset(); }

    // The cart depot's request of the number for the player's carts in the town.
    template <class Request>
    static auto depot(std::size_t town)
    {
        return [town](Database::World& w) { return Request{{.trader = player(w), .town = &RuleWorld::town(w, town)}}; };
    }

    std::int32_t money()
    {
        return look([](Server::ServerData&, Database::World& w) { return player(w)->money(); });
    }
    std::uint16_t waiting(std::size_t town)
    {
        return look([town](Server::ServerData&, Database::World& w) {
            return player(w)->playerData->getCartCount(RuleWorld::town(w, town).index);
        });
    }
    void setWaiting(std::size_t town, std::uint16_t carts)
    {
        run([&](Server::ServerData&, Database::World& w) {
            player(w)->playerData->setCartCount(carts, RuleWorld::town(w, town).index);
        });
    }

    // A cart train of the player's (or the peer's) in the town, with carts and guards; its id,
    // which it has once the new train went out.
    std::uint32_t makeTrain(std::size_t town, std::uint16_t carts, std::uint16_t guards = 0, bool players = true)
    {
        run([&](Server::ServerData& server, Database::World& w) {
            Database::Trader& owner = players ? *player(w) : *lastTrader(w);
            auto* create = new Server::ServerActionSv2ClTrekCreate(server, &RuleWorld::town(w, town), &owner, carts);
            m_train = create->trek();
            Server::queueAction(server, create);
            m_train->setCounts(m_train->cartCount(), guards, m_train->battleCount());
        });
        runPasses(1);
        return id([this](Database::World&) { return m_train.get(); });
    }
    std::uint32_t capacity() { return m_train->cargo()->capacity(); }

    // The town's sailors for hire and the sailors hired there lately.
    struct Sailors {
        std::uint32_t free = 0;
        std::uint16_t lately = 0;
        bool operator==(const Sailors&) const = default;
    };
    void setSailors(std::size_t town, Sailors sailors, float standing = 1.0f)
    {
        run([&](Server::ServerData&, Database::World& w) {
            Database::Town& t = RuleWorld::town(w, town);
            t.market()->setSailors(sailors.free);
            t.setStateValue(sailors.lately);
            player(w)->setReputationFactor(&t, standing);
            player(w)->markChanged(Database::Trader::kReputationsChanged);
        });
    }
    Sailors sailors(std::size_t town)
    {
        return look([town](Server::ServerData&, Database::World& w) {
            const Database::Town& t = RuleWorld::town(w, town);
            return Sailors{t.market()->sailors(), t.stateValue()};
        });
    }

    // The cart order of the depot town: count, days to go of the current cart, and its price now.
    void setOrder(std::uint16_t carts, std::uint8_t daysLeft)
    {
        run([&](Server::ServerData& server, Database::World& w) {
            Database::Town& town = RuleWorld::town(w, kDepotTown);
            if (carts == 0) {
                town.setCartOrder(0, {});
            } else {
                Server::DbAccess::prepareNextCart(server.rules(), town);
            }
            town.setCarts(carts);
            town.setCartCountdown(daysLeft);
        });
    }
    Database::CartOrders order()
    {
        return look([](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, kDepotTown).cartOrders; });
    }
    std::int32_t fullPrice(std::size_t town)
    {
        return look([town](Server::ServerData& server, Database::World& w) {
            return Shared::DbAccess::cartBuildCost(server.rules(), RuleWorld::town(w, town));
        });
    }

    Core::RefPtr<Trek> m_train;
};

// The data set's cart, which the refunds below are figured with.
TEST_F(CartRequestsTest, TheDataSetsCartCostsItsWorkersAndTakesTwelveDays)
{
    EXPECT_EQ(world().rules().tradeSystem.cart.constructionCostsWorker, static_cast<std::uint32_t>(kWorkersPrice));
    EXPECT_EQ(Shared::DbAccess::cartBuildDuration(world().rules()), kBuildDays);
    EXPECT_GT(fullPrice(kDepotTown), kWorkersPrice) << "the materials cost something at the market";
}

// Each request as the classes write it, against the bytes a client sends; both cancel numbers
// are one class.
TEST_F(CartRequestsTest, TheRequestsWriteTheirFieldsInWireOrder)
{
    const std::uint32_t train = makeTrain(kDepotTown, 2);
    std::vector<std::uint8_t> written;
    run([&](Server::ServerData& server, Database::World& w) {
        Database::Trader* trader = player(w);
        Database::Town* town = &RuleWorld::town(w, 1);
        Shared::Cl2SvActionQueue queue;
        queue.append(new Server::ServerActionPlayerBuildCart({{.trader = trader, .town = town}}));
        queue.append(new Server::ServerActionPlayerCancelCurrentCart({{.trader = trader, .town = town}}));
        queue.append(new Server::ServerActionPlayerCancelQueuedCart({{.trader = trader, .town = town}}));
        queue.append(
            new Server::ServerActionPlayerDisassembleCart({{.trader = trader, .town = town, .train = m_train.get()}}));
        queue.append(
            new Server::ServerActionCl2SvTrekCreate({.trader = trader, .town = town, .name = Core::WideString(u"Ox")}));
        queue.append(
            new Server::ServerActionCl2SvTrekChangeCarts({.trader = trader, .train = m_train.get(), .change = -3}));
        queue.append(
            new Server::ServerActionCl2SvTrekChangeGuards({.trader = trader, .train = m_train.get(), .change = 7}));
        queue.append(new Server::ServerActionCl2SvTrekSend({.train = m_train.get(), .trader = trader, .town = town}));
        queue.append(
            new Server::ServerActionCl2SvTrekRename({.train = m_train.get(), .name = Core::WideString(u"Ox")}));
        queue.serialize(server.translation(), written);
        queue.clear();
    });
    const std::uint32_t trader = id(player);
    const std::uint32_t town = id([](Database::World& w) { return &RuleWorld::town(w, 1); });
    TestSupport::Bytes bytes;
    bytes.u8(54).u32(trader).u32(town).u32(0);
    bytes.u8(55).u32(trader).u32(town).u32(0);
    bytes.u8(56).u32(trader).u32(town).u32(0);
    bytes.u8(57).u32(trader).u32(town).u32(train);
    bytes = wideText(bytes.u8(61).u32(trader).u32(town), u"Ox");
    bytes.u8(62).u32(trader).u32(train).u32(static_cast<std::uint32_t>(-3));
    bytes.u8(63).u32(trader).u32(train).u32(7);
    bytes.u8(64).u32(train).u32(trader).u32(town);
    bytes = wideText(bytes.u8(65).u32(train), u"Ox");
    EXPECT_EQ(written, bytes.get());
}

// A cart is ordered only at a cart depot and only by a trader who can pay its full price, which
// is what the market asked before the order took the materials off it.
TEST_F(CartRequestsTest, OrderingACartPaysItsFullPriceAtADepot)
{
    const std::int32_t before = money();
    const std::int32_t price = fullPrice(kDepotTown);
    fromHost(depot<Shared::PlayerBuildCartRequest>(kDepotTown));
    EXPECT_EQ(order().carts, 1);
    EXPECT_EQ(order().countdown, kBuildDays);
    EXPECT_EQ(money(), before - price);

    fromHost(depot<Shared::PlayerBuildCartRequest>(1));
    EXPECT_EQ(money(), before - price) << "no cart depot in town 1";

    run([&](Server::ServerData&, Database::World& w) { player(w)->addMoney(price - 1 - player(w)->money(), 0); });
    fromHost(depot<Shared::PlayerBuildCartRequest>(kDepotTown));
    EXPECT_EQ(order().carts, 1) << "too little money";
    EXPECT_EQ(money(), price - 1);
    EXPECT_TRUE(clientAgrees());
}

// The cart being built is refunded for the days it still had to go; a waiting one at its full
// price at today's market. The last cart leaves no cart under construction.
TEST_F(CartRequestsTest, CancellingACartRefundsByWhatItHadStillToGo)
{
    struct Case {
        const char* what;
        bool current; // the number of the cart being built (else of a waiting one)
        std::uint16_t ordered;
        std::uint8_t daysLeft;
        bool fullRefund;
        std::int32_t refund; // when not the full price
        std::uint8_t countdownAfter;
    };
    const Case cases[] = {
        {"the only cart, under either number", false, 1, 3, false, kWorkersPrice * 3 / kBuildDays, 0},
        {"the only cart, just started", true, 1, kBuildDays, false, kWorkersPrice, 0},
        {"the current of three", true, 3, 5, false, kWorkersPrice * 5 / kBuildDays, kBuildDays},
        {"a waiting one of three", false, 3, 5, true, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setOrder(c.ordered, c.daysLeft);
        const std::int32_t before = money();
        const std::int32_t expected = c.fullRefund ? fullPrice(kDepotTown) : c.refund;
        if (c.current) {
            fromHost(depot<Shared::PlayerCancelCurrentCartRequest>(kDepotTown));
        } else {
            fromHost(depot<Shared::PlayerCancelQueuedCartRequest>(kDepotTown));
        }
        const Database::CartOrders after = order();
        EXPECT_EQ(after.carts, c.ordered - 1);
        EXPECT_EQ(after.countdown, c.countdownAfter);
        if (after.carts == 0) {
            EXPECT_EQ(after.usedSlots, 0) << "no materials outstanding";
        }
        EXPECT_EQ(money(), before + expected);
        EXPECT_TRUE(clientAgrees());
    }

    setOrder(0, 0);
    const std::int32_t before = money();
    fromHost(depot<Shared::PlayerCancelCurrentCartRequest>(kDepotTown));
    EXPECT_EQ(money(), before) << "nothing ordered, nothing refunded";
}

// A waiting cart or a cart of the trader's own train is taken apart where he has an office, for
// the workers' price whatever the cart cost; a train's last cart ends it.
TEST_F(CartRequestsTest, TakingACartApartPaysTheWorkersPrice)
{
    setWaiting(kDepotTown, 2);
    setWaiting(kNoOfficeTown, 2);
    std::int32_t before = money();
    fromHost(depot<Shared::PlayerDisassembleCartRequest>(kDepotTown));
    EXPECT_EQ(waiting(kDepotTown), 1);
    EXPECT_EQ(money(), before + kWorkersPrice);

    before = money();
    fromHost(depot<Shared::PlayerDisassembleCartRequest>(kNoOfficeTown));
    EXPECT_EQ(waiting(kNoOfficeTown), 2) << "no office there";
    EXPECT_EQ(money(), before);

    makeTrain(kDepotTown, 3);
    before = money();
    // The train's town counts, not the town named.
    fromHost([this](Database::World& w) {
        return Shared::PlayerDisassembleCartRequest{
            {.trader = player(w), .town = &RuleWorld::town(w, kNoOfficeTown), .train = m_train}};
    });
    EXPECT_EQ(m_train->cartCount(), 2);
    EXPECT_EQ(capacity(), 2u * world().rules().tradeSystem.cart.capacity);
    EXPECT_EQ(waiting(kDepotTown), 1) << "the waiting carts stay";
    EXPECT_EQ(money(), before + kWorkersPrice);
    EXPECT_TRUE(clientAgrees());

    makeTrain(kDepotTown, 1);
    before = money();
    fromHost([this](Database::World& w) {
        return Shared::PlayerDisassembleCartRequest{{.trader = player(w), .train = m_train}};
    });
    runPasses(1);
    EXPECT_EQ(m_train->owner(), nullptr) << "the train ended";
    EXPECT_EQ(money(), before + kWorkersPrice);
    EXPECT_TRUE(clientAgrees());
}

// A train that is not the trader's is not taken apart, nor does the request fall back on his
// waiting carts.
TEST_F(CartRequestsTest, AnotherTradersTrainIsNotTakenApart)
{
    setWaiting(kDepotTown, 2);
    makeTrain(kDepotTown, 3, 0, false);
    const std::int32_t before = money();
    fromHost([this](Database::World& w) {
        return Shared::PlayerDisassembleCartRequest{
            {.trader = player(w), .town = &RuleWorld::town(w, kDepotTown), .train = m_train}};
    });
    EXPECT_EQ(m_train->cartCount(), 3);
    EXPECT_EQ(waiting(kDepotTown), 2);
    EXPECT_EQ(money(), before);
}

// A waiting cart becomes a train of one cart in its town; a name goes into the lowest free slot.
TEST_F(CartRequestsTest, AWaitingCartBecomesATrain)
{
    const auto create = [this](const std::u16string& name) {
        fromHost([&](Database::World& w) {
            return Shared::TrekCreateRequest{
                .trader = player(w), .town = &RuleWorld::town(w, kDepotTown), .name = Core::WideString(name)};
        });
    };
    setWaiting(kDepotTown, 2);
    create(u"Ochsen");
    create(u"");
    EXPECT_EQ(waiting(kDepotTown), 0);
    const auto trains = look([](Server::ServerData&, Database::World& w) {
        std::vector<std::pair<std::uint16_t, std::int16_t>> found;
        for (const auto& trek : player(w)->treks) {
            EXPECT_EQ(trek->location(), &RuleWorld::town(w, kDepotTown));
            found.emplace_back(trek->cartCount(), trek->nameValue());
        }
        return found;
    });
    const std::vector<std::pair<std::uint16_t, std::int16_t>> expected = {{1, 1}, {1, Trek::kNoName}};
    EXPECT_EQ(trains, expected);
    EXPECT_TRUE(clientAgrees());

    create(u"Mehr");
    EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return player(w)->treks.size(); }), 2u)
        << "no cart waits there";
}

// Carts join from the waiting carts (a train never passes 65535) and go back to them; removing
// as many as the train has ends it and returns only its own carts. Guards beyond what the carts
// left may hold go back to the town.
TEST_F(CartRequestsTest, ChangingCartsMovesThemBetweenTrainAndTown)
{
    struct Case {
        const char* what;
        std::uint16_t carts;
        std::uint16_t guards;
        std::uint16_t waiting;
        std::int32_t change;
        std::uint16_t cartsAfter; // 0: the train ended
        std::uint16_t waitingAfter;
        std::uint16_t guardsAfter;
    };
    const Case cases[] = {
        {"more than wait", 2, 0, 3, 5, 5, 0, 0},
        {"up to the most a train holds", 65530, 0, 9, 9, 65535, 4, 0},
        {"two of five, guards over the limit", 5, 25, 1, -2, 3, 3, 15},
        {"two of five, guards within it", 5, 12, 1, -2, 3, 3, 12},
        {"more than the train has", 5, 7, 1, -10, 0, 6, 0},
        {"back to a town full of carts", 5, 0, 65533, -5, 0, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setWaiting(kDepotTown, c.waiting);
        setSailors(kDepotTown, {100, 30});
        makeTrain(kDepotTown, c.carts, c.guards);
        fromHost([&](Database::World& w) {
            return Shared::TrekChangeCartsRequest{.trader = player(w), .train = m_train, .change = c.change};
        });
        runPasses(1);
        EXPECT_EQ(waiting(kDepotTown), c.waitingAfter);
        if (c.cartsAfter == 0) {
            EXPECT_EQ(m_train->owner(), nullptr) << "the train ended";
            EXPECT_EQ(sailors(kDepotTown), (Sailors{100u + c.guards, static_cast<std::uint16_t>(30 - c.guards)}));
        } else {
            EXPECT_EQ(m_train->cartCount(), c.cartsAfter);
            EXPECT_EQ(capacity(), std::uint32_t{c.cartsAfter} * world().rules().tradeSystem.cart.capacity);
            EXPECT_EQ(m_train->guardCount(), c.guardsAfter);
            const std::uint16_t back = static_cast<std::uint16_t>(c.guards - c.guardsAfter);
            EXPECT_EQ(sailors(kDepotTown), (Sailors{100u + back, static_cast<std::uint16_t>(30 - back)}));
        }
        EXPECT_TRUE(clientAgrees());
    }
}

// Carts change only in a town on an open highway, and only on the player's own cart train.
TEST_F(CartRequestsTest, CartsChangeOnlyOnAnOpenHighway)
{
    setWaiting(1, 3);
    makeTrain(1, 2);
    for (const std::int32_t change : {3, -1}) {
        fromHost([&](Database::World& w) {
            return Shared::TrekChangeCartsRequest{.trader = player(w), .train = m_train, .change = change};
        });
    }
    EXPECT_EQ(m_train->cartCount(), 2);
    EXPECT_EQ(waiting(1), 3);
}

// Guards are hired as the town offers them, up to 5 a cart, and dismissed back to its sailors.
TEST_F(CartRequestsTest, GuardsComeFromAndGoBackToTheTownsSailors)
{
    struct Case {
        const char* what;
        std::uint16_t carts;
        std::uint16_t guards;
        float standing;
        std::int32_t change;
        std::uint16_t guardsAfter;
    };
    // The town: 40 sailors for hire, 10 hired lately; standing 0.5 offers trunc(0.5 x 50) - 10 = 15.
    const Case cases[] = {
        {"as many as the town offers", 10, 0, 0.5f, 40, 15},
        {"no more than 5 a cart", 2, 4, 1.0f, 20, 10},
        {"none beyond the limit", 2, 10, 1.0f, 5, 10},
        {"some dismissed", 4, 12, 1.0f, -5, 7},
        {"more dismissed than there are", 4, 12, 1.0f, -50, 0},
        {"the most negative change", 4, 12, 1.0f, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeTrain(kDepotTown, c.carts, c.guards);
        setSailors(kDepotTown, {40, 10}, c.standing);
        fromHost([&](Database::World& w) {
            return Shared::TrekChangeGuardsRequest{.trader = player(w), .train = m_train, .change = c.change};
        });
        EXPECT_EQ(m_train->guardCount(), c.guardsAfter);
        const std::int32_t hired = c.guardsAfter - c.guards;
        EXPECT_EQ(sailors(kDepotTown),
                  (Sailors{static_cast<std::uint32_t>(40 - hired), static_cast<std::uint16_t>(std::max(10 + hired, 0))}));
        EXPECT_TRUE(clientAgrees());
    }
}

// A resting train sets out for a linked town; not for its own town nor straight into a
// neighbour under siege. On the road it takes a new target linked to the town it heads for.
TEST_F(CartRequestsTest, ATrainIsSentOverTheLandRoutes)
{
    const bool linked = look([](Server::ServerData& server, Database::World&) {
        return server.seaMap().landRoutes().link(0, 1) >= 0 && server.seaMap().landRoutes().isDirect(0, 1);
    });
    ASSERT_TRUE(linked) << "towns 0 and 1 are neighbours over an open countryway";
    makeTrain(kDepotTown, 1);
    const auto sendTo = [this](std::size_t town) {
        fromHost([&](Database::World& w) {
            return Shared::TrekSendRequest{.train = m_train, .trader = player(w), .town = &RuleWorld::town(w, town)};
        });
    };

    sendTo(kDepotTown);
    run([](Server::ServerData&, Database::World& w) {
        RuleWorld::town(w, 1).status.flagWord |= Database::Town::kStatusBattle;
    });
    sendTo(1);
    runPasses(1);
    EXPECT_NE(m_train->location(), nullptr) << "still resting";

    run([](Server::ServerData&, Database::World& w) {
        RuleWorld::town(w, 1).status.flagWord &= ~Database::Town::kStatusBattle;
    });
    sendTo(1);
    runPasses(1);
    EXPECT_EQ(m_train->location(), nullptr) << "on the road";
    EXPECT_EQ(m_train->recordX(), look([](Server::ServerData&, Database::World& w) {
                  return static_cast<Database::Dataset*>(&RuleWorld::town(w, 1));
              }));
    EXPECT_TRUE(clientAgrees());

    // On the road: back to town 0, which the town it heads for is linked with.
    sendTo(kDepotTown);
    runPasses(1);
    EXPECT_EQ(m_train->recordX(), look([](Server::ServerData&, Database::World& w) {
                  return static_cast<Database::Dataset*>(&RuleWorld::town(w, kDepotTown));
              }));
    EXPECT_EQ(harness().client().fieldsOf(Shared::Sv2ClActionType::TrekTarget).size(), 1u);
    EXPECT_TRUE(clientAgrees());
}

// A rename takes the owner's lowest free name slot.
TEST_F(CartRequestsTest, ARenamedTrainTakesTheLowestFreeNameSlot)
{
    makeTrain(kDepotTown, 1);
    fromHost([this](Database::World&) {
        return Shared::TrekRenameRequest{.train = m_train, .name = Core::WideString(u"Wagen")};
    });
    runPasses(1);
    EXPECT_EQ(m_train->nameValue(), 1);
    EXPECT_TRUE(clientAgrees());
}

// A peer names the first player's trader, carts and train: nothing of the world changes. The
// same requests from the host, whose client plays that player, do change it.
TEST_F(CartRequestsTest, OnlyTheSendersOwnTraderAndTrainsTakeOrders)
{
    setWaiting(kDepotTown, 3);
    setOrder(2, 4);
    setSailors(kDepotTown, {40, 10});
    makeTrain(kDepotTown, 4, 5);
    const std::vector<Bytes> requests = {
        requestBytes(depot<Shared::PlayerBuildCartRequest>(kDepotTown)),
        requestBytes(depot<Shared::PlayerCancelCurrentCartRequest>(kDepotTown)),
        requestBytes(depot<Shared::PlayerDisassembleCartRequest>(kDepotTown)),
        // The peer's own trader with the player's train.
        requestBytes([this](Database::World& w) {
            return Shared::PlayerDisassembleCartRequest{
                {.trader = lastTrader(w), .town = &RuleWorld::town(w, kDepotTown), .train = m_train}};
        }),
        requestBytes([](Database::World& w) {
            return Shared::TrekCreateRequest{
                .trader = player(w), .town = &RuleWorld::town(w, kDepotTown), .name = Core::WideString(u"Fremd")};
        }),
        requestBytes([this](Database::World& w) {
            return Shared::TrekChangeCartsRequest{.trader = player(w), .train = m_train, .change = 1};
        }),
        requestBytes([this](Database::World& w) {
            return Shared::TrekChangeCartsRequest{.trader = lastTrader(w), .train = m_train, .change = 1};
        }),
        requestBytes([this](Database::World& w) {
            return Shared::TrekChangeGuardsRequest{.trader = player(w), .train = m_train, .change = -2};
        }),
        requestBytes([this](Database::World& w) {
            return Shared::TrekSendRequest{.train = m_train, .trader = player(w), .town = &RuleWorld::town(w, 1)};
        }),
        requestBytes([this](Database::World&) {
            return Shared::TrekRenameRequest{.train = m_train, .name = Core::WideString(u"Fremd")};
        }),
    };
    const Bytes before = figures().saveForm;
    for (const Bytes& request : requests) {
        sendRaw(kPeerGuid, request);
    }
    runPasses(1);
    EXPECT_EQ(figures().saveForm, before) << "a peer changed another player's carts";

    for (const Bytes& request : requests) {
        sendRaw(kFromHost, request);
    }
    runPasses(1);
    EXPECT_NE(figures().saveForm, before);
    EXPECT_TRUE(clientAgrees());
}

} // namespace
