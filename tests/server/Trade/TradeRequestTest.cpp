// The trade request as the server reads it from a client's stream: market trades of a convoy, a
// cart train and an office, the money-free moves between a player's own carriers, what the
// player is told, what the server's listeners hear, and which requests do nothing (carriers not
// the sender's, carriers away from the town or from each other, a good that is none).
#include "database/DatabaseTypes.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerMessages.h"
#include "server/Trade/TradeRequest.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Request/TradeRequest.h"
#include "shared/Sync/SyncSections.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include "database/Battles/SeaBattle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Shared::TradeRequest;
using TestSupport::RuleWorld;

constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::uint64_t kStrangerGuid = 0xC0C0;
constexpr std::uint32_t kGood = 5;      // in every market, in no carrier of the authored world
constexpr std::uint32_t kCargoGood = 12; // in every convoy's cargo and every office's storage

// The world's records the requests name.
struct Records {
    Database::Trader* player = nullptr; // the first player, the host's
    Database::Trader* peer = nullptr;   // the second player, the peer's
    Database::Town* town0 = nullptr;
    Database::Town* town1 = nullptr;
    Database::Convoy* convoy = nullptr;         // the player's, in town 0, with a captain
    Database::Convoy* convoyAtSea = nullptr;    // the player's
    Database::Convoy* otherConvoy = nullptr;    // the player's second one in town 0
    Database::Convoy* merchantConvoy = nullptr; // the computer merchant's, in town 1
    Database::Office* office0 = nullptr;        // the player's, in town 0
    Database::Office* office1 = nullptr;        // the player's, in town 1
    Database::Trek* trek = nullptr;             // the player's, in town 0
    Database::Convoy* peerConvoy = nullptr;     // the second player's, in town 0
};

Records recordsOf(Database::World& w)
{
    Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
    Database::Trader& peer = *w.traders().back();
    return {&player,
            &peer,
            &RuleWorld::town(w, 0),
            &RuleWorld::town(w, 1),
            player.convoys.at(0).get(),
            player.convoys.at(1).get(),
            player.convoys.at(2).get(),
            RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0).get(),
            player.offices.at(0).get(),
            player.offices.at(1).get(),
            player.treks.at(0).get(),
            peer.convoys.at(0).get()};
}

// Their network ids, which the figures go by.
struct Ids {
    std::uint32_t player = 0;
    std::uint32_t peer = 0;
    std::uint32_t town0 = 0;
    std::uint32_t town1 = 0;
    std::uint32_t convoy = 0;
    std::uint32_t otherConvoy = 0;
    std::uint32_t office0 = 0;
    std::uint32_t office1 = 0;
    std::uint32_t trek = 0;
    std::uint32_t peerConvoy = 0;
};

// A trade request over the records, made on the server thread.
using MakeRequest = std::function<TradeRequest(const Records&)>;

// Ten of the good bought in the town.
TradeRequest buy(Database::Town* town, Database::Convoy* convoy, std::uint32_t good = kGood)
{
    return {.town = town, .convoy = convoy, .good = good, .amount = 10};
}

// The request in its wire form, written by hand: ids, good, amount and sell flag as they stand.
struct WireFields {
    std::uint32_t town = 0;
    std::uint32_t convoy = 0;
    std::uint32_t trek = 0;
    std::uint32_t office = 0;
    std::uint32_t second = 0;
    std::uint32_t good = 0;
    std::uint32_t amount = 0;
    std::uint32_t sell = 0;
};

std::vector<std::uint8_t> wireBytes(const WireFields& f)
{
    return TestSupport::Bytes()
        .u8(83)
        .u32(f.town)
        .u32(f.convoy)
        .u32(f.trek)
        .u32(f.office)
        .u32(f.second)
        .u32(f.good)
        .u32(f.amount)
        .u32(f.sell)
        .get();
}

