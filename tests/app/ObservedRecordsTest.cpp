// What the screens observe in the running game is the server's record as soon as the server has
// run a pass and the client has read it, with nothing sent beyond what the observation collects.
// The game is the bundled world with the player's merchant house made at the start, so that the
// office, its storage and the convoy are records made in play, after the client took the world
// over: the town list enters the home town (the office and the market), the office window opens,
// the convoy is selected and the market opens with it. Then, pass after pass while the clock
// runs, every field the change synchronisation carries for these records, and the figures the
// screens read from them, are the server's.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyOffice.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrade.h"
#include "client/UserOptions.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/Towns/Town.h"
#include "server/Engine/GameLayer.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/Sync/SyncBodiesFleet.h"
#include "shared/Sync/SyncBodiesTraders.h"
#include "shared/Sync/Translation.h"
#include "support/ClientServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;
using Shared::Cl2SvActionType;

// Walks a record's synchronised fields as if every change bit were set and writes their values
// down: what a client's copy holds once every change of the record has reached it.
class SyncedFields {
public:
    static constexpr bool kReads = false;
    static constexpr bool kApplies = false;

    // The nested words' bits that take part.
    explicit SyncedFields(std::uint32_t wordBits = ~0u) : m_wordBits(wordBits) {}

    std::uint32_t changes(const Database::Data&) const { return ~0u; }
    template <class W, class M>
    W word(const M&) const
    {
        return static_cast<W>(m_wordBits);
    }
    static bool has(std::uint32_t word, std::uint32_t bit) { return (word & bit) != 0; }
    template <class... M>
    void field(const M&... members)
    {
        (put(members), ...);
    }
    template <class W, class M>
    void as(const M& member)
    {
        put(static_cast<W>(member));
    }
    template <class W>
    W value(W written)
    {
        put(written);
        return written;
    }
    template <class M>
    static void clear(M&)
    {
    }
    static void done(Database::Data&) {}

    std::string text() const { return m_out.str(); }

private:
    template <class M>
    void put(const M& member)
    {
        if constexpr (std::is_enum_v<M>) {
            m_out << ' ' << +static_cast<std::underlying_type_t<M>>(member);
        } else {
            m_out << ' ' << +member;
        }
    }

    std::uint32_t m_wordBits;
    std::ostringstream m_out;
};

template <class R>
std::string syncedFields(R& record, std::uint32_t wordBits = ~0u)
{
    SyncedFields fields(wordBits);
    Database::SyncBody<R>::fields(record, fields);
    return fields.text();
}

// A market's demand orders travel in a form their own changed flag chooses, which is the
// writer's state rather than the order's: their words' bits stay out, the rest of the market
// is compared.
constexpr std::uint32_t kMarketWithoutOrders =
    ~(Database::TradeContainer::kFirstProductionChanged * ((1u << Database::TradeContainer::kProductionCount) - 1u));

class ObservedRecords : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    // The server's record of the client's copy, by the id both sides give it.
    template <class R>
    R* serverRecord(const R& copy)
    {
        const std::uint32_t id = harness.client().getTranslation()->idOf(copy);
        return id != 0 ? dynamic_cast<R*>(harness.server().translation().find(id)) : nullptr;
    }

    // The copy's synchronised fields against the server record's; the record's kind names it.
    template <class R>
    void compare(const char* kind, R* copy, std::uint32_t wordBits = ~0u)
    {
        ASSERT_NE(copy, nullptr) << kind;
        R* record = serverRecord(*copy);
        ASSERT_NE(record, nullptr) << "the server knows the client's " << kind;
        EXPECT_EQ(syncedFields(*copy, wordBits), syncedFields(*record, wordBits)) << kind << " " << m_when;
    }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
    std::string m_when;
};

