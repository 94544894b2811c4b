// The store-keeper requests as the server reads them from a client's stream: hiring a keeper who
// trades from the next day, dismissing him with his daily trade, putting a good's setting in and
// out of use, its amount and price, the priority order, the keep flags, a pasted copy of every
// setting, and what a sender may not change.
#include "database/Events/EventTownStoreKeeper.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/ClientList.h"
#include "server/DbEvent.h"
#include "server/EventQueue.h"
#include "server/ServerData.h"
#include "server/ServerMessages.h"
#include "server/StoreKeeperRequests.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Database::EventTownStoreKeeper;
using Database::Office;
using Database::OrderEntry;
using Database::StoreKeeper;
using Shared::Sv2ClActionType;
using TestSupport::Bytes;
using TestSupport::RuleWorld;

// Added first in the fixture, so it takes seat 0. The host's own requests go through sendFromHost
// without a guid, which leaves the registration as the one use of this value.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
// Negating this value does not fit in 32 bits, since 2147483648 is one more than kMost. The cases
// that start from it therefore expect kMost or -kMost.
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// Plain pointers into the world, owning nothing. onServer looks them up anew for each call, so a
// test should pass ids between calls rather than keep these.
struct Records {
    Database::World* world = nullptr;
    Database::Trader* player = nullptr; // the host's
    Database::Trader* rival = nullptr;  // the second player's
    Office* office0 = nullptr;          // the player's in town 0
    Office* office1 = nullptr;          // the player's in town 1
    Office* merchantOffice = nullptr;   // the computer merchant's in town 0
    Office* rivalOffice = nullptr;      // the rival's in town 1
};

Records recordsOf(Database::World& w)
{
    Records r;
    r.world = &w;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The rival is recognised by place alone: the fixture's plan adds him to the rule world and he
    // is taken to be the last trader. Adding another trader after him would make this pick the
    // wrong one.
    r.rival = w.traders().back().get();
    r.office0 = r.player->findOffice(&RuleWorld::town(w, 0));
    r.office1 = r.player->findOffice(&RuleWorld::town(w, 1));
    r.merchantOffice = RuleWorld::trader(w, RuleWorld::Role::Merchant).findOffice(&RuleWorld::town(w, 0));
    r.rivalOffice = r.rival->findOffice(&RuleWorld::town(w, 1));
    return r;
}

// The town's stored store-keeper events.
std::vector<EventTownStoreKeeper*> keeperEvents(Database::Town& town)
{
    // Collects the keeper events of every trader with an office in the town, not just the
    // player's, and in list order. The dynamic_cast passes over other kinds of event. The pointers
    // hold only while the events stay in the town's list.
    std::vector<EventTownStoreKeeper*> found;
    for (const auto& event : town.dataPart->events) {
        if (auto* keeper = dynamic_cast<EventTownStoreKeeper*>(event.get())) {
            found.push_back(keeper);
        }
    }
    return found;
}

// The due step of the scheduled event over the stored one; none when nothing schedules it.
std::optional<std::uint32_t> scheduledStep(Server::ServerData& server, const EventTownStoreKeeper* stored)
{
    // The queue is walked to its end, and a match is made by the identity of the stored event, not
    // by equal contents. Should two scheduled events wrap the same stored one, the later visited
    // gives the result.
    std::optional<std::uint32_t> due;
    server.eventQueue().forEach([&](const Server::Event& event) {
        using Scheduled = Server::DbEvent<Database::Town, EventTownStoreKeeper>;
        if (const auto* scheduled = dynamic_cast<const Scheduled*>(&event); scheduled && scheduled->stored() == stored) {
            due = scheduled->dueStep();
        }
    });
    return due;
}

