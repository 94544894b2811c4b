// What leaves the game logic without changing the world: the message actions the clients get
// (their bytes, read back as written, nothing applied on the server) and the messages on the
// server's own queue (their ids, their fields and the records they hold until they are handled).
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Office.h"
#include "database/World/World.h"
#include "server/Engine/ServerMessages.h"
#include "server/Players/MessageActions.h"
#include "services/serialization/ObjectBytes.h"
#include "support/ActionQueueDoubles.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Server::UserMessage;
using Server::Video;

// Gives each test the fixture's server, with its send queue and its id table (translation), plus
// fresh singletons. Tests enter their records in the table under chosen ids, so that the expected
// bytes can be written out by hand.
class MessagesTest : public ServerTest::ServerFixture {
protected:
    // The body runs after m_singletons is constructed, although that member is declared further
    // down, so the library it registers into already exists.
    MessagesTest() { Database::registerDatabaseTypes(m_singletons.library()); }
    // Runs even when a failed ASSERT has left the test body early, so actions still queued and ids
    // still entered are dropped either way.
    void TearDown() override
    {
        m_server.sendQueue().clear();
        m_server.translation().clear();
    }

    TestSupport::FreshSingletons m_singletons; // the save form compared below
};

TEST_F(MessagesTest, MessageActionsWriteTheirFieldsAndChangeNothingOnTheServer)
{
    TestSupport::TestWorld made;
    made.town().trader({.home = 0, .player = true, .money = 500}).office(0, 0).building({.town = 0, .office = 0});
    Database::Town& town = made.townAt(0);
    Database::Trader& trader = made.traderAt(0);
    // The references are taken from the builder before build() hands the world over and are used
    // long after it: they name the world's own records, so an action that altered one of them
    // would show up in the second save.
    Database::Building& building = *made.officeAt(0).buildings.front();
    Database::WorldOwner world = made.build();
    // The 3 returns as the byte after 0x76 in the scenario end case. Without a world that byte is
    // 0.
    world->setCampaignStage(3);
    auto mission = Core::makeRef<Database::Mission>();
    // Four different ids, so that a case writing the wrong record cannot pass. On the wire each
    // takes four bytes, lowest first: 0x12 becomes 12 00 00 00.
    m_server.translation().add(7, trader);
    m_server.translation().add(0x12, town);
    m_server.translation().add(0x21, building);
    m_server.translation().add(0x30, *mission);
    // Setting up the records may have marked them as changed. Starting from zero means that any
    // bit found at the end was set by one of the actions.
    for (Database::Data* record : std::initializer_list<Database::Data*>{&trader, &town, &building, mission.get()}) {
        record->clearChangeBits();
    }
    // The mission was never added to the world, so this save does not cover it. For the mission
    // only the change bits can reveal a change.
    Bytes before;
    Serialization::saveObjectToBytes(before, world.get());

    struct Case {
        std::string name;
        // A factory instead of a finished action: each action is made in the loop right before it
        // is pushed, and the queue takes the raw pointer over, so none is left without an owner.
        std::function<Shared::Sv2ClAction*()> make;
        Bytes bytes;
    };
    // Numbers go out lowest byte first and negative ones in two's complement: -250 is 0xFFFFFF06,
    // written 06 FF FF FF. A user message takes its arguments as trader, second, kind, first,
    // value but writes kind, first, second, value, so (3, HarbourFee, 4, 120) gives 16, 4, 3, 120
    // 0 0 0. Its kind is one byte, a video's number four. A null trader or mission is written as
    // four zero bytes.
    const Case cases[] = {
        {"money changed by -250",
         [&] { return new Server::ServerActionMessageUserMessage(&trader, 0, UserMessage::MoneyChanged, 0, -250); },
         {0x72, 0x07, 0, 0, 0, 0x2E, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF}},
        {"harbour fee: kind, first, second on the wire",
         [&] { return new Server::ServerActionMessageUserMessage(&trader, 3, UserMessage::HarbourFee, 4, 120); },
         {0x72, 0x07, 0, 0, 0, 16, 4, 3, 120, 0, 0, 0}},
        {"video for every player",
         [&] { return new Server::ServerActionMessageVideo(nullptr, Video::HighwayOpened, 0x0102); },
         {0x73, 0, 0, 0, 0, 38, 0, 0, 0, 0x02, 0x01, 0, 0}},
        {"video for one player",
         [&] { return new Server::ServerActionMessageVideo(&trader, Video::ChildBorn, 3); },
         {0x73, 0x07, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}},
        {"building upgraded",
         [&] { return new Server::ServerActionMessageBuildingUpgraded(&trader, &building); },
         {0x70, 0x07, 0, 0, 0, 0x21, 0, 0, 0}},
        {"mission dialog", [&] { return new Server::ServerActionMessageMissionDialog(mission.get(), 5); },
         {0x71, 0x30, 0, 0, 0, 5, 0, 0, 0}},
        {"rival", [&] { return new Server::ServerActionMessageRival(&trader, &town, -2, 4); },
         {0x74, 0x07, 0, 0, 0, 0x12, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4}},
        {"selection failed", [] { return new Server::ServerActionMessageSelectionFailed(1, 2); }, {0x75, 1, 2}},
        {"scenario end of the world's scenario",
         [&] { return new Server::ServerActionMessageScenarioEnd(world.get(), 1000); },
         {0x76, 3, 0xE8, 0x03, 0, 0}},
        {"scenario end without a world", [] { return new Server::ServerActionMessageScenarioEnd(nullptr, -1); },
         {0x76, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"sea map update", [] { return new Server::ServerActionMessageSeaMapUpdate(); }, {0x77}},
        {"mission update", [&] { return new Server::ServerActionSv2ClMissionUpdate(mission.get()); },
         {0x8B, 0x30, 0, 0, 0}},
        {"mission update without a mission", [] { return new Server::ServerActionSv2ClMissionUpdate(nullptr); },
         {0x8B, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        m_server.sendQueue().push(c.make());
        // A count of exactly one also shows that the previous round's flush emptied the queue. An
        // action applied at the moment of queueing would not be counted as pending.
        EXPECT_EQ(m_server.sendQueue().pendingCount(), 1u) << c.name << ": waits for the flush like any change";
        EXPECT_EQ(flush(), c.bytes) << c.name;
    }

    Bytes after;
    Serialization::saveObjectToBytes(after, world.get());
    EXPECT_EQ(after, before);
    // Catches a record that was marked as changed although its saved form stayed the same, and
    // covers the mission, which the two saves leave out.
    for (Database::Data* record : std::initializer_list<Database::Data*>{&trader, &town, &building, mission.get()}) {
        EXPECT_EQ(record->changeBits(), 0u);
    }
}

TEST_F(MessagesTest, AKindNoClientShowsAndAVideoForEveryoneAreReadBackAsWritten)
{
    auto trader = Core::makeRef<Database::Trader>();
    m_server.translation().add(7, *trader);
    // One past the last kind that is shown. It appears as 51 in the stream below, and reading it
    // back must not reject or clamp it.
    const auto kind = static_cast<UserMessage>(Server::kLastShownUserMessage + 1);
    m_server.sendQueue().push(new Server::ServerActionMessageUserMessage(trader.get(), 9, kind, 1, 5));
    m_server.sendQueue().push(new Server::ServerActionMessageVideo(nullptr, Video::PirateFirstSail, 0x11));
    const Bytes stream = flush();
    // Two actions in the order they were queued, 12 bytes and then 13, with no length or separator
    // between them. A reader finds the second only by consuming exactly the fields of the first,
    // so one field read too wide or too narrow would spoil the rest.
    ASSERT_EQ(stream, (Bytes{0x72, 7, 0, 0, 0, 51, 1, 9, 5, 0, 0, 0, 0x73, 0, 0, 0, 0, 3, 0, 0, 0, 0x11, 0, 0, 0}));

    // A client's copy of the trader under the same id.
    Shared::Translation client;
    // A different object from the server's trader. Finding it in the message proves that the id 7
    // was looked up in the client's table and that no server pointer came through.
    auto clientTrader = Core::makeRef<Database::Trader>();
    client.add(7, *clientTrader);
    TestSupport::ReceiveQueue<Shared::Sv2ClActionType> received;
    // Both classes have to be known to the queue before it deserializes, since the leading number
    // of each action (0x72, 0x73) is all the stream says about its class.
    received.add<Server::ServerActionMessageUserMessage>();
    received.add<Server::ServerActionMessageVideo>();
    received.deserialize(stream, client);
    // Stops the test here if an action is lacking, because head() and next() are dereferenced
    // below.
    ASSERT_EQ(received.size(), 2u);
    const auto* message = dynamic_cast<const Server::ServerActionMessageUserMessage*>(received.head());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->trader(), clientTrader.get());
    EXPECT_EQ(message->kind(), kind);
    EXPECT_EQ(message->first(), 1u);
    EXPECT_EQ(message->second(), 9u);
    EXPECT_EQ(message->value(), 5);
    const auto* video = dynamic_cast<const Server::ServerActionMessageVideo*>(received.head()->next());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->trader(), nullptr) << "0: every player's client plays it";
    EXPECT_EQ(video->video(), Video::PirateFirstSail);
    EXPECT_EQ(video->parameter(), 0x11u);
    received.clear();
    // Locals are destroyed in reverse order, so the table would outlive clientTrader, which is
    // declared after it. Clearing it here ends the entry while the trader still exists.
    client.clear();
}

TEST(ServerMessagesTest, EachMessageHasTheServerTypeItsCodeAndForAMissionItsNumber)
{
    struct Case {
        const char* name;
        // A new message starts with one reference, which adopt takes over without adding another.
        // The array therefore frees the messages when it goes.
        Core::RefPtr<Core::Message> message;
        std::uint32_t id;
    };
    // The low byte is 9 in every id, the next byte is the message's code, and a mission's number
    // fills the upper 16 bits. 1289 is 0x0509, code 5, so mission 0x1234 gives 0x12340509 and
    // mission 0 leaves plain 1289. The records are null throughout because the id does not depend
    // on them.
    const Case cases[] = {
        {"player trade", Core::RefPtr<Core::Message>::adopt(new Server::MsgPlayerTrade(nullptr, nullptr, 3, 40, 1, true)),
         1801},
        {"mission user action, mission 0",
         Core::RefPtr<Core::Message>::adopt(new Server::MsgMissionUserAction(0, nullptr, 1, 2, 3)), 1289},
        {"mission user action, mission 0x1234",
         Core::RefPtr<Core::Message>::adopt(new Server::MsgMissionUserAction(0x1234, nullptr, 1, 2, 3)),
         1289 | 0x1234u << 16},
        {"building removed", Core::RefPtr<Core::Message>::adopt(new Server::MsgBuildingRemoved(0x55, 12, nullptr)), 6921},
        {"convoy defeated", Core::RefPtr<Core::Message>::adopt(new Server::MsgConvoyDefeated(nullptr, nullptr)), 5897},
        {"treasure map", Core::RefPtr<Core::Message>::adopt(new Server::MsgTreasureMap(nullptr, 2)), 7945},
        {"treasure found", Core::RefPtr<Core::Message>::adopt(new Server::MsgTreasureFound(nullptr, nullptr)), 8201},
        {"ship made",
         Core::RefPtr<Core::Message>::adopt(new Server::ObjectMessage<Database::Ship>(Server::MessageCode::ShipCreated, nullptr)),
         0x1109},
        {"town blockaded",
         Core::RefPtr<Core::Message>::adopt(new Server::ObjectMessage<Database::Town>(Server::MessageCode::TownBlockaded, nullptr)),
         0x0009},
        {"trader's money",
         Core::RefPtr<Core::Message>::adopt(
             new Server::ObjectMessage<Database::Trader>(Server::MessageCode::TraderMoneyChanged, nullptr)),
         0x0909},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message->id(), c.id) << c.name;
    }
}

