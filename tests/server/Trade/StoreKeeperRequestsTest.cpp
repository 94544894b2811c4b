// The store-keeper requests as the server reads them from a client's stream: hiring a keeper who
// trades from the next day, dismissing him with his daily trade, putting a good's setting in and
// out of use, its amount and price, the priority order, the keep flags, a pasted copy of every
// setting, and what a sender may not change.
#include "database/Events/EventTownStoreKeeper.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Trade/StoreKeeperRequests.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Request/StoreKeeperRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Database::EventTownStoreKeeper;
using Database::Office;
using Database::OrderEntry;
using Database::StoreKeeper;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;
using Activate = Shared::StoreKeeperActivateGoodsRequest;
using Update = Shared::StoreKeeperUpdateGoodsRequest;
using Priority = Shared::StoreKeeperPriorityRequest;
using Lock = Shared::StoreKeeperLockRequest;
using Paste = Shared::StoreKeeperPasteRequest;

// Drives the server with store-keeper requests from the host and a second seat, then checks the
// server's records, the changes sent to the client and whether both worlds agree. The request
// builders (hire, dismiss, toKeeper) return functions that look the office up in a world when they
// are run, so a request can be written down before its keeper exists. Tests of settings first call
// hireInTown0, because toKeeper reads the keeper from the picked office. What the client was told
// is counted from a Figures snapshot, which has to be taken before the requests it is meant to
// cover.
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
// The magnitude of this value, 2147483648, is one more than a signed 32-bit integer holds, so
// plain negation would overflow. The cases below expect kMost in its place: 2147483647 in use and
// -2147483647 out of use.
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

// Plain pointers that own nothing. The tests fetch them anew inside each run or look instead of
// carrying them from one to the next.
struct Records {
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
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The rival is found by position, as the last trader of the world. This holds while the trader
    // the fixture adds stays the last one; the fixture's constructor checks that he is not the
    // player.
    r.rival = w.traders().back().get();
    // The lookups are not checked here. The fixture's constructor asserts that none of the four
    // offices is null, and the tests rely on that when they follow these pointers.
    r.office0 = r.player->findOffice(&RuleWorld::town(w, 0));
    r.office1 = r.player->findOffice(&RuleWorld::town(w, 1));
    r.merchantOffice = RuleWorld::trader(w, RuleWorld::Role::Merchant).findOffice(&RuleWorld::town(w, 0));
    r.rivalOffice = r.rival->findOffice(&RuleWorld::town(w, 1));
    return r;
}

using OfficePick = Office* Records::*;

// Hiring or dismissing at the office picked.
template <class Request>
auto atOffice(OfficePick office)
{
    // The lambda keeps a pointer to a member, not an office. With &Records::office1 the office is
    // read from recordsOf(w) at the moment the request is built for that world.
    return [office](Database::World& w) { return Request{{.office = recordsOf(w).*office}}; };
}
auto hire(OfficePick office) { return atOffice<Shared::StoreKeeperCreateRequest>(office); }
auto dismiss(OfficePick office) { return atOffice<Shared::StoreKeeperRemoveRequest>(office); }

// The request to the store keeper of the office picked: the player's in town 0 unless told.
template <class Request>
auto toKeeper(Request request, OfficePick office = &Records::office0)
{
    // The request is captured by value and each call fills in a copy, so one builder can serve
    // several sends. The picked office must exist, since it is dereferenced without a check.
    return [request, office](Database::World& w) {
        Request named = request;
        named.storeKeeper = (recordsOf(w).*office)->storeKeeper;
        return named;
    };
}

// Every setting in the order given: good i at prices 0.5 + i and -1 - i, amounts 10 i and -i.
Paste pasted(const Paste::Order& order, std::uint32_t mask1, std::uint32_t mask0)
{
    Paste paste{.order = order, .mask1 = mask1, .mask0 = mask0};
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const auto i = static_cast<std::int32_t>(good);
        // For each good above 0 the four values differ, so a swapped side or field shows up. Good
        // 19 gets prices 19.5 and -20 and amounts 190 and -19. The prices are exact in a float,
        // which lets the tests compare them with plain equality.
        paste.entries[good] = {.price0 = 0.5f + static_cast<float>(good),
                               .price1 = -1.0f - static_cast<float>(good),
                               .amount0 = i * 10,
                               .amount1 = -i};
    }
    return paste;
}

