// The trade request as the server reads it from a client's stream: market trades of a convoy, a
// cart train and an office, the money-free moves between a player's own carriers, what the
// player is told, what the server's listeners hear, and which requests do nothing (carriers not
// the sender's, carriers away from the town or from each other, a good that is none).
#include "database/DatabaseTypes.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/ReputationEntry.h"
#include "server/ClientList.h"
#include "server/ServerMessages.h"
#include "server/TradeRequest.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Sync/SyncSections.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using TestSupport::RuleWorld;

constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::uint64_t kStrangerGuid = 0xC0C0;
constexpr std::uint32_t kGood = 5;      // in every market, in no carrier of the authored world
constexpr std::uint32_t kCargoGood = 12; // in every convoy's cargo and every office's storage

// The world's records the requests name, by their network ids.
struct Ids {
    std::uint32_t town0 = 0;
    std::uint32_t town1 = 0;
    std::uint32_t convoy = 0;       // the player's, in town 0, with a captain
    std::uint32_t convoyAtSea = 0;  // the player's
    std::uint32_t otherConvoy = 0;  // the player's second one in town 0
    std::uint32_t merchantConvoy = 0; // the computer merchant's, in town 1
    std::uint32_t office0 = 0;      // the player's, in town 0
    std::uint32_t office1 = 0;      // the player's, in town 1
    std::uint32_t trek = 0;         // the player's, in town 0
    std::uint32_t peerConvoy = 0;   // the second player's, in town 0
};

// The request's fields, as a client writes them.
struct Fields {
    std::uint32_t town = 0;
    std::uint32_t convoy = 0;
    std::uint32_t trek = 0;
    std::uint32_t office = 0;
    std::uint32_t second = 0;
    std::uint32_t good = kGood;
    std::uint32_t amount = 10;
    std::uint32_t sell = 0;
};

std::vector<std::uint8_t> requestBytes(const Fields& f)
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

Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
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

// What a test looks at before and after a request.
struct Figures {
    std::int32_t money = 0;
    std::uint32_t market0 = 0;   // the good in town 0's market
    std::uint32_t market1 = 0;   // in town 1's
    std::uint32_t convoy = 0;    // in the convoy's cargo
    std::uint32_t otherConvoy = 0;
    std::uint32_t office0 = 0;
    std::uint32_t office1 = 0;
    std::uint32_t trek = 0;
    bool operator==(const Figures&) const = default;
};

// The rule world with a second player (slot 1, a peer) and its convoy in town 0, a cart train and
// a second convoy of the first player in town 0. The host's client (slot 0) plays the first
// player, has town 0 open and looks at the convoy there.
class TradeRequestTest : public ::testing::Test {
protected:
    TradeRequestTest()
        : m_world([](TestSupport::TestWorld& plan) {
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
        m_world.run([this](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(clients.add(clientInfo(kPeerGuid)), 1);
            Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
            clients.linkTrader(0, &player);
            clients.linkTrader(1, w.traders().back().get());
            clients.at(0)->towns[0] = &RuleWorld::town(w, 0);
            clients.at(0)->convoys[0] = player.convoys.at(0).get();

            const Shared::Translation& ids = server.translation();
            m_ids.town0 = ids.idOf(RuleWorld::town(w, 0));
            m_ids.town1 = ids.idOf(RuleWorld::town(w, 1));
            m_ids.convoy = ids.idOf(*player.convoys.at(0));
            m_ids.convoyAtSea = ids.idOf(*player.convoys.at(1));
            m_ids.otherConvoy = ids.idOf(*player.convoys.at(2));
            m_ids.merchantConvoy = ids.idOf(*RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0));
            m_ids.office0 = ids.idOf(*player.offices.at(0));
            m_ids.office1 = ids.idOf(*player.offices.at(1));
            m_ids.trek = ids.idOf(*player.treks.at(0));
            m_ids.peerConvoy = ids.idOf(*w.traders().back()->convoys.at(0));

            m_connection = server.messages().connect(Server::MsgPlayerTrade::kId, &m_listener, &TradeListener::onTrade);
        });
        harness().runPasses(1);
        m_readBefore = harness().client().actionsRead().size();
    }

    TestSupport::ServerThreadHarness& harness() { return m_world.harness(); }

