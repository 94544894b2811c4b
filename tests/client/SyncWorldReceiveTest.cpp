// The full world a client receives from the server, and the citizen and production figures that
// only clients are sent: the world arrives as the server saved it, under the server's ids, and
// the client asks for a seat in it; a peer's world is checked and refused whole when damaged.
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionSyncWorld.h"
#include "client/Action/Send/SendActionQueue.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeSettings.h"
#include "database/Traders/Trader.h"
#include "server/Engine/SystemActions.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/Net/ClientInfo.h"
#include "shared/Sync/SyncedWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using ClientTest::Signal;
using Shared::ActionStreamError;

// Writes the value little-endian over four bytes that must already exist: 0x80000010 becomes 10 00
// 00 80. `at()` throws when the offset lies outside the stream, so a wrong offset in a test fails
// loudly instead of writing past the end.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}
// The reverse of putU32, but with unchecked indexing: the caller must know that four bytes follow
// `at`. Each byte is widened to unsigned before the shift, because 0xBA shifted by 24 does not fit
// a signed int. The bytes FE AF DE BA read as 0xBADEAFFE.
std::uint32_t getU32(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}
// The stream grows first because putU32 overwrites and never extends; the value then fills the
// four new bytes at the end.
void appendU32(Bytes& bytes, std::uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    putU32(bytes, bytes.size() - 4, value);
}

// A client with a send queue for its seat requests.
class SyncClient : public ClientTest::ReactionClient {
public:
    // The client queues its seat requests in whatever queue this returns, so the tests can read
    // them back from `sendQueue` through sentRequests().
    Client::SendActionQueue* getSendQueue() override { return &sendQueue; }
    Client::SendActionQueue sendQueue;
};

class SyncWorldTest : public ::testing::Test {
protected:
    // Offsets in the stream of one action 125: type byte, length, blob (its leading byte, then the
    // world's type key and body), end mark.
    static constexpr std::size_t kLengthAt = 1;
    // One type byte and four length bytes come before the blob, hence 5. The type key sits one
    // further, behind the blob's leading byte.
    static constexpr std::size_t kBlobAt = 5;
    static constexpr std::size_t kTypeKeyAt = kBlobAt + 1;

    // The record types are registered before a test builds or reads a world, since a type the
    // library does not know stops the reading. Both queues get their owner here, as does the
    // pointer to the test's own Translation, which the client does not own.
    SyncWorldTest()
    {
        Database::registerDatabaseTypes(singletons.library());
        client.state.init(&client, nullptr);
        client.translation = &translation;
        client.receiveQueue.setOwner(&client);
        client.sendQueue.setOwner(&client);
    }
    // Everything that refers to records is emptied while all members are still alive. Members are
    // destroyed in reverse order, so without this the Translation would be gone before the client
    // that points at it.
    ~SyncWorldTest() override
    {
        client.state.observation().clear();
        client.receiveQueue.clear();
        client.sendQueue.clear();
        translation.clear();
        client.simulation.reset();
    }