// The town's stored store-keeper events.
std::vector<EventTownStoreKeeper*> keeperEvents(Database::Town& town)
{
    // The result points into the town's own list and keeps that order. A pointer is good only as
    // long as the town holds its event, so it should not outlive the run that asked for it.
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
    std::optional<std::uint32_t> due;
    server.eventQueue().forEach([&](const Server::Event& event) {
        using Scheduled = Server::DbEvent<Database::Town, EventTownStoreKeeper>;
        // The match is by identity of the stored event, not by its keeper or due time, so an equal
        // event of another keeper does not count. If several scheduled events shared one stored
        // event, the last one visited would give the answer.
        if (const auto* scheduled = dynamic_cast<const Scheduled*>(&event); scheduled && scheduled->stored() == stored) {
            due = scheduled->dueStep();
        }
    });
    return due;
}

// The rule world with a second human player (seat 1) who has an office in town 1. The host's seat
// plays the player, whose remembered store-keeper prices are 1.25 (side 0) and 0.75 (side 1).
class StoreKeeperRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    StoreKeeperRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              // This trader has to be the last one added to the plan, because recordsOf finds the
              // rival at the back of the world's traders.
              plan.trader({.home = 1, .player = true, .money = 1000}).office(4, 1);
          })
    {
        seatHost();
        // The slot is kept because the last test has to give this same seat another trader and
        // then hand it back.
        m_rivalSlot = seatPeer(kRivalGuid, lastTrader);
        run([](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            // A fatal assertion returns from the function it stands in, which must return void.
            // Inside this lambda it ends only the lambda, and the constructor goes on after it.
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.office0, nullptr);
            ASSERT_NE(r.office1, nullptr);
            ASSERT_NE(r.merchantOffice, nullptr);
            ASSERT_NE(r.rivalOffice, nullptr);
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                // The two sides get different prices so that a mix-up of sides is visible. A new
                // keeper's settings start from them negated, at -1.25 and -0.75.
                r.player->playerData->setPriceFactor(0, good, 1.25f);
                r.player->playerData->setPriceFactor(1, good, 0.75f);
            }
        });
        runPasses(1);
    }

    // The player's office in town 0 with a store keeper; his network id.
    std::uint32_t hireInTown0()
    {
        fromHost(hire(&Records::office0));
        const std::uint32_t keeper = id([](Database::World& w) { return recordsOf(w).office0->storeKeeper.get(); });
        // The function returns a value, so a fatal assertion cannot be used here. On failure the
        // test carries on with an id of 0.
        EXPECT_NE(keeper, 0u);
        return keeper;
    }

    // Returns a copy, which can be compared after the look is over. Town 0 must have a keeper, as
    // the pointer is followed unchecked.
    OrderEntry entry(std::uint8_t good)
    {
        return look([good](Server::ServerData&, Database::World& w) {
            return recordsOf(w).office0->storeKeeper->order(good);
        });
    }

    // The store-keeper changes the client was sent since the snapshot.
    std::size_t changesSince(const Figures& since)
    {
        // The sum runs over the listed kinds only. The refusal tests expect 0 from it, so a new
        // kind of store-keeper change has to be added to the list or those tests will overlook it.
        std::size_t count = 0;
        for (const auto type : {Sv2ClActionType::StoreKeeperCreate, Sv2ClActionType::StoreKeeperRemove,
                                Sv2ClActionType::StoreKeeperUpdate, Sv2ClActionType::StoreKeeperPriority,
                                Sv2ClActionType::StoreKeeperLock, Sv2ClActionType::StoreKeeperCopy}) {
            count += told(type, since).size();
        }
        return count;
    }

    std::uint8_t m_rivalSlot = 0;
};

// ---- hiring and dismissing ----