    void sendFromHost(const Fields& fields)
    {
        harness().sendFromHost(requestBytes(fields));
        harness().runPasses(1);
    }
    void sendFromPeer(std::uint64_t guid, const Fields& fields)
    {
        harness().sendFromPeer(guid, requestBytes(fields));
        harness().runPasses(1);
    }

    // The figures of the good (the first player's money and carriers).
    Figures figures(std::uint32_t good)
    {
        Figures f;
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
            f.money = player.money();
            f.market0 = RuleWorld::town(w, 0).market()->amount(good);
            f.market1 = RuleWorld::town(w, 1).market()->amount(good);
            f.convoy = player.convoys.at(0)->cargo()->amount(good);
            f.otherConvoy = player.convoys.at(2)->cargo()->amount(good);
            f.office0 = player.offices.at(0)->storage->amount(good);
            f.office1 = player.offices.at(1)->storage->amount(good);
            f.trek = player.treks.at(0)->cargo()->amount(good);
        });
        return f;
    }

    // The actions of the number the client read since the fixture was made.
    std::vector<std::string> readSinceStart(Shared::Sv2ClActionType type)
    {
        std::vector<std::string> found;
        const auto& read = harness().client().actionsRead();
        for (std::size_t i = m_readBefore; i < read.size(); ++i) {
            if (read[i].type == static_cast<std::uint8_t>(type)) {
                found.push_back(read[i].fields);
            }
        }
        return found;
    }
    std::vector<std::string> userMessages()
    {
        return readSinceStart(Shared::Sv2ClActionType::MessageUserMessage);
    }

    // The readable form of a user message to the first player.
    std::string userMessage(Server::UserMessage kind, std::uint8_t first, std::int32_t value)
    {
        std::uint32_t player = 0;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            player = server.translation().idOf(RuleWorld::trader(w, RuleWorld::Role::Player));
        });
        return "ref #" + std::to_string(player) + ", u8 " + std::to_string(static_cast<int>(kind)) + ", u8 " +
               std::to_string(first) + ", u8 0, s32 " + std::to_string(value);
    }

    std::vector<TradeListener::Trade> trades()
    {
        std::vector<TradeListener::Trade> copy;
        m_world.run([&](Server::ServerData&, Database::World&) { copy = m_listener.trades; });
        return copy;
    }
    TradeListener::Trade trade(std::size_t town, std::int32_t good, std::int32_t amount, std::uint8_t direction)
    {
        TradeListener::Trade t{};
        m_world.run([&](Server::ServerData&, Database::World& w) {
            t = {&RuleWorld::trader(w, RuleWorld::Role::Player), &RuleWorld::town(w, town), good, amount, direction, 1};
        });
        return t;
    }

    // The server's world in its save form.
    std::vector<std::uint8_t> saveForm()
    {
        std::vector<std::uint8_t> bytes;
        m_world.run([&](Server::ServerData&, Database::World& w) { Serialization::saveObjectToBytes(bytes, &w); });
        return bytes;
    }

    RuleWorld m_world;
    Ids m_ids;
    TradeListener m_listener;
    Core::MessageQueue::ConnectionRef m_connection;
    std::size_t m_readBefore = 0;
};