    // Towns with markets, a town trader, `freeSeats` free human seats, an office and a convoy.
    static Database::WorldOwner makeWorld(std::size_t freeSeats = 1)
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town({.market = true});
        plan.trader({.kind = Database::Trader::kTownTrader, .home = 1});
        for (std::size_t i = 0; i < freeSeats; ++i) {
            // The human seats are planned after the town trader, so they end up at the back of the
            // world's trader list. The seat test counts from that end to pick the taken seats and
            // the free one.
            plan.trader({.home = 0, .player = true, .money = 1500});
        }
        plan.office(0, 1).convoy({.owner = 0, .town = 1, .cargo = true, .ships = 2, .captain = true});
        return plan.build();
    }
    // The server's batch with its whole world.
    static Bytes serverBatch(Shared::SyncedWorld& server)
    {
        // The context and the queue both work with the server's own Translation, so the stream
        // carries the ids under which the server knows its records.
        Shared::ActionContext context(nullptr, &server.translation());
        TestSupport::ServerSendQueue queue(server.translation(), context);
        queue.push(new Server::ServerActionSyncWorld(server.world()));
        Bytes stream;
        queue.flush(stream);
        TestSupport::ActionLoopback::dumpStream(stream);
        return stream;
    }
    // Reads the stream as the client's own server's. This path returns no result: damage stops the
    // process, as the death test shows, so only sound streams belong here.
    void receive(const Bytes& stream)
    {
        client.receiveQueue.deserialize(stream, translation);
        client.receiveQueue.execute(context);
    }
    // Reads the stream as a peer's, where damage comes back as a result. Execution follows even
    // after a refusal, so that an action wrongly left in the queue would show its effect.
    Shared::ActionStreamResult receiveFromPeer(const Bytes& stream)
    {
        const Shared::ActionStreamResult result = client.receiveQueue.deserializePeer(stream, translation);
        client.receiveQueue.execute(context);
        return result;
    }
    // The requests the client queued, as they travel.
    Bytes sentRequests()
    {
        // Serializing leaves the queue as it is, so it is cleared by hand; a second call then
        // returns only what was queued since. With no requests the result is empty, without any
        // end mark.
        Bytes stream;
        client.sendQueue.serialize(translation, stream);
        client.sendQueue.clear();
        return stream;
    }

    // The ids each Translation maps, with the record classes.
    static std::vector<std::pair<std::uint32_t, std::string>> idsOf(const Shared::Translation& map)
    {
        // Class names stand in for the records, because the two sides hold different objects and
        // their addresses could never match. The callback also checks that each record carries the
        // id it is mapped under.
        std::vector<std::pair<std::uint32_t, std::string>> ids;
        map.forEachRecord([&](std::uint32_t id, Database::Data& record) {
            ids.emplace_back(id, typeid(record).name());
            EXPECT_EQ(record.id(), id);
        });
        // Sorting makes the comparison independent of the order in which each map hands out its
        // records.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Every id each side maps, with the record it names.
    static std::vector<std::pair<std::uint32_t, Database::Data*>> snapshot(const Shared::Translation& map)
    {
        // Unlike idsOf(), this keeps addresses, so it suits one Translation before and after an
        // event: a record replaced by another of the same class under the same id is noticed.
        std::vector<std::pair<std::uint32_t, Database::Data*>> pairs;
        map.forEachRecord([&](std::uint32_t id, Database::Data& record) { pairs.emplace_back(id, &record); });
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }
    static Bytes saveForm(const Database::World* world)
    {
        // Two worlds are compared by the bytes they save to, which covers the saved content
        // without depending on where the objects lie in memory.
        Bytes bytes;
        Serialization::saveObjectToBytes(bytes, world);
        return bytes;
    }

    // Declared first, so it is constructed before the client and the Translation and destroyed
    // after them; the records they hold depend on the types registered here.
    TestSupport::FreshSingletons singletons;
    SyncClient client;
    Shared::Translation translation;
    Shared::ActionContext context{nullptr, &translation};
};