// What the server's listeners heard of the players' trades.
struct TradeListener {
    struct Trade {
        Database::Trader* trader;
        Database::Town* town;
        std::int32_t good;
        std::int32_t amount;
        std::uint8_t direction;
        std::uint8_t manual;
        bool operator==(const Trade&) const = default;
    };
    void onTrade(const Core::Message& message)
    {
        const auto& trade = static_cast<const Server::MsgPlayerTrade&>(message);
        trades.push_back({trade.trader(), trade.town(), trade.good(), trade.amount(), trade.direction(), trade.manual()});
    }
    std::vector<Trade> trades;
};

// The rule world with a second player (slot 1, a peer) and its convoy in town 0, a cart train and
// a second convoy of the first player in town 0. The host's client (slot 0) plays the first
// player, has town 0 open and looks at the convoy there.
class TradeRequestTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    using Changes = Figures::Changes;

    TradeRequestTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
              Database::Trader& player = plan.traderAt(3);
              plan.trader({.home = 0, .player = true, .money = 5000});
              plan.convoy({.owner = 3, .town = 0, .cargo = true, .ships = 1})
                  .convoy({.owner = 4, .town = 0, .cargo = true, .ships = 1});
              for (std::size_t c = 0; c < 6; ++c) {
                  plan.convoyAt(c).cargo()->setCapacity(2000);
              }
              plan.convoyAt(4).cargo()->setGoods(kCargoGood, 25, 9.0f);
              plan.convoyAt(5).cargo()->setGoods(kCargoGood, 15, 9.0f);
              auto goods = Core::makeRef<Database::GoodsContainer>();
              goods->setCapacity(500);
              goods->setGoods(kCargoGood, 20, 8.0f);
              auto trek = Core::makeRef<Database::Trek>();
              trek->initialize(&player, 0, &plan.townAt(0), goods.get(), 0);
          })
    {
        seatHost();
        seatPeer(kPeerGuid, lastTrader);
        m_ids = look([this](Server::ServerData& server, Database::World& w) {
            const Records r = recordsOf(w);
            Server::ClientRecord& host = *server.clients().at(kHostSlot);
            host.towns[0] = r.town0;
            host.convoys[0] = r.convoy;
            m_connection = server.messages().connect(Server::MsgPlayerTrade::kId, &m_listener, &TradeListener::onTrade);
            const Shared::Translation& ids = server.translation();
            return Ids{ids.idOf(*r.player), ids.idOf(*r.peer),        ids.idOf(*r.town0),   ids.idOf(*r.town1),
                       ids.idOf(*r.convoy), ids.idOf(*r.otherConvoy), ids.idOf(*r.office0), ids.idOf(*r.office1),
                       ids.idOf(*r.trek),   ids.idOf(*r.peerConvoy)};
        });
        runPasses(1);
        m_start = figures();
    }

    // Sends the request the function makes over the world's records, and runs a pass.
    void sendTrade(const Sender& from, const MakeRequest& make)
    {
        send(from, [&](Database::World& w) { return make(recordsOf(w)); });
    }

    std::vector<std::string> userMessages(const Figures& since)
    {
        return told(Shared::Sv2ClActionType::MessageUserMessage, since);
    }

    // The readable form of a user message to the first player.
    std::string userMessage(Server::UserMessage kind, std::uint8_t first, std::int64_t value) const
    {
        return "ref #" + std::to_string(m_ids.player) + ", u8 " + std::to_string(static_cast<int>(kind)) + ", u8 " +
               std::to_string(first) + ", u8 0, s32 " + std::to_string(value);
    }

    std::vector<TradeListener::Trade> trades()
    {
        return look([&](Server::ServerData&, Database::World&) { return m_listener.trades; });
    }
    TradeListener::Trade trade(std::size_t town, std::int32_t good, std::int32_t amount, std::uint8_t direction)
    {
        return look([&](Server::ServerData&, Database::World& w) {
            return TradeListener::Trade{player(w), &RuleWorld::town(w, town), good, amount, direction, 1};
        });
    }

    Ids m_ids;
    Figures m_start;
    TradeListener m_listener;
    Core::MessageQueue::ConnectionRef m_connection;
};