// Request 66 hires and 67 dismisses. Both name the office, while the other requests here name the
// keeper by his own id.
Bytes officeBytes(std::uint8_t type, std::uint32_t office) { return Bytes().u8(type).u32(office); }
Bytes activateBytes(std::uint32_t keeper, std::uint8_t good, std::uint8_t side, std::uint8_t activate)
{
    return Bytes().u8(68).u32(keeper).u8(good).u8(side).u8(activate);
}
Bytes updateBytes(std::uint32_t keeper, std::uint8_t good, std::uint8_t side, std::int32_t amount, float price)
{
    // Amount and price travel as raw 32-bit patterns, so signs survive the unsigned writer: an
    // amount of -7 goes out as 0xFFFFFFF9, a price of 1.5 as 0x3FC00000. The amount comes before
    // the price here, the reverse of the pasted copy.
    return Bytes().u8(69).u32(keeper).u8(good).u8(side).u32(static_cast<std::uint32_t>(amount)).u32(
        std::bit_cast<std::uint32_t>(price));
}
Bytes priorityBytes(std::uint32_t keeper, std::uint8_t good, std::uint8_t position)
{
    return Bytes().u8(70).u32(keeper).u8(good).u8(position);
}
Bytes lockBytes(std::uint32_t keeper, std::uint8_t good, std::uint8_t first, std::uint8_t second)
{
    return Bytes().u8(71).u32(keeper).u8(good).u8(first).u8(second);
}
// Builds twenty records followed by two masks, with values that differ for each good so that a
// shifted read shows up. Good 19, for example, gets prices 19.5 and -20, and amounts 190 and -19.
Bytes pasteBytes(std::uint32_t keeper, const std::array<std::uint8_t, 20>& order, std::uint32_t mask1,
                 std::uint32_t mask0)
{
    Bytes bytes;
    bytes.u8(72).u32(keeper);
    for (std::uint32_t good = 0; good < 20; ++good) {
        // The first byte of a record does not concern that record's good: order[n] names the good
        // at place n, with 20 for an empty place. The four values after it do belong to good n.
        bytes.u8(order[good])
            .u32(std::bit_cast<std::uint32_t>(0.5f + static_cast<float>(good)))
            .u32(std::bit_cast<std::uint32_t>(-1.0f - static_cast<float>(good)))
            .u32(good * 10)
            .u32(static_cast<std::uint32_t>(-static_cast<std::int32_t>(good)));
    }
    // The mask for side 1 goes first. It ends up in keepMaskB, and the second one in keepMaskA.
    return bytes.u32(mask1).u32(mask0);
}