TEST_F(TradeRequestTest, TheRequestIsThirtyThreeBytesAndItsSellFlagReadsAsABoolean)
{
    // Written: the type byte and eight 32-bit fields; a record nobody named is 0.
    Shared::Cl2SvActionQueue queue;
    queue.append(new Server::ServerActionTrade(nullptr, nullptr, nullptr, nullptr, nullptr, 3, 40, true));
    Shared::Translation translation;
    std::vector<std::uint8_t> written;
    queue.serialize(translation, written);
    EXPECT_EQ(written, requestBytes({.good = 3, .amount = 40, .sell = 1}));

    // Read: ids the Translation does not map are none, any sell value but 0 is 1.
    const std::vector<std::uint8_t> bytes =
        requestBytes({.town = 7, .convoy = 8, .trek = 9, .office = 10, .second = 11, .good = 3, .amount = 40, .sell = 6});
    ASSERT_EQ(bytes.size(), 33u);
    Shared::ActionReader in(std::span<const std::uint8_t>(bytes).subspan(1), Serialization::ReadMode::Checked);
    Server::ServerActionTrade request;
    request.read(translation, in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(request.describe(), "ref #0, ref #0, ref #0, ref #0, ref #0, u32 3, u32 40, u32 1");
}

// A convoy buys in the town it lies in: goods, market and money move, the player hears the money
// change, the listeners hear the trade, and one change synchronisation carries market, cargo and
// trader to the client, which ends with the server's world.
TEST_F(TradeRequestTest, AConvoyBuysInItsTown)
{
    const Figures before = figures(kGood);
    EXPECT_EQ(requestBytes({.town = m_ids.town0, .convoy = m_ids.convoy}).size(), 33u);
    sendFromHost({.town = m_ids.town0, .convoy = m_ids.convoy, .good = kGood, .amount = 10});

    const Figures after = figures(kGood);
    EXPECT_EQ(after.convoy, before.convoy + 10);
    EXPECT_EQ(after.market0, before.market0 - 10);
    EXPECT_LT(after.money, before.money);
    const std::vector<std::string> messages = userMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        userMessage(Server::UserMessage::MoneyChanged, 0, after.money - before.money)),
              messages.end());
    EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kGood, 10, Server::MsgPlayerTrade::kBuy)}));

    const std::vector<std::string> syncs = readSinceStart(Shared::Sv2ClActionType::Sync);
    ASSERT_EQ(syncs.size(), 1u) << "one change synchronisation in the frame";
    ASSERT_EQ(syncs[0].rfind("mask ", 0), 0u) << syncs[0];
    const auto sent = static_cast<std::uint32_t>(std::stoul(syncs[0].substr(5), nullptr, 16));
    for (const std::uint32_t bit : {Shared::SyncBit::kMarket, Shared::SyncBit::kGoods, Shared::SyncBit::kTrader}) {
        EXPECT_NE(sent & bit, 0u) << "section " << bit << " in " << syncs[0];
    }
    EXPECT_TRUE(harness().compareWorlds()) << "what the frame sent is the whole change";
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(TradeRequestTest, AConvoySellsFromItsCargo)
{
    const Figures before = figures(kCargoGood);
    sendFromHost({.town = m_ids.town0, .convoy = m_ids.convoy, .good = kCargoGood, .amount = 20, .sell = 1});

    const Figures after = figures(kCargoGood);
    EXPECT_EQ(after.convoy, before.convoy - 20);
    EXPECT_EQ(after.market0, before.market0 + 20);
    EXPECT_GT(after.money, before.money);
    const std::vector<std::string> messages = userMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        userMessage(Server::UserMessage::MoneyChanged, 0, after.money - before.money)),
              messages.end());
    EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kCargoGood, 20, Server::MsgPlayerTrade::kSell)}));
    EXPECT_TRUE(m_world.clientAgrees());
}