TEST(ServerMessagesTest, ADefeatedConvoyNamesBothOwnersByIdAndKindAndAnOwnerlessOneAsMinusOneAndSix)
{
    TestSupport::TestWorld made;
    made.town().trader({.kind = Database::Trader::kComputerMerchant, .home = 0}).convoy({.owner = 0, .town = 0});
    Database::Convoy& victor = made.convoyAt(0);
    // Set before the messages are made, so the owner's id is there whether a message reads it on
    // construction or later.
    made.traderAt(0).setId(0x44);
    Database::WorldOwner world = made.build();
    auto ownerless = Core::makeRef<Database::Convoy>();

    const auto beaten = Core::makeRef<Server::MsgConvoyDefeated>(ownerless.get(), &victor);
    EXPECT_EQ(beaten->defeated(), ownerless.get());
    EXPECT_EQ(beaten->victor(), &victor);
    EXPECT_EQ(beaten->defeatedOwnerId(), -1);
    EXPECT_EQ(beaten->defeatedOwnerKind(), 6u);
    EXPECT_EQ(beaten->victorOwnerId(), 0x44);
    EXPECT_EQ(beaten->victorOwnerKind(), Database::Trader::kComputerMerchant);

    // The same convoy on the losing side this time, so both sides are checked with an owner and
    // without one.
    const auto reversed = Core::makeRef<Server::MsgConvoyDefeated>(&victor, nullptr);
    EXPECT_EQ(reversed->defeatedOwnerId(), 0x44);
    EXPECT_EQ(reversed->victorOwnerId(), -1) << "no victor at all counts as no owner";
    EXPECT_EQ(reversed->victorOwnerKind(), 6u);
}