// The rule world with a second human player (seat 1) who has an office in town 1. The host's seat
// plays the player, whose remembered store-keeper prices are 1.25 (side 0) and 0.75 (side 1).
class StoreKeeperRequestsTest : public ::testing::Test {
protected:
    StoreKeeperRequestsTest()
    {
        // This second human is what gives the tests a sender who is a real player but does not own
        // the host's offices.
        m_world = std::make_unique<RuleWorld>([](TestSupport::TestWorld& plan) {
            plan.trader({.home = 1, .player = true, .money = 1000}).office(4, 1);
        });
        // The assertions sit in a lambda because a fatal gtest assertion returns from its
        // function, which a constructor does not allow. A failure here leaves the lambda only, and
        // the constructor still goes on to the pass below.
        m_world->run([](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            // The expected results are seat numbers. The order of the two calls matters, because
            // linkTrader below and the seat swap in the last test address seats 0 and 1 directly.
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(clients.add(clientInfo(kRivalGuid)), 1);
            const Records r = recordsOf(w);
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.office0, nullptr);
            ASSERT_NE(r.office1, nullptr);
            ASSERT_NE(r.merchantOffice, nullptr);
            ASSERT_NE(r.rivalOffice, nullptr);
            clients.linkTrader(0, r.player);
            clients.linkTrader(1, r.rival);
            // The two sides get different prices so that a mix-up between them is visible. They
            // must be set before anyone is hired, because a new keeper takes his starting prices
            // from here.
            for (std::uint32_t good = 0; good < Database::PlayerData::kGoodCount; ++good) {
                r.player->playerData->setPriceFactor(0, good, 1.25f);
                r.player->playerData->setPriceFactor(1, good, 0.75f);
            }
        });
        m_world->harness().runPasses(1);
    }

    TestSupport::ServerThreadHarness& harness() { return m_world->harness(); }

    template <class F>
    void onServer(F&& f)
    {
        // The callers read their captured locals straight after this returns, so the call has to
        // be finished by then. A fatal assertion inside f ends f alone, and the test body carries
        // on.
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // Turns the record chosen by pick into its network id. A null record gives 0, so 0 means "no
    // such record" and the callers test against it.
    template <class F>
    std::uint32_t id(F&& pick)
    {
        std::uint32_t found = 0;
        onServer([&](Server::ServerData& server, Records& r) {
            const Database::Data* record = pick(r);
            found = record != nullptr ? server.translation().idOf(*record) : 0;
        });
        return found;
    }

    // Without a peer the bytes come from the host. The pass that follows handles them, so a test
    // may look at the result as soon as this returns. One Bytes may hold several requests in a
    // row, which then arrive in a single stream.
    void send(std::optional<std::uint64_t> peer, const Bytes& bytes)
    {
        if (peer) {
            harness().sendFromPeer(*peer, bytes.get());
        } else {
            harness().sendFromHost(bytes.get());
        }
        harness().runPasses(1);
    }
    void fromHost(const Bytes& bytes) { send(std::nullopt, bytes); }

    // The player's office in town 0 with a store keeper; his network id.
    std::uint32_t hireInTown0()
    {
        fromHost(officeBytes(66, id([](Records& r) { return r.office0; })));
        // A refused hiring leaves the office's reference empty, which id reports as 0, and the
        // expectation below then fails.
        const std::uint32_t keeper = id([](Records& r) -> const Database::Data* { return r.office0->storeKeeper.get(); });
        EXPECT_NE(keeper, 0u);
        return keeper;
    }

    // Hands back a copy, so the values can be compared outside the server call. The office in town
    // 0 must already have a keeper, as he is dereferenced without a check.
    OrderEntry entry(std::uint8_t good)
    {
        OrderEntry found{};
        onServer([&](Server::ServerData&, Records& r) { found = r.office0->storeKeeper->order(good); });
        return found;
    }

    // Every store-keeper change the client has been sent so far.
    std::size_t changesSent()
    {
        // The count runs from the start of the test and is never reset. Tests take it before a
        // request and compare it afterwards; an equal count means the client was told of no
        // change.
        std::size_t count = 0;
        for (const auto type : {Sv2ClActionType::StoreKeeperCreate, Sv2ClActionType::StoreKeeperRemove,
                                Sv2ClActionType::StoreKeeperUpdate, Sv2ClActionType::StoreKeeperPriority,
                                Sv2ClActionType::StoreKeeperLock, Sv2ClActionType::StoreKeeperCopy}) {
            count += m_world->harness().client().fieldsOf(type).size();
        }
        return count;
    }

    std::unique_ptr<RuleWorld> m_world;
};

// ---- hiring and dismissing ----