TEST_F(StoreKeeperRequestsTest, AHiredKeeperTradesFromTheNextDayAndTheOfficeIsTold)
{
    struct Heard {
        std::vector<std::pair<Database::Data*, std::int32_t>> messages;
        void onMessage(const Core::Message& message)
        {
            // The cast is unchecked. It relies on the receiver being connected to the hiring
            // message alone, whose messages carry a record and a value.
            const auto& about = static_cast<const Server::ObjectMessageBase&>(message);
            messages.emplace_back(about.recordData(), about.value());
        }
    } heard;
    // Declared after the receiver, so it is destroyed before it: the queue cannot be left
    // connected to a receiver that is already gone, even if an assertion ends the test early.
    Core::MessageQueue::ConnectionRef connection;
    std::uint32_t hiredAt = 0;
    run([&](Server::ServerData& server, Database::World& w) {
        // The time is read before the request is sent, and the due time is expected exactly 256
        // later. That works only while the world's clock stands still between this run and the
        // hiring.
        hiredAt = w.worldTime();
        connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::StoreKeeperHired), &heard,
                                               &Heard::onMessage);
    });

    hireInTown0();
    run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        StoreKeeper* keeper = r.office0->storeKeeper.get();
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(keeper->office(), r.office0);
        const auto events = keeperEvents(RuleWorld::town(w, 0));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->storeKeeper.get(), keeper);
        EXPECT_EQ(events[0]->dueTime(), hiredAt + 256) << "a day after the hiring";
        // The event exists twice, once stored with the town and once in the server's queue. Both
        // must carry the same due time, or the day's trade would run at another time than the one
        // recorded.
        EXPECT_EQ(scheduledStep(server, events[0]), hiredAt + 256);
        // His settings start out of use at the owner's remembered prices.
        EXPECT_EQ(keeper->order(3).price0, -1.25f);
        EXPECT_EQ(keeper->order(3).price1, -0.75f);
        // Comparing the whole list also checks the number: one message, about the office and not
        // the keeper, with the value 0.
        EXPECT_EQ(heard.messages, (std::vector<std::pair<Database::Data*, std::int32_t>>{{r.office0, 0}}));
        connection = {};
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, AnOfficeWithAKeeperOrOneBeingHiredHiresNoSecond)
{
    const Figures start = figures();
    const std::uint32_t first = hireInTown0();
    fromHost(hire(&Records::office0));
    // Two hirings in one stream: the second sees the first's keeper before the office has him.
    Bytes twice = requestBytes(hire(&Records::office1));
    // The bytes are copied first because a vector may not be given a range of its own elements to
    // insert; growing it could invalidate the iterators being read.
    const Bytes once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    sendRaw(kFromHost, twice);
    run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        // The unchanged id shows that the second request left the first keeper in place and did
        // not swap him for a new one.
        EXPECT_EQ(server.translation().idOf(*r.office0->storeKeeper), first);
        EXPECT_EQ(keeperEvents(RuleWorld::town(w, 0)).size(), 1u);
        const auto events = keeperEvents(RuleWorld::town(w, 1));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->storeKeeper, r.office1->storeKeeper);
    });
    // Four hirings were sent, two for each office, and one of each pair takes effect.
    EXPECT_EQ(told(Sv2ClActionType::StoreKeeperCreate, start).size(), 2u);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, DismissingTakesTheKeeperAndHisDailyTradeAway)
{
    hireInTown0();
    // Another keeper's event of the town stays.
    run([](Server::ServerData&, Database::World& w) {
        // This event names no keeper. It shows that the dismissal picks the event by its keeper,
        // and not by its type or by clearing the town's list.
        auto other = Core::makeRef<EventTownStoreKeeper>();
        RuleWorld::town(w, 0).dataPart->events.emplace_back(other.get());
    });
    fromHost(dismiss(&Records::office0));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_FALSE(recordsOf(w).office0->storeKeeper);
        const auto events = keeperEvents(RuleWorld::town(w, 0));
        ASSERT_EQ(events.size(), 1u) << "only the dismissed keeper's event goes";
        EXPECT_FALSE(events[0]->storeKeeper);
        // The extra event was put straight into the server's records, so the client knows nothing
        // of it. It has to go before the worlds are compared, and being the last one added it can
        // be popped from the back.
        RuleWorld::town(w, 0).dataPart->events.pop_back();
    });
    EXPECT_TRUE(clientAgrees());

    // Nobody left to dismiss.
    const Figures before = figures();
    fromHost(dismiss(&Records::office0));
    EXPECT_EQ(changesSince(before), 0u);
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
    // Out of use, positive values are negated, 7 at 2.5 becoming -7 at -2.5, and negative ones
    // stay. A price of 0 becomes -1, since its negation would still be zero. In use, the amount
    // takes its magnitude, -7 becoming 7, and the price is the magnitude of the one the owner
    // remembers: -1.5 gives 1.5, whatever the setting held before.
    const Case cases[] = {
        {"out of use: a price of 0 becomes -1", 0, 5, 0.0f, 2.0f, 0, -5, -1.0f},
        {"out of use: a positive price is negated", 1, 7, 2.5f, 2.0f, 0, -7, -2.5f},
        {"out of use: negative values stay", 0, -4, -3.0f, 2.0f, 0, -4, -3.0f},
        {"in use: the remembered price's magnitude", 0, -7, -1.0f, -1.5f, 1, 7, 1.5f},
        {"in use on side 1, any flag byte but 0", 1, 3, -2.0f, 0.8f, 9, 3, 0.8f},
        {"in use: the least amount stands for the most", 1, kLeast, -1.0f, 1.0f, 1, kMost, 1.0f},
        {"out of use: the least amount stands for the most", 0, kLeast, 1.0f, 1.0f, 0, -kMost, -1.0f},
    };
    constexpr std::uint8_t kGood = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one good, so each begins by overwriting what an earlier one left on its
        // side.
        fromHost(toKeeper(Update{.good = kGood, .side = c.side != 0, .amount = c.amount, .price = c.price}));
        run([&](Server::ServerData&, Database::World& w) {
            // This must follow the update, because an update makes the owner remember its own
            // price. Otherwise the fourth case would remember -1 from the update and end at 1
            // instead of 1.5.
            recordsOf(w).player->playerData->setPriceFactor(c.side, kGood, c.remembered);
        });
        // The fixture's typed request can only carry 0 or 1, so larger flags go out as raw bytes:
        // after the first byte come the keeper's id, the good, the side and the flag.
        if (c.activate > 1) {
            // A flag byte no bool holds, written by hand.
            sendRaw(kFromHost, TestSupport::Bytes().u8(68).u32(keeper).u8(kGood).u8(c.side).u8(c.activate));
        } else {
            fromHost(toKeeper(Activate{.good = kGood, .side = c.side != 0, .activate = c.activate != 0}));
        }
        const OrderEntry now = entry(kGood);
        EXPECT_EQ(c.side != 0 ? now.amount1 : now.amount0, c.wantAmount);
        EXPECT_EQ(c.side != 0 ? now.price1 : now.price0, c.wantPrice);
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, AnUpdateSetsTheSettingAndTheOwnerRemembersItsPriceEvenNegative)
{
    hireInTown0();
    fromHost(toKeeper(Update{.good = 4, .side = false, .amount = 40, .price = 1.5f}));
    // The price is remembered with its sign, as -2.25. The sign is dropped later, when a setting
    // is put back in use.
    fromHost(toKeeper(Update{.good = 9, .side = true, .amount = 12, .price = -2.25f}));
    const OrderEntry four = entry(4);
    const OrderEntry nine = entry(9);
    EXPECT_EQ(four.amount0, 40);
    EXPECT_EQ(four.price0, 1.5f);
    EXPECT_EQ(nine.amount1, 12);
    EXPECT_EQ(nine.price1, -2.25f);
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_EQ(r.player->playerData->priceFactor(0, 4), 1.5f);
        EXPECT_EQ(r.player->playerData->priceFactor(1, 9), -2.25f);
        // Good 9 was updated afterwards but only on side 1, and it does not push good 4 from the
        // first place.
        EXPECT_EQ(r.office0->storeKeeper->priority()[0], 4u) << "a good bought is in the order";
    });
    EXPECT_TRUE(clientAgrees());
}