// The wire form, written by hand: a payload cannot name ids nobody mapped.
TEST_F(TradeRequestTest, TheRequestIsThirtyThreeBytesAndItsSellFlagReadsAsABoolean)
{
    // Written: the type byte and eight 32-bit fields; a record nobody named is 0.
    Shared::Cl2SvActionQueue queue;
    queue.append(new Server::ServerActionTrade({.good = 3, .amount = 40, .sell = true}));
    Shared::Translation translation;
    std::vector<std::uint8_t> written;
    queue.serialize(translation, written);
    EXPECT_EQ(written, wireBytes({.good = 3, .amount = 40, .sell = 1}));

    // Read: ids the Translation does not map are none, any sell value but 0 is 1.
    const std::vector<std::uint8_t> bytes =
        wireBytes({.town = 7, .convoy = 8, .trek = 9, .office = 10, .second = 11, .good = 3, .amount = 40, .sell = 6});
    ASSERT_EQ(bytes.size(), 33u);
    Shared::ActionReader in(std::span<const std::uint8_t>(bytes).subspan(1), Serialization::ReadMode::Checked);
    Server::ServerActionTrade request;
    request.read(translation, in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(request.describe(), "id #0, id #0, id #0, id #0, id #0, u32 3, u32 40, u32 1");
}

// A convoy buys in the town it lies in: goods, market and money move, the player hears the money
// change, the listeners hear the trade, and one change synchronisation carries market, cargo and
// trader to the client, which ends with the server's world.
TEST_F(TradeRequestTest, AConvoyBuysInItsTown)
{
    const MakeRequest request = [](const Records& r) { return buy(r.town0, r.convoy); };
    const std::vector<std::uint8_t> bytes = requestBytes([&](Database::World& w) { return request(recordsOf(w)); });
    EXPECT_EQ(bytes, wireBytes({.town = m_ids.town0, .convoy = m_ids.convoy, .good = kGood, .amount = 10}))
        << "the payload names its records by their ids";
    const Figures before = figures();
    sendTrade(kFromHost, request);

    const Figures after = figures();
    EXPECT_EQ(after.goodsChanges(before, kGood), (Changes{{m_ids.town0, -10}, {m_ids.convoy, 10}}));
    const Changes paid = after.moneyChanges(before);
    ASSERT_EQ(paid.size(), 1u) << "the buyer alone pays";
    EXPECT_LT(paid.at(m_ids.player), 0);
    const std::vector<std::string> messages = userMessages(before);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        userMessage(Server::UserMessage::MoneyChanged, 0, paid.at(m_ids.player))),
              messages.end());
    EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kGood, 10, Server::MsgPlayerTrade::kBuy)}));

    const std::vector<std::string> syncs = told(Shared::Sv2ClActionType::Sync, before);
    ASSERT_EQ(syncs.size(), 1u) << "one change synchronisation in the frame";
    ASSERT_EQ(syncs[0].rfind("mask ", 0), 0u) << syncs[0];
    const auto sent = static_cast<std::uint32_t>(std::stoul(syncs[0].substr(5), nullptr, 16));
    for (const std::uint32_t bit : {Shared::SyncBit::kMarket, Shared::SyncBit::kGoods, Shared::SyncBit::kTrader}) {
        EXPECT_NE(sent & bit, 0u) << "section " << bit << " in " << syncs[0];
    }
    EXPECT_TRUE(harness().compareWorlds()) << "what the frame sent is the whole change";
    EXPECT_TRUE(clientAgrees());
}