TEST(ServerMessagesTest, AMessageHoldsItsRecordsUntilItGoes)
{
    auto ship = Core::makeRef<Database::Ship>();
    auto trader = Core::makeRef<Database::Trader>();
    auto find = Core::makeRef<Database::Flotsam>();
    find->setId(0x66);
    // The test owns the single reference each of these raw pointers starts with, and has to give
    // it back itself below.
    auto* about = new Server::ObjectMessage<Database::Ship>(Server::MessageCode::ShipTransferred, ship.get(), -1);
    auto* removed = new Server::MsgBuildingRemoved(0x55, 12, trader.get());
    auto* found = new Server::MsgTreasureFound(nullptr, find.get());
    // One reference is the local's, the other the message's.
    EXPECT_EQ(ship->referenceCount(), 2u);
    EXPECT_EQ(trader->referenceCount(), 2u);

    EXPECT_EQ(about->record(), ship.get());
    EXPECT_EQ(about->code(), Server::MessageCode::ShipTransferred);
    EXPECT_EQ(about->value(), -1);
    EXPECT_EQ(removed->buildingId(), 0x55u);
    EXPECT_EQ(removed->buildingType(), 12u);
    EXPECT_EQ(removed->owner(), trader.get());
    EXPECT_EQ(found->findId(), 0x66u);
    EXPECT_EQ(found->convoy(), nullptr);
    // Without a find the id is 0. The temporary message lives until the end of the full
    // expression, long enough for findId() to be read.
    EXPECT_EQ(Core::makeRef<Server::MsgTreasureFound>(nullptr, nullptr)->findId(), 0u);

    // Each call drops the message's last reference and destroys it, which in turn releases its
    // records. The three pointers must not be used after this.
    about->removeReference();
    removed->removeReference();
    found->removeReference();
    EXPECT_EQ(ship->referenceCount(), 1u);
    EXPECT_EQ(trader->referenceCount(), 1u);
    EXPECT_EQ(find->referenceCount(), 1u);
}