TEST_F(SyncWorldTest, TheServersWorldArrivesEqualInSaveFormAndIds)
{
    // Both ways of reading must end in the same world. They differ in when the simulation gets it,
    // which is checked between reading and executing.
    for (const bool peer : {false, true}) {
        SCOPED_TRACE(peer ? "a peer's stream" : "our own stream");
        Shared::SyncedWorld server = Shared::SyncedWorld::server(makeWorld());
        const Bytes stream = serverBatch(server);
        // The length counts the blob alone: the stream less one type byte, four length bytes and
        // the four bytes of the end mark, nine in all.
        ASSERT_EQ(getU32(stream, kLengthAt), stream.size() - 9);
        ASSERT_EQ(getU32(stream, stream.size() - 4), 0xBADEAFFEu);

        if (peer) {
            EXPECT_TRUE(client.receiveQueue.deserializePeer(stream, translation).ok());
        } else {
            client.receiveQueue.deserialize(stream, translation);
        }
        // The ids are in force while the stream is still being read, for the actions behind it.
        EXPECT_EQ(idsOf(translation), idsOf(server.translation()));
        // The counter has to travel too. If the client's next id lagged behind, a record created
        // later could get a number that is already taken or differs from the server's.
        EXPECT_EQ(translation.nextId(), server.translation().nextId());
        // A peer's stream can still be refused by damage behind the world, so its world must not
        // reach the simulation during reading. Our own stream hands it over at once.
        EXPECT_EQ(client.simulation.world() != nullptr, !peer) << "a peer's world waits for the stream's execution";

        client.receiveQueue.execute(context);
        Database::World* mine = client.simulation.world();
        ASSERT_NE(mine, nullptr);
        EXPECT_NE(mine, server.world());
        // The world itself is a mapped record: the server's id for it must lead to the client's
        // copy.
        EXPECT_EQ(translation.find(server.world()->id()), mine);
        EXPECT_EQ(saveForm(mine), server.saveForm());
        EXPECT_EQ(client.simulation.seaMap().world(), mine);

        // The next round needs a client without a world, since one that holds a world keeps it and
        // would never take the second.
        translation.clear();
        client.simulation.reset();
        client.sendQueue.clear();
    }
}

// With free seats counted as seats less taken, one free seat gives request 13 from whatever slot.
// For another count, slot 0 sends request 12 and the other slots send nothing. So {3, 2, 2} leaves
// one seat and asks for it, while {3, 1, 2} leaves two and stays silent.
TEST_F(SyncWorldTest, OneFreeSeatIsAskedForOtherwiseSlotZeroAsksForANewTrader)
{
    // The human seats of the world; the last `taken` of them are played by slots of the host's
    // table (the host's slot first), which the client holds before the world arrives.
    struct Case {
        std::size_t seats;
        std::size_t taken;
        std::uint8_t slot;
        std::uint8_t request; // 0: none
    };
    const Case cases[] = {
        {1, 0, 2, 13}, {1, 0, 0, 13}, {2, 0, 0, 12}, {2, 0, 2, 0},  {0, 0, 0, 12},
        {0, 0, 3, 0},  {1, 1, 0, 12}, {1, 1, 2, 0},  {2, 1, 0, 13}, {2, 1, 2, 13},
        {3, 2, 2, 13}, {3, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seats) + " human seats, " + std::to_string(c.taken) + " taken, slot " +
                     std::to_string(c.slot));
        // The slot has to be known before the batch arrives, because the client decides on its
        // request while it handles the world.
        client.state.observation().setLocalPlayerSlot(c.slot);
        Shared::SyncedWorld server = Shared::SyncedWorld::server(makeWorld(c.seats));
        const auto& traders = server.world()->traders();
        // The table must have room for the taken players plus the client itself, and must reach
        // the client's slot. One taken seat and slot 2 give three entries, with entry 1 left
        // unfilled; one taken seat and slot 0 give two.
        const auto table = static_cast<std::uint8_t>(std::max<std::size_t>(c.taken, c.slot) + 1);
        for (std::size_t i = 0; i < c.taken; ++i) {
            Shared::ClientInfo player;
            player.peerId = 100 + i;
            // The taken seats are assigned from the end of the trader list backwards, so the free
            // seats remain in front of them.
            player.traderId = traders[traders.size() - 1 - i]->id();
            // The other players skip the client's own slot. For a client in slot 0 the first one
            // sits at 1; for a client in slot 2 the first two sit at 0 and 1.
            const auto at = static_cast<std::uint8_t>(i < c.slot ? i : i + 1);
            client.proxies.net().onClientInfo(player, at, table);
        }
        // The client's own entry names no trader: it has a place in the table but no seat yet.
        Shared::ClientInfo own;
        own.peerId = 99;
        client.proxies.net().onClientInfo(own, c.slot, table);

        receive(serverBatch(server));
        const Bytes sent = sentRequests();
        if (c.request == 0) {
            EXPECT_TRUE(sent.empty());
        } else if (c.request == 13) {
            // The free seat is the human trader just before the taken ones.
            const Database::Data& seat = *traders[traders.size() - 1 - c.taken];
            // Guards the index arithmetic: had the plan ordered its traders differently, the
            // expected id would belong to a trader that is no seat.
            ASSERT_EQ(static_cast<const Database::Trader&>(seat).kind, Database::Trader::kHumanPlayer);
            // The request is six bytes: its number, the trader's id in four bytes little-endian,
            // filled in on the next line, and the slot of the client that asks.
            Bytes expected{13, 0, 0, 0, 0, c.slot};
            putU32(expected, 1, seat.id());
            EXPECT_EQ(sent, expected);
        } else {
            // Only the first two bytes of this request are compared; of the rest the test demands
            // no more than a total of seven bytes.
            ASSERT_GE(sent.size(), 7u);
            EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{12, 0}));
        }
        // The player table outlives the world, so it is cleared as well; otherwise the next case
        // would count this one's players among those who hold seats.
        client.proxies.net().clearGameLists();
        translation.clear();
        client.simulation.reset();
    }
}