TEST_F(StoreKeeperRequestsTest, AHiredKeeperTradesFromTheNextDayAndTheOfficeIsTold)
{
    struct Heard {
        std::vector<std::pair<Database::Data*, std::int32_t>> messages;
        void onMessage(const Core::Message& message)
        {
            // The cast is unchecked. It relies on the listener being connected to StoreKeeperHired
            // alone, whose messages carry a record and a value.
            const auto& about = static_cast<const Server::ObjectMessageBase&>(message);
            messages.emplace_back(about.recordData(), about.value());
        }
    } heard;
    // Declared after heard, so even when an assertion cuts the check below short, the connection
    // is destroyed before the listener it points to.
    Core::MessageQueue::ConnectionRef connection;
    std::uint32_t hiredAt = 0;
    onServer([&](Server::ServerData& server, Records& r) {
        // Read before the request goes out, as the base for the due time. A day is 256 steps:
        // hired at step 1000, the keeper would first trade at step 1256.
        hiredAt = r.world->worldTime();
        connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::StoreKeeperHired), &heard,
                                               &Heard::onMessage);
    });

    hireInTown0();
    onServer([&](Server::ServerData& server, Records& r) {
        StoreKeeper* keeper = r.office0->storeKeeper.get();
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(keeper->office(), r.office0);
        const auto events = keeperEvents(RuleWorld::town(*r.world, 0));
        ASSERT_EQ(events.size(), 1u);
        // The office and the daily event must refer to the same keeper object, not to two equal
        // ones.
        EXPECT_EQ(events[0]->storeKeeper.get(), keeper);
        EXPECT_EQ(events[0]->dueTime(), hiredAt + 256) << "a day after the hiring";
        EXPECT_EQ(scheduledStep(server, events[0]), hiredAt + 256);
        // His settings start out of use at the owner's remembered prices.
        EXPECT_EQ(keeper->order(3).price0, -1.25f);
        // A negative price marks a setting that is out of use, and its magnitude is still the
        // remembered one: 0.75 for side 1 becomes -0.75.
        EXPECT_EQ(keeper->order(3).price1, -0.75f);
        EXPECT_EQ(heard.messages, (std::vector<std::pair<Database::Data*, std::int32_t>>{{r.office0, 0}}));
        // Let go inside the server call and while heard still exists, so no later message can
        // reach a listener that is gone.
        connection = {};
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, AnOfficeWithAKeeperOrOneBeingHiredHiresNoSecond)
{
    // Compared by id further down, which shows that the second request did not put a new keeper in
    // the first one's place.
    const std::uint32_t first = hireInTown0();
    fromHost(officeBytes(66, id([](Records& r) { return r.office0; })));
    // Two hirings in one stream: the second sees the first's keeper before the office has him.
    const std::uint32_t office1 = id([](Records& r) { return r.office1; });
    fromHost(Bytes(officeBytes(66, office1)).u8(66).u32(office1));
    onServer([&](Server::ServerData& server, Records& r) {
        EXPECT_EQ(server.translation().idOf(*r.office0->storeKeeper), first);
        EXPECT_EQ(keeperEvents(RuleWorld::town(*r.world, 0)).size(), 1u);
        const auto events = keeperEvents(RuleWorld::town(*r.world, 1));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->storeKeeper, r.office1->storeKeeper);
    });
    // Four hiring requests were sent, two for each office, and just one for each office led to a
    // creation.
    EXPECT_EQ(harness().client().fieldsOf(Sv2ClActionType::StoreKeeperCreate).size(), 2u);
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, DismissingTakesTheKeeperAndHisDailyTradeAway)
{
    hireInTown0();
    // Another keeper's event of the town stays.
    onServer([](Server::ServerData&, Records& r) {
        // This event has no keeper at all, which tells it apart from the dismissed one's. The list
        // takes its own reference, so the event outlives the local one.
        auto other = Core::makeRef<EventTownStoreKeeper>();
        RuleWorld::town(*r.world, 0).dataPart->events.emplace_back(other.get());
    });
    fromHost(officeBytes(67, id([](Records& r) { return r.office0; })));
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_FALSE(r.office0->storeKeeper);
        const auto events = keeperEvents(RuleWorld::town(*r.world, 0));
        ASSERT_EQ(events.size(), 1u) << "only the dismissed keeper's event goes";
        EXPECT_FALSE(events[0]->storeKeeper);
        // Takes out the event that was placed by hand, so that the comparison with the client runs
        // on a world changed by requests alone.
        RuleWorld::town(*r.world, 0).dataPart->events.pop_back();
    });
    EXPECT_TRUE(m_world->clientAgrees());

    // Nobody left to dismiss.
    const std::size_t sent = changesSent();
    // The office is empty by now, so the same request finds no keeper and must send nothing to the
    // client.
    fromHost(officeBytes(67, id([](Records& r) { return r.office0; })));
    EXPECT_EQ(changesSent(), sent);
}