// Keeps what the server queue delivered.
struct Listener {
    struct Trade {
        // Plain pointers that keep nothing alive, so recording a trade does not disturb the
        // reference counts checked at the end.
        Database::Trader* trader;
        Database::Town* town;
        std::int32_t good;
        std::int32_t amount;
        std::uint8_t direction;
        std::uint8_t manual;
        // Lets EXPECT_EQ compare whole vectors of trades.
        bool operator==(const Trade&) const = default;
    };
    void onTrade(const Core::Message& message)
    {
        // The cast is unchecked. It holds because this method is connected under MsgPlayerTrade's
        // id only; connecting it to another id would read the wrong type.
        const auto& trade = static_cast<const Server::MsgPlayerTrade&>(message);
        trades.push_back({trade.trader(), trade.town(), trade.good(), trade.amount(), trade.direction(), trade.manual()});
    }
    void onShip(const Core::Message& message)
    {
        ships.push_back(static_cast<const Server::ObjectMessage<Database::Ship>&>(message).record());
    }
    std::vector<Trade> trades;
    std::vector<Database::Ship*> ships;
};

TEST_F(MessagesTest, AListenerOnTheServerQueueGetsAPostedMessageWhenTheQueueIsDispatched)
{
    auto trader = Core::makeRef<Database::Trader>();
    auto town = Core::makeRef<Database::Town>();
    auto ship = Core::makeRef<Database::Ship>();
    Listener listener;
    // The connections are held in locals declared after the listener, so they are destroyed before
    // it.
    const auto trades = m_server.messages().connect(Server::MsgPlayerTrade::kId, &listener, &Listener::onTrade);
    const auto ships = m_server.messages().connect(Server::serverMessageId(Server::MessageCode::ShipCreated), &listener,
                                                   &Listener::onShip);

    Server::post(m_server, new Server::MsgPlayerTrade(trader.get(), town.get(), 3, 40, Server::MsgPlayerTrade::kSell, false));
    Server::post(m_server, new Server::ObjectMessage<Database::Ship>(Server::MessageCode::ShipCreated, ship.get()));
    // Carries the same ship under a code nobody is connected to. It must not reach onShip, yet it
    // must still be released by the dispatch.
    Server::post(m_server, new Server::ObjectMessage<Database::Ship>(Server::MessageCode::ShipTransferred, ship.get()));
    // Posting null has to be harmless.
    Server::post(m_server, nullptr);
    EXPECT_TRUE(listener.trades.empty()) << "delivered when the queue is dispatched";
    // The local's reference plus one for each of the two ship messages.
    EXPECT_EQ(ship->referenceCount(), 3u) << "the queue holds each message, the poster none";

    m_server.messages().dispatchAll();
    // kSell arrives as direction 1 and the false flag as manual 0.
    EXPECT_EQ(listener.trades, (std::vector<Listener::Trade>{{trader.get(), town.get(), 3, 40, 1, 0}}));
    EXPECT_EQ(listener.ships, (std::vector<Database::Ship*>{ship.get()})) << "a listener hears its code only";
    EXPECT_EQ(ship->referenceCount(), 1u) << "each message went once handled";
    EXPECT_EQ(trader->referenceCount(), 1u);
    EXPECT_EQ(town->referenceCount(), 1u);
}

} // namespace