TEST_F(StoreKeeperRequestsTest, TheOrderTheKeepFlagsAndAPastedCopyReachTheKeeper)
{
    const std::uint32_t keeper = hireInTown0();
    // The goods join the order as they are bought, 4, 7, 11. Moving 11 to place 0 shifts the
    // others down by one and gives 11, 4, 7.
    for (const std::uint8_t good : {4, 7, 11}) {
        fromHost(toKeeper(Update{.good = good, .side = false, .amount = 10, .price = 1.0f}));
    }
    fromHost(toKeeper(Priority{.good = 11, .position = 0}));
    fromHost(toKeeper(Lock{.good = 7, .side = true, .on = true}));
    fromHost(toKeeper(Lock{.good = 2, .side = false, .on = true}));
    // A first flag of 2, which no bool holds, is not 1: side 0 again.
    sendRaw(kFromHost, TestSupport::Bytes().u8(71).u32(keeper).u8(2).u8(2).u8(1));
    run([](Server::ServerData&, Database::World& w) {
        const StoreKeeper& k = *recordsOf(w).office0->storeKeeper;
        EXPECT_EQ(k.priority()[0], 11u);
        EXPECT_EQ(k.priority()[1], 4u);
        EXPECT_EQ(k.priority()[2], 7u);
        // Side 1 goes to mask B and side 0 to mask A, one bit for each good. Had the flag byte 2
        // been taken for side 1, bit 2 would stand here next to bit 7.
        EXPECT_EQ(k.keepMaskB(), 1u << 7);
        EXPECT_EQ(k.keepMaskA(), 1u << 2);
    });
    // Good 2 was locked twice on side 0. The flag is a bit and not a count, so a single release
    // clears it.
    fromHost(toKeeper(Lock{.good = 2, .side = false, .on = false}));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(recordsOf(w).office0->storeKeeper->keepMaskA(), 0u);
    });
    EXPECT_TRUE(clientAgrees());

    Paste::Order order{};
    // Without this the array would hold zeros, and 0 is itself a good.
    order.fill(Paste::kEmptyPlace);
    order[0] = 5;
    order[1] = 19;
    // The first mask, bits 0 and 1, ends in mask B and the second, bit 19, in mask A. Both replace
    // what the locks above had left: bit 7 of mask B is gone afterwards.
    fromHost(toKeeper(pasted(order, 0x3, 0x80000)));
    run([](Server::ServerData&, Database::World& w) {
        const StoreKeeper& k = *recordsOf(w).office0->storeKeeper;
        EXPECT_EQ(k.priority()[0], 5u);
        EXPECT_EQ(k.priority()[1], 19u);
        EXPECT_EQ(k.order(19).price0, 19.5f);
        EXPECT_EQ(k.order(19).price1, -20.0f);
        EXPECT_EQ(k.order(19).amount0, 190);
        EXPECT_EQ(k.order(19).amount1, -19);
        EXPECT_EQ(k.keepMaskB(), 0x3u);
        EXPECT_EQ(k.keepMaskA(), 0x80000u);
    });
    EXPECT_TRUE(clientAgrees());
}