TEST_F(SyncWorldTest, AClientThatHoldsAWorldKeepsItsSimulationsWorld)
{
    Shared::SyncedWorld first = Shared::SyncedWorld::server(makeWorld());
    receive(serverBatch(first));
    Database::World* held = client.simulation.world();
    ASSERT_NE(held, nullptr);

    // Two seats instead of one give this world more records than the first, so the id comparison
    // can tell which of the two worlds the Translation names.
    Shared::SyncedWorld second = Shared::SyncedWorld::server(makeWorld(2));
    receive(serverBatch(second));
    EXPECT_EQ(client.simulation.world(), held);
    EXPECT_EQ(idsOf(translation), idsOf(second.translation())) << "the Translation names the world received";
}

TEST_F(SyncWorldTest, AStreamWithoutAWorldRegistersNothing)
{
    // A default SyncedWorld has no world, so the action is written for a null pointer. The blob
    // shrinks to five bytes, a zero byte and the type key FF FF FF FF, and the whole stream to 14.
    Shared::SyncedWorld none;
    const Bytes stream = serverBatch(none);
    EXPECT_EQ(stream, (Bytes{125, 5, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xAF, 0xDE, 0xBA}));
    for (const bool peer : {false, true}) {
        if (peer) {
            EXPECT_TRUE(receiveFromPeer(stream).ok());
        } else {
            receive(stream);
        }
        EXPECT_EQ(translation.size(), 0u);
        EXPECT_EQ(client.simulation.world(), nullptr);
    }
}