// ---- settings ----

TEST_F(StoreKeeperRequestsTest, ASettingGoesOutOfUseNegatedAndBackInAtTheRememberedPrice)
{
    const std::uint32_t keeper = hireInTown0();
    struct Case {
        const char* name;
        std::uint8_t side;
        std::int32_t amount; // set before, with the price
        float price;
        float remembered; // the owner's remembered price when the request comes
        std::uint8_t activate;
        std::int32_t wantAmount;
        float wantPrice;
    };
    // Out of use means minus the magnitude, not a flipped sign: 7 becomes -7 but -4 stays -4. A
    // price of 0 cannot carry a sign, so it becomes -1. Back in use, the amount is the magnitude,
    // and the price comes from the owner's memory: -7 at -1 with -1.5 remembered gives 7 at 1.5.
    const Case cases[] = {
        {"out of use: a price of 0 becomes -1", 0, 5, 0.0f, 2.0f, 0, -5, -1.0f},
        {"out of use: a positive price is negated", 1, 7, 2.5f, 2.0f, 0, -7, -2.5f},
        {"out of use: negative values stay", 0, -4, -3.0f, 2.0f, 0, -4, -3.0f},
        {"in use: the remembered price's magnitude", 0, -7, -1.0f, -1.5f, 1, 7, 1.5f},
        {"in use on side 1, any flag byte but 0", 1, 3, -2.0f, 0.8f, 9, 3, 0.8f},
        {"in use: the least amount stands for the most", 1, kLeast, -1.0f, 1.0f, 1, kMost, 1.0f},
        {"out of use: the least amount stands for the most", 0, kLeast, 1.0f, 1.0f, 0, -kMost, -1.0f},
    };
    // One good serves for all cases, since each case first overwrites the amount and price of the
    // side it looks at.
    constexpr std::uint8_t kGood = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromHost(updateBytes(keeper, kGood, c.side, c.amount, c.price));
        // This has to come after the update, because an update makes the owner remember its own
        // price and would overwrite the value set here.
        onServer([&](Server::ServerData&, Records& r) { r.player->playerData->setPriceFactor(c.side, kGood, c.remembered); });
        fromHost(activateBytes(keeper, kGood, c.side, c.activate));
        const OrderEntry now = entry(kGood);
        EXPECT_EQ(c.side != 0 ? now.amount1 : now.amount0, c.wantAmount);
        EXPECT_EQ(c.side != 0 ? now.price1 : now.price0, c.wantPrice);
    }
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, AnUpdateSetsTheSettingAndTheOwnerRemembersItsPriceEvenNegative)
{
    const std::uint32_t keeper = hireInTown0();
    fromHost(updateBytes(keeper, 4, 0, 40, 1.5f));
    // The negative price is kept as it is, both in the setting and in the owner's memory. That is
    // why putting a setting in use has to take the magnitude.
    fromHost(updateBytes(keeper, 9, 1, 12, -2.25f));
    const OrderEntry four = entry(4);
    const OrderEntry nine = entry(9);
    EXPECT_EQ(four.amount0, 40);
    EXPECT_EQ(four.price0, 1.5f);
    EXPECT_EQ(nine.amount1, 12);
    EXPECT_EQ(nine.price1, -2.25f);
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->playerData->priceFactor(0, 4), 1.5f);
        EXPECT_EQ(r.player->playerData->priceFactor(1, 9), -2.25f);
        EXPECT_EQ(r.office0->storeKeeper->priority()[0], 4u) << "a good bought is in the order";
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, TheOrderTheKeepFlagsAndAPastedCopyReachTheKeeper)
{
    const std::uint32_t keeper = hireInTown0();
    // Each update puts its good into the priority order behind the earlier ones, giving 4, 7, 11
    // before the move.
    for (const std::uint8_t good : {4, 7, 11}) {
        fromHost(updateBytes(keeper, good, 0, 10, 1.0f));
    }
    // Moving good 11 to place 0 pushes the others back by one, so 4, 7, 11 becomes 11, 4, 7.
    fromHost(priorityBytes(keeper, 11, 0));
    // The first flag picks the side and the second sets or clears the good's bit. Side 1 is
    // keepMaskB, so good 7 sets bit 7 there; good 2 on side 0 sets bit 2 of keepMaskA.
    fromHost(lockBytes(keeper, 7, 1, 1));
    fromHost(lockBytes(keeper, 2, 0, 1));
    fromHost(lockBytes(keeper, 2, 2, 1)); // a first flag of 2 is not 1: side 0 again
    onServer([](Server::ServerData&, Records& r) {
        const StoreKeeper& k = *r.office0->storeKeeper;
        EXPECT_EQ(k.priority()[0], 11u);
        EXPECT_EQ(k.priority()[1], 4u);
        EXPECT_EQ(k.priority()[2], 7u);
        // Exactly bit 7, or 128. Had the first flag of 2 counted as side 1, bit 2 would be set
        // here as well and the mask would be 132.
        EXPECT_EQ(k.keepMaskB(), 1u << 7);
        EXPECT_EQ(k.keepMaskA(), 1u << 2);
    });
    fromHost(lockBytes(keeper, 2, 0, 0));
    onServer([](Server::ServerData&, Records& r) { EXPECT_EQ(r.office0->storeKeeper->keepMaskA(), 0u); });
    EXPECT_TRUE(m_world->clientAgrees());

    std::array<std::uint8_t, 20> order{};
    // 20 is one past the last good and stands for an empty place, so this order holds two goods
    // and eighteen empty places.
    order.fill(20);
    order[0] = 5;
    order[1] = 19;
    // Both masks differ from what the lock requests left, so the checks show that a paste replaces
    // the flags instead of adding to them. 0x80000 is bit 19, the last good.
    fromHost(pasteBytes(keeper, order, 0x3, 0x80000));
    onServer([](Server::ServerData&, Records& r) {
        const StoreKeeper& k = *r.office0->storeKeeper;
        EXPECT_EQ(k.priority()[0], 5u);
        EXPECT_EQ(k.priority()[1], 19u);
        // Good 19 is the last record in the stream, so its values come out right only if all the
        // records before it were read at their proper length.
        EXPECT_EQ(k.order(19).price0, 19.5f);
        EXPECT_EQ(k.order(19).price1, -20.0f);
        EXPECT_EQ(k.order(19).amount0, 190);
        EXPECT_EQ(k.order(19).amount1, -19);
        EXPECT_EQ(k.keepMaskB(), 0x3u);
        EXPECT_EQ(k.keepMaskA(), 0x80000u);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- what a sender may not change ----

TEST_F(StoreKeeperRequestsTest, RequestsForAnotherTradersOfficeOrBeyondTheGoodsChangeNothing)
{
    const std::uint32_t keeper = hireInTown0();
    // The rival's own keeper, hired from his seat.
    send(kRivalGuid, officeBytes(66, id([](Records& r) { return r.rivalOffice; })));
    const std::uint32_t rivalKeeper =
        id([](Records& r) -> const Database::Data* { return r.rivalOffice->storeKeeper.get(); });
    // The table needs a real id here. With 0, the case of the host updating the rival's setting
    // would merely repeat the one without a keeper.
    ASSERT_NE(rivalKeeper, 0u);
    const std::uint32_t office1 = id([](Records& r) { return r.office1; });
    const std::uint32_t merchantOffice = id([](Records& r) { return r.merchantOffice; });
    std::array<std::uint8_t, 20> goodOrder{};
    goodOrder.fill(20);
    // An order of nothing but empty places is valid, so the peer's paste can fail only because of
    // who sent it. The bad order goes wrong in one place, where 21 is neither a good nor the empty
    // mark.
    std::array<std::uint8_t, 20> badOrder = goodOrder;
    badOrder[3] = 21;

    struct Case {
        const char* name;
        std::optional<std::uint64_t> peer;
        Bytes bytes;
    };
    // Each request is wrong in one respect. Those from the wrong seat name goods and places that
    // exist, and those with a good or place out of range come from the keeper's owner.
    const Case cases[] = {
        {"a peer hiring for the player", kRivalGuid, officeBytes(66, office1)},
        {"the host hiring for the rival", std::nullopt, officeBytes(66, id([](Records& r) { return r.rivalOffice; }))},
        {"the host dismissing the rival's keeper", std::nullopt,
         officeBytes(67, id([](Records& r) { return r.rivalOffice; }))},
        {"a peer dismissing the player's keeper", kRivalGuid,
         officeBytes(67, id([](Records& r) { return r.office0; }))},
        {"a peer activating the player's setting", kRivalGuid, activateBytes(keeper, 3, 0, 1)},
        {"a peer updating the player's setting", kRivalGuid, updateBytes(keeper, 3, 0, 5, 9.0f)},
        {"the host updating the rival's setting", std::nullopt, updateBytes(rivalKeeper, 3, 0, 5, 9.0f)},
        {"a peer moving the player's good", kRivalGuid, priorityBytes(keeper, 3, 1)},
        {"a peer locking the player's good", kRivalGuid, lockBytes(keeper, 3, 1, 1)},
        {"a peer pasting the player's settings", kRivalGuid, pasteBytes(keeper, goodOrder, 0, 0)},
        {"activating good 20", std::nullopt, activateBytes(keeper, 20, 0, 1)},
        {"updating good 20", std::nullopt, updateBytes(keeper, 20, 0, 5, 9.0f)},
        {"moving good 20", std::nullopt, priorityBytes(keeper, 20, 0)},
        {"moving a good past the last place", std::nullopt, priorityBytes(keeper, 3, 20)},
        {"locking good 200", std::nullopt, lockBytes(keeper, 200, 1, 1)},
        {"pasting a place past the empty one", std::nullopt, pasteBytes(keeper, badOrder, 0, 0)},
        {"no store keeper", std::nullopt, updateBytes(0, 3, 0, 5, 9.0f)},
    };
    // A computer merchant's office hires none, even for the merchant's own seat.
    onServer([](Server::ServerData& server, Records& r) {
        // Seat 1 is unlinked and then given to the merchant, so that the sender does own the
        // office. The refusal then cannot come from the ownership check and must depend on the
        // office being a computer merchant's.
        server.clients().at(1)->trader.reset();
        server.clients().linkTrader(1, r.merchantOffice->owner.get());
    });
    send(kRivalGuid, officeBytes(66, merchantOffice));
    onServer([](Server::ServerData& server, Records& r) {
        EXPECT_FALSE(r.merchantOffice->storeKeeper);
        // The rival gets his seat back before the table runs, as its peer cases depend on that
        // seat playing him.
        server.clients().at(1)->trader.reset();
        server.clients().linkTrader(1, r.rival);
    });

    // Taken after the two allowed hirings, so their creation messages are not counted against the
    // cases.
    const std::size_t sent = changesSent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(c.peer, c.bytes);
        EXPECT_EQ(changesSent(), sent);
    }
    onServer([](Server::ServerData&, Records& r) {
        // The refused updates carried a price of 9, so a memory still at 1.25 shows that they
        // stopped before the owner's price was touched as well.
        EXPECT_EQ(r.player->playerData->priceFactor(0, 3), 1.25f) << "no price remembered";
        EXPECT_FALSE(r.office1->storeKeeper);
        EXPECT_TRUE(r.office0->storeKeeper);
        EXPECT_TRUE(r.rivalOffice->storeKeeper);
        EXPECT_EQ(keeperEvents(RuleWorld::town(*r.world, 1)).size(), 1u) << "the rival's alone";
    });
    // A refused request is ignored and does not cost the sender his connection.
    EXPECT_TRUE(harness().droppedPeers().empty());
    EXPECT_TRUE(m_world->clientAgrees());
}

} // namespace