// ---- what a sender may not change ----

TEST_F(StoreKeeperRequestsTest, RequestsForAnotherTradersOfficeOrBeyondTheGoodsChangeNothing)
{
    hireInTown0();
    // The rival's own keeper, hired from his seat.
    fromPeer(kRivalGuid, hire(&Records::rivalOffice));
    // Without a keeper at the rival's office, the case that updates his setting would name no
    // keeper and be refused for the wrong reason.
    ASSERT_NE(id([](Database::World& w) { return recordsOf(w).rivalOffice->storeKeeper.get(); }), 0u);
    Paste::Order goodOrder{};
    goodOrder.fill(Paste::kEmptyPlace);
    Paste::Order badOrder = goodOrder;
    // Only this one place is out of range. The whole paste must still be refused, not just the
    // faulty place.
    badOrder[3] = 21;

    // Requests of several kinds, each as its bytes.
    struct Case {
        const char* name;
        Sender from;
        Bytes bytes;
    };
    // The bytes are made once, here, while both keepers are in office. The cases sent later
    // therefore name existing keepers, and each fails only for the reason in its name.
    const Case cases[] = {
        {"a peer hiring for the player", kRivalGuid, requestBytes(hire(&Records::office1))},
        {"the host hiring for the rival", kFromHost, requestBytes(hire(&Records::rivalOffice))},
        {"the host dismissing the rival's keeper", kFromHost, requestBytes(dismiss(&Records::rivalOffice))},
        {"a peer dismissing the player's keeper", kRivalGuid, requestBytes(dismiss(&Records::office0))},
        {"a peer activating the player's setting", kRivalGuid,
         requestBytes(toKeeper(Activate{.good = 3, .side = false, .activate = true}))},
        {"a peer updating the player's setting", kRivalGuid,
         requestBytes(toKeeper(Update{.good = 3, .side = false, .amount = 5, .price = 9.0f}))},
        {"the host updating the rival's setting", kFromHost,
         requestBytes(toKeeper(Update{.good = 3, .side = false, .amount = 5, .price = 9.0f}, &Records::rivalOffice))},
        {"a peer moving the player's good", kRivalGuid, requestBytes(toKeeper(Priority{.good = 3, .position = 1}))},
        {"a peer locking the player's good", kRivalGuid,
         requestBytes(toKeeper(Lock{.good = 3, .side = true, .on = true}))},
        {"a peer pasting the player's settings", kRivalGuid, requestBytes(toKeeper(pasted(goodOrder, 0, 0)))},
        {"activating good 20", kFromHost, requestBytes(toKeeper(Activate{.good = 20, .side = false, .activate = true}))},
        {"updating good 20", kFromHost,
         requestBytes(toKeeper(Update{.good = 20, .side = false, .amount = 5, .price = 9.0f}))},
        {"moving good 20", kFromHost, requestBytes(toKeeper(Priority{.good = 20, .position = 0}))},
        {"moving a good past the last place", kFromHost, requestBytes(toKeeper(Priority{.good = 3, .position = 20}))},
        {"locking good 200", kFromHost, requestBytes(toKeeper(Lock{.good = 200, .side = true, .on = true}))},
        {"pasting a place past the empty one", kFromHost, requestBytes(toKeeper(pasted(badOrder, 0, 0)))},
        {"no store keeper", kFromHost, requestBytes(Update{.good = 3, .side = false, .amount = 5, .price = 9.0f})},
    };
    // A computer merchant's office hires none, even for the merchant's own seat.
    const auto seatRivalAs = [this](const TraderPick& trader) {
        // The seat's present trader is taken off before link gives it another one.
        run([this](Server::ServerData& server, Database::World&) { server.clients().at(m_rivalSlot)->trader.reset(); });
        EXPECT_TRUE(link(m_rivalSlot, trader));
    };
    seatRivalAs([](Database::World& w) { return recordsOf(w).merchantOffice->owner.get(); });
    fromPeer(kRivalGuid, hire(&Records::merchantOffice));
    EXPECT_FALSE(look([](Server::ServerData&, Database::World& w) {
        return static_cast<bool>(recordsOf(w).merchantOffice->storeKeeper);
    }));
    // The seat goes back to the rival, because the peer cases below are meant to come from another
    // trader than the one they touch.
    seatRivalAs(lastTrader);

    // Taken after the hirings and the change of seats, so that only the refused requests are
    // counted.
    const Figures before = figures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendRaw(c.from, c.bytes);
        // The snapshot is not renewed between cases, so one change that slips through fails all
        // the later cases as well. The first name reported is the one to look at.
        EXPECT_EQ(changesSince(before), 0u);
    }
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        // The refused updates carried a price of 9, so 1.25 shows that the owner's memory was left
        // alone along with the setting.
        EXPECT_EQ(r.player->playerData->priceFactor(0, 3), 1.25f) << "no price remembered";
        EXPECT_FALSE(r.office1->storeKeeper);
        EXPECT_TRUE(r.office0->storeKeeper);
        EXPECT_TRUE(r.rivalOffice->storeKeeper);
        EXPECT_EQ(keeperEvents(RuleWorld::town(w, 1)).size(), 1u) << "the rival's alone";
    });
    // A refused request is ignored and does not cost the sender his connection.
    EXPECT_TRUE(harness().droppedPeers().empty());
    EXPECT_TRUE(clientAgrees());
}

} // namespace