TEST_F(SyncWorldTest, APeersDamagedWorldIsRefusedWhole)
{
    // The client holds a world already, whose ids must survive every refused stream.
    Shared::SyncedWorld first = Shared::SyncedWorld::server(makeWorld());
    receive(serverBatch(first));
    Database::World* held = client.simulation.world();
    // The first world has one free seat, so its arrival queued a request. That must go before the
    // loop, where an empty queue proves that nothing was executed.
    client.sendQueue.clear();
    const auto before = snapshot(translation);
    const std::uint32_t nextBefore = translation.nextId();
    // An empty snapshot would make the comparisons in the loop pass without proving anything.
    ASSERT_FALSE(before.empty());

    // A damage function gets the server as well as the stream, because one kind of damage is made
    // in the world and needs the stream written again.
    struct Case {
        const char* name;
        ActionStreamError error;
        void (*damage)(Bytes& stream, Shared::SyncedWorld& server);
    };
    // The two lengths fail on different arithmetic: 64 too many overruns the stream a little,
    // while 0x80000010 is negative as a signed 32-bit number and would slip through a signed
    // comparison. The byte 0xC8 behind the end mark is read as the next action's type, after the
    // world itself was read in full, so that case proves the world's ids are taken back.
    const Case cases[] = {
        {"another end mark", ActionStreamError::Malformed,
         [](Bytes& stream, Shared::SyncedWorld&) { stream.back() = 0xBB; }},
        {"a length beyond the bytes left", ActionStreamError::CountTooLarge,
         [](Bytes& stream, Shared::SyncedWorld&) { putU32(stream, kLengthAt, getU32(stream, kLengthAt) + 64); }},
        {"a length of 2^31 and more", ActionStreamError::CountTooLarge,
         [](Bytes& stream, Shared::SyncedWorld&) { putU32(stream, kLengthAt, 0x80000010u); }},
        {"an unknown type", ActionStreamError::UnknownType,
         [](Bytes& stream, Shared::SyncedWorld&) { putU32(stream, kTypeKeyAt, 0x0BADC0DEu); }},
        {"a short body", ActionStreamError::ShortRead,
         [](Bytes& stream, Shared::SyncedWorld&) {
             // Length and blob are shortened together and the end mark stays, so the frame is
             // consistent and the shortage shows only while the world is read. A blob of 100 bytes
             // is cut to 50 and the stream to 59.
             const std::uint32_t cut = getU32(stream, kLengthAt) / 2;
             stream.erase(stream.begin() + kBlobAt + cut, stream.end() - 4);
             putU32(stream, kLengthAt, cut);
         }},
        {"two records under one id", ActionStreamError::IdInUse,
         [](Bytes& stream, Shared::SyncedWorld& server) {
             const auto& towns = server.world()->towns();
             // The clash is made in the server's world, after the loop already wrote a batch from
             // it. The stream is therefore written anew, with two towns under one id.
             towns[1]->setId(towns[0]->id());
             stream = serverBatch(server);
         }},
        {"a sound world with damage behind it", ActionStreamError::UnknownType,
         [](Bytes& stream, Shared::SyncedWorld&) { stream.push_back(0xC8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shared::SyncedWorld server = Shared::SyncedWorld::server(makeWorld(2));
        Bytes stream = serverBatch(server);
        c.damage(stream, server);
        const Shared::ActionStreamResult result = receiveFromPeer(stream);
        EXPECT_EQ(result.error(), c.error) << result.describe();
        // The result names the action at which reading stopped: 125 for damage in the world
        // action, 0xC8 for the byte behind it.
        EXPECT_EQ(result.type(), std::string(c.name).starts_with("a sound") ? 0xC8u : 125u);
        EXPECT_TRUE(client.receiveQueue.empty());
        // Neither the mapping nor the id counter may move, although in several cases part of the
        // new world had been read before the damage was found.
        EXPECT_EQ(snapshot(translation), before);
        EXPECT_EQ(translation.nextId(), nextBefore);
        EXPECT_EQ(client.simulation.world(), held);
        EXPECT_TRUE(sentRequests().empty()) << "nothing executed";
    }
}

using SyncWorldDeathTest = SyncWorldTest;

// GoogleTest runs suites whose names end in DeathTest before the others; the alias gives this
// fixture such a name.
TEST_F(SyncWorldDeathTest, OurOwnStreamStopsAtAnotherEndMarkOrAnUnknownType)
{
    // In this style the child process starts the test program again and runs this test up to the
    // statement, instead of forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Shared::SyncedWorld server = Shared::SyncedWorld::server(makeWorld());
    const Bytes sound = serverBatch(server);

    Bytes endMark = sound;
    // The mark differs in its lowest byte alone, the first of the four in the stream, so a reader
    // that compared less than the full mark could miss it. The statement runs in a child process,
    // which leaves this client unused for the next case.
    putU32(endMark, endMark.size() - 4, 0xBADEAFFF);
    EXPECT_DEATH(receive(endMark),
                 "ActionSyncWorld\\(77\\) : Error in 'Client::ActionSyncWorld::deserialize' :\nend mark not found\n");

    Bytes unknown = sound;
    putU32(unknown, kTypeKeyAt, 0x0BADC0DEu);
    EXPECT_DEATH(receive(unknown), "Failed to load_construct object. Type unknown!");
}

// The figures only clients are sent, read from the server's own writers.
class ClientFiguresTest : public ClientTest::ReactionFixture {
protected:
    void SetUp() override
    {
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town({.market = true}).town();
        plan.trader({.home = 0, .player = true});
        plan.office(0, 0);
        // The pointers are taken before build() and name the server's records from then on; mine()
        // leads from each to the client's copy. The third town has no market, so the tests can
        // cover a town that has no place for a citizen figure.
        towns = {&plan.townAt(0), &plan.townAt(1), &plan.townAt(2)};
        office = &plan.officeAt(0);
        world = plan.build();
        start();
        // Building and copying the world may leave change bits behind. They are cleared on both
        // sides, so that a bit seen later comes from the action under test.
        for (Database::Town* town : towns) {
            mine(town)->clearChangeBits();
            if (mine(town)->market() != nullptr) {
                mine(town)->market()->clearSecondChangeBits();
            }
            town->clearChangeBits();
            if (town->market() != nullptr) {
                town->market()->clearSecondChangeBits();
            }
        }
        mine(office)->settings.changeMask = 0;
    }
    // A batch written by hand, read and executed by the client.
    void receive(const Bytes& stream)
    {
        client.receiveQueue.deserialize(stream, loop->clientTranslation());
        client.receiveQueue.execute(loop->clientContext());
    }
    // Builds the action by hand: number 127, the id in four bytes, then five maxima of two bytes
    // each with the low byte first, 15 bytes together. A maximum of 0x100 goes out as 00 01.
    Bytes production(std::uint32_t id, std::array<std::uint16_t, 5> maxima) const
    {
        Bytes bytes{127};
        appendU32(bytes, id);
        for (const std::uint16_t maximum : maxima) {
            bytes.push_back(static_cast<std::uint8_t>(maximum & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(maximum >> 8));
        }
        return bytes;
    }

    std::vector<Database::Town*> towns;
    Database::Office* office = nullptr;
};

TEST_F(ClientFiguresTest, EachListedTownTakesItsSatisfactionAndItsMarketTheCitizens)
{
    Database::World& serverWorld = *world;
    // One figure changes in each of the first two towns: the citizens in one, the satisfaction in
    // the other. Each town thus shows one bit that must be set and one that must stay clear.
    towns[0]->market()->setCountValue(1200);
    towns[1]->setWealth(5);
    pushMade(new Server::ServerActionSyncWorldCitizen(&serverWorld));
    run();

    EXPECT_EQ(mine(towns[0])->market()->countValue(), 1200u);
    EXPECT_EQ(mine(towns[0])->market()->secondChangeBits(), Database::TradeContainer::kCountValueChanged);
    EXPECT_EQ(mine(towns[0])->changeBits(), 0u) << "the same satisfaction sets no bit";
    EXPECT_EQ(mine(towns[1])->wealth(), 5u);
    EXPECT_EQ(mine(towns[1])->changeBits(), Database::Town::kWealthChanged);
    EXPECT_EQ(mine(towns[1])->market()->secondChangeBits(), 0u) << "the same citizens set no bit";
    EXPECT_EQ(mine(towns[2])->changeBits(), 0u);
}

TEST_F(ClientFiguresTest, AListStartingWithTheEndOrForAnUnknownWorldChangesNothing)
{
    const std::uint32_t worldId = world->id();
    // The satisfaction does not have to start at zero, so its value is kept for the comparison;
    // the citizens are expected to start at 0.
    const std::uint32_t satisfaction = mine(towns[0])->wealth();
    struct Case {
        const char* name;
        Bytes citizens;
    };
    // Between the unknown world id 0x999 and the closing 0xFF stand two entries of six bytes. They
    // must be read in full though no world can take them, or the figure behind would start in the
    // wrong place.
    Bytes unknownWorld{126, 0x99, 0x09, 0, 0, 0, 0xB0, 0x04, 0, 0, 6, 1, 1, 0, 0, 0, 6, 0xFF};
    Bytes endFirst{126};
    appendU32(endFirst, worldId);
    endFirst.push_back(0xFF);
    const Case cases[] = {{"the end first", endFirst}, {"an unknown world", unknownWorld}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A production figure behind the list is read where the list ends.
        Bytes stream = c.citizens;
        const Bytes behind = production(office->id(), {3, 0, 0, 0, 0});
        stream.insert(stream.end(), behind.begin(), behind.end());
        receive(stream);
        EXPECT_EQ(mine(towns[0])->market()->countValue(), 0u);
        EXPECT_EQ(mine(towns[0])->wealth(), satisfaction);
        for (Database::Town* town : towns) {
            EXPECT_EQ(mine(town)->changeBits(), 0u);
        }
        // The value 3 arrives only if reading resumed exactly behind the 0xFF. It is put back to 0
        // so that the second case cannot pass on the first one's result.
        EXPECT_EQ(mine(office)->settings.workerMax[0], 3);
        mine(office)->settings.workerMax[0] = 0;
    }
}

TEST_F(ClientFiguresTest, AnOfficesWorkerMaximaSetTheBitsOfTheSlotsThatChange)
{
    office->settings.workerMax = {1, 0, 3, 0x100, 5};
    // 0x3E1 is the five slot bits 0x20 to 0x200 plus 1. The client's mask has to come from
    // comparing old and new values, not from this one: the expected mask lacks both 0x40, the bit
    // of slot 1, and 1.
    office->settings.changeMask = 0x3E1;
    pushMade(new Server::ServerActionSyncWorldProduction(office));
    clearOutputs();
    run();
    const Database::OfficeSettings& settings = mine(office)->settings;
    // 0x100 has its only set bit in the second byte, so a reader that took one byte for each slot
    // would lose it.
    EXPECT_EQ(settings.workerMax, (std::array<std::uint16_t, 5>{1, 0, 3, 0x100, 5}));
    EXPECT_EQ(settings.changeMask, 0x20u | 0x80u | 0x100u | 0x200u) << "slot 1 kept its value";
    EXPECT_EQ(takeSignals(64), (std::vector<Signal>{{64, 0, -1, 0}}));
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(ClientFiguresTest, AnUnknownOfficesValuesAreReadAndDropped)
{
    // An id the client does not hold, then one of no office, then none: each leaves the stream
    // readable for the figures behind it.
    const Bytes cases[] = {production(0x999, {7, 7, 7, 7, 7}), production(towns[0]->id(), {7, 7, 7, 7, 7}),
                           Bytes{127, 0, 0, 0, 0}, Bytes{127, 0xFF, 0xFF, 0xFF, 0xFF}};
    // The first two cases carry five values behind the id: one id is unmapped, the other maps a
    // town, a record of the wrong class. The ids 0 and 0xFFFFFFFF carry no values, so the action
    // ends after five bytes. Reading ten bytes too many or too few would misplace the action
    // behind it.
    for (const Bytes& first : cases) {
        SCOPED_TRACE(testing::PrintToString(first));
        Bytes stream = first;
        const Bytes behind = production(office->id(), {0, 9, 0, 0, 0});
        stream.insert(stream.end(), behind.begin(), behind.end());
        clearOutputs();
        receive(stream);
        EXPECT_EQ(mine(office)->settings.workerMax, (std::array<std::uint16_t, 5>{0, 9, 0, 0, 0}));
        EXPECT_EQ(takeSignals(64).size(), 1u) << "only for the office the client holds";
        // Restores slot 1, so that the next case sees a change again and raises its signal.
        mine(office)->settings.workerMax[1] = 0;
    }
}

} // namespace