TEST_F(TradeRequestTest, AConvoySellsFromItsCargo)
{
    const Figures before = figures();
    sendTrade(kFromHost, [](const Records& r) {
        return TradeRequest{.town = r.town0, .convoy = r.convoy, .good = kCargoGood, .amount = 20, .sell = true};
    });

    const Figures after = figures();
    EXPECT_EQ(after.goodsChanges(before, kCargoGood), (Changes{{m_ids.town0, 20}, {m_ids.convoy, -20}}));
    const std::int64_t earned = after.moneyOf(m_ids.player) - before.moneyOf(m_ids.player);
    EXPECT_GT(earned, 0);
    const std::vector<std::string> messages = userMessages(before);
    EXPECT_NE(std::find(messages.begin(), messages.end(), userMessage(Server::UserMessage::MoneyChanged, 0, earned)),
              messages.end());
    EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kCargoGood, 20, Server::MsgPlayerTrade::kSell)}));
    EXPECT_TRUE(clientAgrees());
}

// Without money a purchase trades nothing: no goods, no money message, and the listeners hear a
// trade of 0.
TEST_F(TradeRequestTest, APurchaseWithoutMoneyTradesNothingButIsStillPosted)
{
    run([](Server::ServerData&, Database::World& w) { player(w)->addMoney(-player(w)->money(), 0); });
    const Figures before = figures();
    sendTrade(kFromHost, [](const Records& r) { return buy(r.town0, r.convoy); });

    EXPECT_EQ(figures(), before);
    for (const std::string& message : userMessages(before)) {
        EXPECT_EQ(message.find(", u8 46,"), std::string::npos) << message;
    }
    EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kGood, 0, Server::MsgPlayerTrade::kBuy)}));
}

// A cart train trades in its town without a money message; an office buys without a room limit
// and its owner hears the money change.
TEST_F(TradeRequestTest, ACartTrainAndAnOfficeTradeWithTheirTownsMarket)
{
    {
        SCOPED_TRACE("a cart train sells");
        const Figures before = figures();
        sendTrade(kFromHost, [](const Records& r) {
            return TradeRequest{.town = r.town0, .trek = r.trek, .good = kCargoGood, .amount = 8, .sell = true};
        });
        const Figures after = figures();
        EXPECT_EQ(after.goodsChanges(before, kCargoGood), (Changes{{m_ids.town0, 8}, {m_ids.trek, -8}}));
        EXPECT_GT(after.moneyOf(m_ids.player), before.moneyOf(m_ids.player));
        for (const std::string& message : userMessages(before)) {
            EXPECT_EQ(message.find(", u8 46,"), std::string::npos) << message;
        }
        EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kCargoGood, 8, Server::MsgPlayerTrade::kSell)}));
        EXPECT_TRUE(clientAgrees());
    }
    {
        SCOPED_TRACE("the office in town 1 buys, named with a computer merchant's convoy");
        run([](Server::ServerData&, Database::World& w) { recordsOf(w).office1->storage->setCapacity(0); });
        const Figures before = figures();
        sendTrade(kFromHost, [](const Records& r) {
            return TradeRequest{
                .town = r.town1, .convoy = r.merchantConvoy, .office = r.office1, .good = kGood, .amount = 12};
        });
        const Figures after = figures();
        EXPECT_EQ(after.goodsChanges(before, kGood), (Changes{{m_ids.town1, -12}, {m_ids.office1, 12}}));
        const std::int64_t paid = after.moneyOf(m_ids.player) - before.moneyOf(m_ids.player);
        EXPECT_LT(paid, 0);
        const std::vector<std::string> messages = userMessages(before);
        EXPECT_NE(std::find(messages.begin(), messages.end(), userMessage(Server::UserMessage::MoneyChanged, 0, paid)),
                  messages.end());
        ASSERT_EQ(trades().size(), 2u);
        EXPECT_EQ(trades().back(), trade(1, kGood, 12, Server::MsgPlayerTrade::kBuy));
        EXPECT_TRUE(clientAgrees());
    }
}