// Without money a purchase trades nothing: no goods, no money message, and the listeners hear a
// trade of 0.
TEST_F(TradeRequestTest, APurchaseWithoutMoneyTradesNothingButIsStillPosted)
{
    m_world.run([](Server::ServerData&, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        player.addMoney(-player.money(), 0);
    });
    const Figures before = figures(kGood);
    sendFromHost({.town = m_ids.town0, .convoy = m_ids.convoy, .good = kGood, .amount = 10});

    EXPECT_EQ(figures(kGood), before);
    for (const std::string& message : userMessages()) {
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
        const Figures before = figures(kCargoGood);
        sendFromHost({.town = m_ids.town0, .trek = m_ids.trek, .good = kCargoGood, .amount = 8, .sell = 1});
        const Figures after = figures(kCargoGood);
        EXPECT_EQ(after.trek, before.trek - 8);
        EXPECT_EQ(after.market0, before.market0 + 8);
        EXPECT_GT(after.money, before.money);
        for (const std::string& message : userMessages()) {
            EXPECT_EQ(message.find(", u8 46,"), std::string::npos) << message;
        }
        EXPECT_EQ(trades(), (std::vector<TradeListener::Trade>{trade(0, kCargoGood, 8, Server::MsgPlayerTrade::kSell)}));
        EXPECT_TRUE(m_world.clientAgrees());
    }
    {
        SCOPED_TRACE("the office in town 1 buys, named with a computer merchant's convoy");
        m_world.run([](Server::ServerData&, Database::World& w) {
            RuleWorld::trader(w, RuleWorld::Role::Player).offices.at(1)->storage->setCapacity(0);
        });
        const Figures before = figures(kGood);
        m_readBefore = harness().client().actionsRead().size();
        sendFromHost({.town = m_ids.town1, .convoy = m_ids.merchantConvoy, .office = m_ids.office1, .good = kGood,
                      .amount = 12});
        const Figures after = figures(kGood);
        EXPECT_EQ(after.office1, before.office1 + 12);
        EXPECT_EQ(after.market1, before.market1 - 12);
        EXPECT_LT(after.money, before.money);
        const std::vector<std::string> messages = userMessages();
        EXPECT_NE(std::find(messages.begin(), messages.end(),
                            userMessage(Server::UserMessage::MoneyChanged, 0, after.money - before.money)),
                  messages.end());
        ASSERT_EQ(trades().size(), 2u);
        EXPECT_EQ(trades().back(), trade(1, kGood, 12, Server::MsgPlayerTrade::kBuy));
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

// A cart train and an office in another town than the named one do not trade with its market:
// the request falls through to the move between them, which costs nothing.
TEST_F(TradeRequestTest, CarriersInAnotherTownFallThroughToTheMoveBetweenThem)
{
    const Figures before = figures(kCargoGood);
    sendFromHost({.town = m_ids.town1, .trek = m_ids.trek, .office = m_ids.office0, .good = kCargoGood, .amount = 5});

    const Figures after = figures(kCargoGood);
    EXPECT_EQ(after.trek, before.trek + 5);
    EXPECT_EQ(after.office0, before.office0 - 5);
    EXPECT_EQ(after.market1, before.market1);
    EXPECT_EQ(after.money, before.money);
    EXPECT_TRUE(trades().empty());
    EXPECT_TRUE(userMessages().empty());
    EXPECT_TRUE(m_world.clientAgrees());
}

// The money-free moves: the first fitting pair moves, in the direction of the sell flag.
TEST_F(TradeRequestTest, OwnGoodsMoveBetweenTheFirstFittingPair)
{
    struct Case {
        const char* what;
        Fields fields;
        Figures change; // signed changes, held in the figures' own fields
    };
    const auto moved = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
    const Case cases[] = {
        {"office, convoy and cart train: the office and the convoy only",
         {.convoy = m_ids.convoy, .trek = m_ids.trek, .office = m_ids.office0, .good = kCargoGood, .amount = 6},
         {.convoy = 6, .office0 = moved(-6)}},
        {"the convoy gives to the office",
         {.convoy = m_ids.convoy, .office = m_ids.office0, .good = kCargoGood, .amount = 4, .sell = 1},
         {.convoy = moved(-4), .office0 = 4}},
        {"the cart train gives to the office",
         {.trek = m_ids.trek, .office = m_ids.office0, .good = kCargoGood, .amount = 3, .sell = 1},
         {.office0 = 3, .trek = moved(-3)}},
        {"the convoy gives to the second convoy",
         {.convoy = m_ids.convoy, .second = m_ids.otherConvoy, .good = kCargoGood, .amount = 7, .sell = 1},
         {.convoy = moved(-7), .otherConvoy = 7}},
        {"the second convoy gives to the convoy",
         {.convoy = m_ids.convoy, .second = m_ids.otherConvoy, .good = kCargoGood, .amount = 2},
         {.convoy = 2, .otherConvoy = moved(-2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures before = figures(kCargoGood);
        sendFromHost(c.fields);
        const Figures after = figures(kCargoGood);
        EXPECT_EQ(after.money, before.money);
        EXPECT_EQ(after.convoy - before.convoy, c.change.convoy);
        EXPECT_EQ(after.otherConvoy - before.otherConvoy, c.change.otherConvoy);
        EXPECT_EQ(after.office0 - before.office0, c.change.office0);
        EXPECT_EQ(after.trek - before.trek, c.change.trek);
        EXPECT_EQ(after.market0, before.market0);
        EXPECT_TRUE(m_world.clientAgrees());
    }
    EXPECT_TRUE(trades().empty());
    EXPECT_TRUE(userMessages().empty());
}

// Requests that change nothing at all: the world's save form stays as it was, nobody is told and
// nothing is posted.
TEST_F(TradeRequestTest, RequestsThatDoNothing)
{
    struct Case {
        const char* what;
        std::optional<std::uint64_t> peer; // none: the host's own client
        Fields fields;
    };
    const Case cases[] = {
        {"a convoy at sea buying in a town", {}, {.town = m_ids.town0, .convoy = m_ids.convoyAtSea}},
        {"a convoy buying in a town it does not lie in", {}, {.town = m_ids.town1, .convoy = m_ids.convoy}},
        {"a good that is none", {}, {.town = m_ids.town0, .convoy = m_ids.convoy, .good = 20}},
        {"the last good number", {}, {.town = m_ids.town0, .convoy = m_ids.convoy, .good = 0xFFFFFFFF}},
        {"an office and a convoy in different towns", {}, {.convoy = m_ids.convoy, .office = m_ids.office1, .good = kCargoGood}},
        {"a convoy and a convoy at sea", {}, {.convoy = m_ids.convoy, .second = m_ids.convoyAtSea, .good = kCargoGood}},
        {"no carrier at all", {}, {.town = m_ids.town0}},
        {"a peer trading with another player's convoy", kPeerGuid, {.town = m_ids.town0, .convoy = m_ids.convoy}},
        {"a peer moving another player's goods into its own convoy",
         kPeerGuid,
         {.convoy = m_ids.peerConvoy, .second = m_ids.convoy, .good = kCargoGood, .amount = 5}},
        {"a peer emptying another player's office", kPeerGuid,
         {.convoy = m_ids.convoy, .office = m_ids.office0, .good = kCargoGood}},
        {"a peer without a slot", kStrangerGuid, {.town = m_ids.town0, .convoy = m_ids.convoy}},
        {"the host naming the second player's convoy", {}, {.town = m_ids.town0, .convoy = m_ids.peerConvoy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> before = saveForm();
        if (c.peer) {
            sendFromPeer(*c.peer, c.fields);
        } else {
            sendFromHost(c.fields);
        }
        EXPECT_EQ(saveForm(), before);
        EXPECT_TRUE(trades().empty());
        EXPECT_TRUE(userMessages().empty());
    }
}

// A peer trades with its own convoy, and its own player is the one told.
TEST_F(TradeRequestTest, APeerTradesWithItsOwnConvoy)
{
    std::int32_t moneyBefore = 0;
    m_world.run([&](Server::ServerData&, Database::World& w) { moneyBefore = w.traders().back()->money(); });
    sendFromPeer(kPeerGuid, {.town = m_ids.town0, .convoy = m_ids.peerConvoy, .good = kGood, .amount = 3});

    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Database::Trader& peer = *w.traders().back();
        EXPECT_LT(peer.money(), moneyBefore);
        EXPECT_EQ(peer.convoys.at(0)->cargo()->amount(kGood), 3u);
    });
    ASSERT_EQ(trades().size(), 1u);
    EXPECT_EQ(trades()[0].amount, 3);
    EXPECT_NE(trades()[0].trader, trade(0, kGood, 3, 0).trader) << "the peer's own player";
    EXPECT_TRUE(m_world.clientAgrees());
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
    std::uint8_t townIndex = 0;
    m_world.run([&](Server::ServerData&, Database::World& w) { townIndex = RuleWorld::town(w, 2).index; });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
        m_readBefore = harness().client().actionsRead().size();
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
            Database::Town& town = RuleWorld::town(w, 2);
            player.setReputationFactor(&town, c.after);
            EXPECT_FLOAT_EQ(Server::popularityIn(player, town), c.after);
            Server::notifyPopularityChange(server, player, town, c.before);
        });
        harness().runPasses(1);
        std::vector<std::string> expected;
        if (c.told) {
            expected.push_back(userMessage(*c.told, townIndex, 0));
        }
        EXPECT_EQ(userMessages(), expected);
    }
}

TEST_F(TradeRequestTest, ATraderWithoutAnEntryForTheTownHasPopularityZero)
{
    m_world.run([](Server::ServerData&, Database::World& w) {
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