TEST_F(ObservedRecords, WhatTheScreensObserveIsTheServersRecordAfterEveryPass)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame([](Server::ServerData& server, std::uint32_t step,
                                     const Shared::NewGameSettings& settings) {
        return server.game().createWorld(step, settings);
    }));

    // The player's house, made after the world went over: his office and convoy in his home town.
    Database::Trader& player = *states.observation().localPlayer();
    Database::Town* home = player.homeTown.get();
    ASSERT_NE(home, nullptr);
    Database::Office* office = player.findOffice(home);
    ASSERT_NE(office, nullptr);
    Database::Convoy* convoy = nullptr;
    for (const auto& own : player.convoys) {
        convoy = convoy == nullptr && own && own->location() == home ? own.get() : convoy;
    }
    ASSERT_NE(convoy, nullptr) << "the player's convoy lies in his home town";

    Client::UiProxySet& proxies = *client.getUiProxies();
    proxies.townList().fillFromWorld();
    const std::int32_t index = proxies.townList().indexOf(home);
    proxies.townList().enterTown(index);
    ASSERT_TRUE(harness.framesUntil(
        [&] { return states.currentState() == StateMgr::kTown && states.observation().town() == home; }, "the town"));
    ASSERT_TRUE(harness.framesUntilLoaded());
    Client::UiProxyOffice& officeScreen = proxies.office();
    officeScreen.setOpen(true);
    ASSERT_TRUE(officeScreen.isOpen());
    states.selectConvoy(convoy);
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Cl2SvActionType::ObserveConvoy); },
                                    "the convoy's observation on the server"));
    Client::UiProxyTrade& market = proxies.trade();
    market.enterMarketOfListTown(index);
    ASSERT_TRUE(market.isOpen());
    ASSERT_EQ(market.pair(), Client::UiProxyTrade::kConvoyTown);

    // A game day and a half, two steps a pass: after each pass the client reads what it wrote.
    constexpr int kPasses = 200;
    const std::string marketAtFirst = syncedFields(*home->market(), kMarketWithoutOrders);
    for (int pass = 0; pass < kPasses && !HasFailure(); ++pass) {
        harness.sleep.hold();
        harness.sleep.waitUntilHeld();
        harness.frame();
        m_when = "after pass " + std::to_string(pass) + " at step " +
                 std::to_string(harness.server().simulation().currentStep());

        compare("convoy", convoy);
        compare("convoy's cargo", convoy->cargo());
        if (convoy->captain() != nullptr) {
            compare("convoy's captain", convoy->captain());
        }
        for (const auto& ship : convoy->ships()) {
            compare("convoy's ship", ship.get());
        }
        compare("office", office);
        compare("office's storage", office->storage.get());
        compare("market", home->market(), kMarketWithoutOrders);

        // The screens' figures of these records.
        Client::OfficeStoreInfo store;
        ASSERT_TRUE(officeScreen.getStoreInfo(store));
        const Database::LimitedContainer* storage = serverRecord(*office->storage);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(store.ownCapacity, static_cast<std::int32_t>(storage->capacity())) << m_when;
        const Database::Convoy* served = serverRecord(*convoy);
        ASSERT_NE(served, nullptr);
        EXPECT_FLOAT_EQ(proxies.convoy().conditionFactor(-1), static_cast<float>(served->condition()) * 0.01f)
            << m_when;
        market.refreshRows();
        const Database::TradeContainer* stock = serverRecord(*home->market());
        ASSERT_NE(stock, nullptr);
        for (const Client::UiTradeRow& row : market.rows()) {
            if (row.good != Client::UiTradeRow::kNoGood) {
                const auto good = static_cast<std::uint32_t>(row.good);
                EXPECT_EQ(row.market.amount, stock->amount(good)) << "good " << good << " " << m_when;
                EXPECT_EQ(row.own.amount, served->cargo()->amount(good)) << "good " << good << " " << m_when;
            }
        }

        harness.sleep.release();
        harness.serverTicks += GameHarness::kFrequency / 5;
        harness.sleep.waitForPass();
    }
    // The copies followed a market in motion.
    EXPECT_NE(syncedFields(*home->market(), kMarketWithoutOrders), marketAtFirst);
}

} // namespace