// A cart train and an office in another town than the named one do not trade with its market:
// the request falls through to the move between them, which costs nothing.
TEST_F(TradeRequestTest, CarriersInAnotherTownFallThroughToTheMoveBetweenThem)
{
    const Figures before = figures();
    sendTrade(kFromHost, [](const Records& r) {
        return TradeRequest{.town = r.town1, .trek = r.trek, .office = r.office0, .good = kCargoGood, .amount = 5};
    });

    const Figures after = figures();
    EXPECT_EQ(after.goodsChanges(before, kCargoGood), (Changes{{m_ids.office0, -5}, {m_ids.trek, 5}}));
    EXPECT_EQ(after.moneyChanges(before), Changes{});
    EXPECT_TRUE(trades().empty());
    EXPECT_TRUE(userMessages(before).empty());
    EXPECT_TRUE(clientAgrees());
}

// The money-free moves: the first fitting pair moves, in the direction of the sell flag.
TEST_F(TradeRequestTest, OwnGoodsMoveBetweenTheFirstFittingPair)
{
    struct Case {
        const char* what;
        MakeRequest request;
        Changes moved; // of the cargo good, by holder
    };
    const Case cases[] = {
        {"office, convoy and cart train: the office and the convoy only",
         [](const Records& r) {
             return TradeRequest{
                 .convoy = r.convoy, .trek = r.trek, .office = r.office0, .good = kCargoGood, .amount = 6};
         },
         {{m_ids.convoy, 6}, {m_ids.office0, -6}}},
        {"the convoy gives to the office",
         [](const Records& r) {
             return TradeRequest{
                 .convoy = r.convoy, .office = r.office0, .good = kCargoGood, .amount = 4, .sell = true};
         },
         {{m_ids.convoy, -4}, {m_ids.office0, 4}}},
        {"the cart train gives to the office",
         [](const Records& r) {
             return TradeRequest{.trek = r.trek, .office = r.office0, .good = kCargoGood, .amount = 3, .sell = true};
         },
         {{m_ids.office0, 3}, {m_ids.trek, -3}}},
        {"the convoy gives to the second convoy",
         [](const Records& r) {
             return TradeRequest{
                 .convoy = r.convoy, .secondConvoy = r.otherConvoy, .good = kCargoGood, .amount = 7, .sell = true};
         },
         {{m_ids.convoy, -7}, {m_ids.otherConvoy, 7}}},
        {"the second convoy gives to the convoy",
         [](const Records& r) {
             return TradeRequest{.convoy = r.convoy, .secondConvoy = r.otherConvoy, .good = kCargoGood, .amount = 2};
         },
         {{m_ids.convoy, 2}, {m_ids.otherConvoy, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures before = figures();
        sendTrade(kFromHost, c.request);
        const Figures after = figures();
        EXPECT_EQ(after.moneyChanges(before), Changes{});
        EXPECT_EQ(after.goodsChanges(before, kCargoGood), c.moved) << "the markets as well as the carriers";
        EXPECT_TRUE(clientAgrees());
    }
    EXPECT_TRUE(trades().empty());
    EXPECT_TRUE(userMessages(m_start).empty());
}

// Requests that change nothing at all: the world's save form stays as it was, nobody is told and
// nothing is posted.
TEST_F(TradeRequestTest, RequestsThatDoNothing)
{
    struct Case {
        const char* what;
        Sender from;
        MakeRequest request;
    };
    const Case cases[] = {
        {"a convoy at sea buying in a town", kFromHost, [](const Records& r) { return buy(r.town0, r.convoyAtSea); }},
        {"a convoy buying in a town it does not lie in", kFromHost,
         [](const Records& r) { return buy(r.town1, r.convoy); }},
        {"a good that is none", kFromHost, [](const Records& r) { return buy(r.town0, r.convoy, 20); }},
        {"the last good number", kFromHost, [](const Records& r) { return buy(r.town0, r.convoy, 0xFFFFFFFF); }},
        {"an office and a convoy in different towns", kFromHost,
         [](const Records& r) {
             return TradeRequest{.convoy = r.convoy, .office = r.office1, .good = kCargoGood, .amount = 10};
         }},
        {"a convoy and a convoy at sea", kFromHost,
         [](const Records& r) {
             return TradeRequest{.convoy = r.convoy, .secondConvoy = r.convoyAtSea, .good = kCargoGood, .amount = 10};
         }},
        {"no carrier at all", kFromHost, [](const Records& r) { return buy(r.town0, nullptr); }},
        {"a peer trading with another player's convoy", kPeerGuid,
         [](const Records& r) { return buy(r.town0, r.convoy); }},
        {"a peer moving another player's goods into its own convoy", kPeerGuid,
         [](const Records& r) {
             return TradeRequest{.convoy = r.peerConvoy, .secondConvoy = r.convoy, .good = kCargoGood, .amount = 5};
         }},
        {"a peer emptying another player's office", kPeerGuid,
         [](const Records& r) {
             return TradeRequest{.convoy = r.convoy, .office = r.office0, .good = kCargoGood, .amount = 10};
         }},
        {"a peer without a slot", kStrangerGuid, [](const Records& r) { return buy(r.town0, r.convoy); }},
        {"the host naming the second player's convoy", kFromHost,
         [](const Records& r) { return buy(r.town0, r.peerConvoy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures before = figures();
        sendTrade(c.from, c.request);
        EXPECT_EQ(figures().saveForm, before.saveForm);
        EXPECT_TRUE(trades().empty());
        EXPECT_TRUE(userMessages(m_start).empty());
    }
}

// A peer trades with its own convoy, and its own player is the one told.
TEST_F(TradeRequestTest, APeerTradesWithItsOwnConvoy)
{
    const Figures before = figures();
    sendTrade(kPeerGuid, [](const Records& r) {
        return TradeRequest{.town = r.town0, .convoy = r.peerConvoy, .good = kGood, .amount = 3};
    });

    const Figures after = figures();
    EXPECT_LT(after.moneyOf(m_ids.peer), before.moneyOf(m_ids.peer));
    EXPECT_EQ(after.goodsOf(m_ids.peerConvoy, kGood), 3u);
    ASSERT_EQ(trades().size(), 1u);
    EXPECT_EQ(trades()[0].amount, 3);
    EXPECT_NE(trades()[0].trader, trade(0, kGood, 3, 0).trader) << "the peer's own player";
    EXPECT_TRUE(clientAgrees());
}

// The popularity notice goes by whole hundredths: a change within one is silent.
TEST_F(TradeRequestTest, ThePopularityNoticeGoesByWholeHundredths)
{
    struct Case {
        float before;
        float after;
        std::optional<Server::UserMessage> told;
    };
    const Case cases[] = {
        {0.503f, 0.508f, std::nullopt},
        {0.509f, 0.511f, Server::UserMessage::ReputationUp},
        {0.511f, 0.509f, Server::UserMessage::ReputationDown},
        {0.25f, 0.25f, std::nullopt},
        {-0.005f, -0.012f, Server::UserMessage::ReputationDown},
        {-0.012f, 0.004f, Server::UserMessage::ReputationUp},
    };
    const std::uint8_t townIndex =
        look([](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, 2).index; });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
        const Figures before = figures();
        run([&](Server::ServerData& server, Database::World& w) {
            Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
            Database::Town& town = RuleWorld::town(w, 2);
            player.setReputationFactor(&town, c.after);
            EXPECT_FLOAT_EQ(Server::popularityIn(player, town), c.after);
            Server::notifyPopularityChange(server.context(), player, town, c.before);
        });
        runPasses(1);
        std::vector<std::string> expected;
        if (c.told) {
            expected.push_back(userMessage(*c.told, townIndex, 0));
        }
        EXPECT_EQ(userMessages(before), expected);
    }
}

TEST_F(TradeRequestTest, ATraderWithoutAnEntryForTheTownHasPopularityZero)
{
    run([](Server::ServerData&, Database::World& w) {
        const Database::Trader& peer = *w.traders().back();
        for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
            if (peer.findReputationEntry(&RuleWorld::town(w, t)) == nullptr) {
                EXPECT_EQ(Server::popularityIn(peer, RuleWorld::town(w, t)), 0.0f);
            }
        }
        Database::Town unlisted;
        EXPECT_EQ(Server::popularityIn(peer, unlisted), 0.0f);
    });
}

} // namespace

namespace {

// After a boarding the winner moves goods between his convoy and the beaten one (the computer
// merchant's, holding 100 of the cargo good): only while the battle stands won by his convoy
// with capture allowed, and only amounts both holds allow.
TEST_F(TradeRequestTest, GoodsMoveBetweenTheBattlesPartiesOnlyForTheWinnerOfABoarding)
{
    struct Battle {
        std::uint32_t outcome = Database::SeaBattle::kPlayerWon;
        std::uint8_t winner = Database::SeaBattle::kSideA; // the player's convoy
        bool capture = true;
    };
    struct Case {
        const char* what;
        Battle battle;
        Sender from;
        bool taking; // from the beaten convoy to the player's
        std::uint32_t amount;
        bool moves;
    };
    const Case cases[] = {
        {"taking", {}, kFromHost, true, 40, true},
        {"giving back", {}, kFromHost, false, 10, true},
        {"more than the beaten convoy holds", {}, kFromHost, true, 101, false},
        {"more than the own hold's room", {}, kFromHost, true, 1990, false},
        {"after a lost battle", {.outcome = Database::SeaBattle::kPlayerLost}, kFromHost, true, 40, false},
        {"the other side won", {.winner = Database::SeaBattle::kSideB}, kFromHost, true, 40, false},
        {"without capture", {.capture = false}, kFromHost, true, 40, false},
        {"from a player who did not fight", {}, kPeerGuid, true, 40, false},
    };
    std::uint32_t merchantId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        merchantId = look([&](Server::ServerData& server, Database::World& w) {
            const Records r = recordsOf(w);
            r.merchantConvoy->cargo()->setCapacity(5000);
            r.merchantConvoy->cargo()->setGoods(kCargoGood, 100, 9.0f);
            auto battle = Core::makeRef<Database::SeaBattle>();
            battle->initialize(&w, r.convoy, r.merchantConvoy, Database::SeaBattle::kKindAtSea, c.battle.outcome);
            battle->setResultSide(c.battle.winner);
            if (c.battle.capture) {
                battle->setBootyTaken();
            }
            w.seaBattles().push_back(battle);
            return server.translation().idOf(*r.merchantConvoy);
        });
        const Figures before = figures();
        sendTrade(c.from, [&](const Records& r) {
            return c.taking ? TradeRequest{.convoy = r.merchantConvoy, .secondConvoy = r.convoy, .good = kCargoGood,
                                           .amount = c.amount, .sell = true}
                            : TradeRequest{.convoy = r.convoy, .secondConvoy = r.merchantConvoy, .good = kCargoGood,
                                           .amount = c.amount, .sell = true};
        });
        const Figures after = figures();
        const auto signedAmount = static_cast<std::int64_t>(c.amount);
        const Changes expected = !c.moves ? Changes{}
                                 : c.taking ? Changes{{m_ids.convoy, signedAmount}, {merchantId, -signedAmount}}
                                            : Changes{{m_ids.convoy, -signedAmount}, {merchantId, signedAmount}};
        EXPECT_EQ(after.goodsChanges(before, kCargoGood), expected);
        EXPECT_EQ(after.moneyChanges(before), Changes{});
        look([](Server::ServerData&, Database::World& w) {
            // The battle leaves the world's list as it is dissolved.
            const Core::RefPtr<Database::SeaBattle> battle = w.seaBattles().back();
            battle->dissolve();
            return 0;
        });
    }
    EXPECT_TRUE(trades().empty()) << "no market trade";
}

} // namespace
