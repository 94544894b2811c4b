// The observation requests as the server reads them from a client's stream: what a seat looks at,
// the mission logics told of an opened town or convoy, the other clients told when a seat starts
// or stops watching a sea battle, a battle ship given back to the battle's steering, and a request
// that may change only its sender's own seat.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/ClientList.h"
#include "server/ObserveRequests.h"
#include "server/ServerData.h"
#include "server/ServerMessages.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Database::SeaBattleShip;
using Server::ClientRecord;
using Server::MessageCode;
using Shared::Sv2ClActionType;
using TestSupport::Bytes;
using TestSupport::RuleWorld;

// The host is registered under this id, but its requests leave through sendFromHost, which takes
// no peer id. Only kRivalGuid is ever passed to send().
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
// Seats are the indices the client list hands out in the order of adding, so the fixture has to
// add the host before the rival. It asserts both numbers.
constexpr std::uint8_t kHostSeat = 0;
constexpr std::uint8_t kRivalSeat = 1;

// Only the peer id is filled in; the other fields keep their defaults.
Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// Borrowed pointers into the world, looked up afresh for each visit to the server. The battle and
// ship fields stay null unless the world holds exactly two sea battles.
struct Records {
    Database::World* world = nullptr;
    Database::Trader* player = nullptr; // seat 0
    Database::Trader* rival = nullptr;  // seat 1
    Database::SeaBattle* battleA = nullptr; // the player's first convoy against the merchant's
    Database::SeaBattle* battleB = nullptr; // the player's second convoy against the pirate's
    SeaBattleShip* own0 = nullptr;          // battle A, the player's
    SeaBattleShip* own1 = nullptr;          // battle A, the player's
    SeaBattleShip* enemy = nullptr;         // battle A, the merchant's
    Database::Trek* trek = nullptr;         // the player's
};

Records recordsOf(Database::World& w)
{
    Records r;
    r.world = &w;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The rival is found by position: the plan adds the second player last, so a trader added
    // after it would be taken for the rival. The fixture asserts at least that rival and player
    // differ.
    r.rival = w.traders().back().get();
    if (w.seaBattles().size() == 2) {
        r.battleA = w.seaBattles()[0].get();
        r.battleB = w.seaBattles()[1].get();
        // Battle ships are listed convoy by convoy, the player's first. Indices 0 and 1 are the
        // player's and 2 the merchant's only while the player's first convoy has exactly two
        // ships.
        r.own0 = r.battleA->ships().at(0).get();
        r.own1 = r.battleA->ships().at(1).get();
        r.enemy = r.battleA->ships().at(2).get();
    }
    r.trek = r.player->treks.empty() ? nullptr : r.player->treks.front().get();
    return r;
}

// The rule world with a second human player, two sea battles and a cart train of the player. The
// host's seat plays the player, the rival's seat the second player.
class ObserveRequestsTest : public ::testing::Test {
protected:
    // The order matters: the plan fills the world, then the seats are taken and linked to their
    // traders, then the listeners are connected, and one pass runs before a test sends anything.
    ObserveRequestsTest()
    {
        m_world = std::make_unique<RuleWorld>(
            [](TestSupport::TestWorld& plan) {
                Database::World& world = plan.world();
                plan.trader({.home = 1, .player = true, .money = 1000});
                // Convoy indices of the two sides of each battle. Convoy 0 meets 2 in the battle
                // that recordsOf reads as battleA, convoy 1 meets 3 in battleB.
                const std::pair<std::size_t, std::size_t> parties[] = {{0, 2}, {1, 3}};
                for (const auto& [first, second] : parties) {
                    auto battle = Core::makeRef<Database::SeaBattle>();
                    battle->initialize(&world, &plan.convoyAt(first), &plan.convoyAt(second), 0,
                                       Database::SeaBattle::kNoOutcome);
                    for (Database::Convoy* convoy : {&plan.convoyAt(first), &plan.convoyAt(second)}) {
                        for (const auto& ship : convoy->ships()) {
                            // Each ship of both convoys gets its own battle record that refers
                            // back to the ship. Requests 75 and 79 differ in this: the first names
                            // the ship, the second the battle record.
                            auto fighting = Core::makeRef<SeaBattleShip>();
                            fighting->initialize(battle.get(), ship.get());
                            battle->ships().push_back(fighting);
                        }
                    }
                    world.seaBattles().push_back(battle);
                }
                auto goods = Core::makeRef<Database::GoodsContainer>();
                goods->setCapacity(100);
                // The reference made here ends with the statement, so something else has to hold
                // the trek by then. recordsOf later finds it in the player's list, and the fixture
                // asserts that it is there.
                Core::makeRef<Database::Trek>()->initialize(&plan.traderAt(3), 0, &plan.townAt(0), goods.get(), 0);
            },
            RuleWorld::kNoRunAhead);
        // A failed ASSERT leaves only this lambda, not the constructor, so the seats would then
        // stay without their traders while the set-up goes on.
        m_world->run([](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), kHostSeat);
            ASSERT_EQ(clients.add(clientInfo(kRivalGuid)), kRivalSeat);
            const Records r = recordsOf(w);
            ASSERT_NE(r.battleA, nullptr);
            ASSERT_NE(r.trek, nullptr);
            ASSERT_NE(r.rival, r.player);
            // The link decides whom the mission messages name: the tests expect the seat's trader
            // as the record of each message.
            clients.linkTrader(kHostSeat, r.player);
            clients.linkTrader(kRivalSeat, r.rival);
        });
        m_world->run([this](Server::ServerData& server, Database::World&) {
            for (const MessageCode code : {MessageCode::TraderOpenedTown, MessageCode::TraderOpenedConvoy}) {
                // The returned references are kept because they stand for the connections. Only
                // these two codes are listened to, so heard() says nothing about other messages.
                m_connections.push_back(
                    server.messages().connect(Server::serverMessageId(code), &m_heard, &Heard::onMessage));
            }
        });
        // Gives the server a pass over the set-up before a test takes its first count of client
        // updates.
        m_world->harness().runPasses(1);
    }
    ~ObserveRequestsTest() override
    {
        // The connections are dropped on the server thread, where they were made. Left to the
        // member destructors, they would go on the test's thread.
        m_world->run([this](Server::ServerData&, Database::World&) { m_connections.clear(); });
    }

    struct Heard {
        struct Message {
            MessageCode code;
            Database::Data* record;
            std::int32_t value;
            // Compares code, record and value, so comparing two lists of messages also checks
            // their number and order.
            bool operator==(const Message&) const = default;
        };
        std::vector<Message> messages;
        void onMessage(const Core::Message& message)
        {
            // The cast is unchecked. It holds because the handler is connected only to codes whose
            // messages carry a record and a value; another code needs the same message base.
            const auto& about = static_cast<const Server::ObjectMessageBase&>(message);
            messages.push_back({about.code(), about.recordData(), about.value()});
        }
    };

    TestSupport::ServerThreadHarness& harness() { return m_world->harness(); }

    // Runs f on the server thread with freshly looked up records. Callers read their captured
    // variables right afterwards, so they rely on the work being finished on return.
    template <class F>
    void onServer(F&& f)
    {
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // The id by which requests name the picked record. A null pick gives 0, which in a request
    // means "none", so a missing record would turn an opening request into a closing one.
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
    // What the seat holds, read on the server thread.
    template <class F>
    auto seat(std::uint8_t slot, F&& read)
    {
        // The result type must be default constructible. If nobody holds the seat, the ASSERT
        // fails the test and this empty value is returned.
        decltype(read(std::declval<const ClientRecord&>())) value{};
        onServer([&](Server::ServerData& server, Records&) {
            const ClientRecord* client = server.clients().at(slot);
            ASSERT_NE(client, nullptr);
            value = read(*client);
        });
        return value;
    }

    // Without a peer the request comes from the host. The pass afterwards lets the server handle
    // it, so a test can check the effect at once and requests take effect one by one.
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
    // A running total since the start, so tests compare it before and after a request.
    std::size_t clientUpdates() { return harness().client().fieldsOf(Sv2ClActionType::NetClient).size(); }
    // Hands over the messages and empties the list, so each call reports only what came since the
    // last one. The swap runs on the server thread, away from the test's own.
    std::vector<Heard::Message> heard()
    {
        std::vector<Heard::Message> messages;
        onServer([&](Server::ServerData&, Records&) { messages = std::exchange(m_heard.messages, {}); });
        return messages;
    }

    std::unique_ptr<RuleWorld> m_world;
    Heard m_heard;
    // Declared after m_heard so that it is destroyed first: the connections hold a pointer to
    // m_heard.
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
};

// ---- towns and convoys ----

TEST_F(ObserveRequestsTest, AnOpenedTownTellsTheLogicsAndTheMarketPartnerTellsNobody)
{
    const std::uint32_t town1 = id([](Records& r) { return &RuleWorld::town(*r.world, 1); });
    const std::uint32_t town2 = id([](Records& r) { return &RuleWorld::town(*r.world, 2); });
    Database::Data* player = nullptr;
    // Kept for comparing addresses only; the test does not read through these pointers outside the
    // server thread.
    Database::Town* towns[3] = {};
    onServer([&](Server::ServerData&, Records& r) {
        player = r.player;
        for (std::size_t t = 0; t < 3; ++t) {
            towns[t] = &RuleWorld::town(*r.world, t);
        }
    });

    // The layout is the request code, the seat, a slot byte and the record's id.
    fromHost(Bytes().u8(73).u8(kHostSeat).u8(0).u32(town1));
    EXPECT_EQ(heard(), (std::vector<Heard::Message>{{MessageCode::TraderOpenedTown, player,
                                                      static_cast<std::int32_t>(town1)}}));
    fromHost(Bytes().u8(73).u8(kHostSeat).u8(3).u32(town2)); // bit 0 alone chooses the slot
    EXPECT_TRUE(heard().empty()) << "the market partner offers no missions";
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[0].get(); }), towns[1]);
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[1].get(); }), towns[2]);

    // Slot 0 is emptied by id 0. Unlike the convoy, which is told with -1 when it closes, the town
    // sends no message.
    fromHost(Bytes().u8(73).u8(kHostSeat).u8(0).u32(0));
    EXPECT_TRUE(heard().empty()) << "closing the town tells nobody";
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[0].get(); }), nullptr);
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(ObserveRequestsTest, TheOpenConvoyIsToldWithItsIdOrMinusOne)
{
    const std::uint32_t convoy = id([](Records& r) { return r.player->convoys.at(0).get(); });
    Database::Data* player = nullptr;
    onServer([&](Server::ServerData&, Records& r) { player = r.player; });

    fromHost(Bytes().u8(74).u8(kHostSeat).u8(0).u32(convoy));
    fromHost(Bytes().u8(74).u8(kHostSeat).u8(0).u32(0));
    fromHost(Bytes().u8(74).u8(kHostSeat).u8(1).u32(convoy));
    // Three requests, two messages: the third fills slot 1, the partner's side, and is not told.
    // The closing one reports -1, not the 0 it was sent with.
    EXPECT_EQ(heard(), (std::vector<Heard::Message>{
                           {MessageCode::TraderOpenedConvoy, player, static_cast<std::int32_t>(convoy)},
                           {MessageCode::TraderOpenedConvoy, player, -1},
                       }));
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.convoys[0].get(); }), nullptr);
    EXPECT_NE(seat(kHostSeat, [](const ClientRecord& c) { return c.convoys[1].get(); }), nullptr);
}

TEST_F(ObserveRequestsTest, ShipsTheBuildingAndTheCartTrainFillAndEmptyTheirSlots)
{
    // The ship itself, not the battle record that own0 points to.
    const std::uint32_t ship = id([](Records& r) { return r.own0->ship(); });
    const std::uint32_t building = id([](Records& r) { return RuleWorld::town(*r.world, 0).buildings.at(0).get(); });
    const std::uint32_t trek = id([](Records& r) { return r.trek; });
    struct Case {
        const char* name;
        Bytes bytes;
        bool held; // whether the slot holds a record afterwards
        const Database::Data* (*slot)(const ClientRecord&);
    };
    // The rows run in order on one seat, and each emptying row follows the one that filled the
    // slot. For ships only bit 0 of the slot byte counts: 0xFF picks slot 1, 2 picks slot 0.
    // Requests 76 and 77 have no slot byte.
    const Case cases[] = {
        {"ship slot 0", Bytes().u8(75).u8(kHostSeat).u8(0).u32(ship), true,
         [](const ClientRecord& c) -> const Database::Data* { return c.ships[0].get(); }},
        {"ship slot 1 by bit 0", Bytes().u8(75).u8(kHostSeat).u8(0xFF).u32(ship), true,
         [](const ClientRecord& c) -> const Database::Data* { return c.ships[1].get(); }},
        {"ship slot 0 emptied", Bytes().u8(75).u8(kHostSeat).u8(2).u32(0), false,
         [](const ClientRecord& c) -> const Database::Data* { return c.ships[0].get(); }},
        {"a building", Bytes().u8(76).u8(kHostSeat).u32(building), true,
         [](const ClientRecord& c) -> const Database::Data* { return c.building.get(); }},
        {"no building", Bytes().u8(76).u8(kHostSeat).u32(0), false,
         [](const ClientRecord& c) -> const Database::Data* { return c.building.get(); }},
        {"a cart train", Bytes().u8(77).u8(kHostSeat).u32(trek), true,
         [](const ClientRecord& c) -> const Database::Data* { return c.trek.get(); }},
        {"no cart train", Bytes().u8(77).u8(kHostSeat).u32(0), false,
         [](const ClientRecord& c) -> const Database::Data* { return c.trek.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromHost(c.bytes);
        EXPECT_EQ(seat(kHostSeat, c.slot) != nullptr, c.held);
    }
    EXPECT_TRUE(heard().empty());
}

// ---- sea battles ----

TEST_F(ObserveRequestsTest, OnlyStartingAndStoppingToWatchABattleIsToldToTheClients)
{
    const std::uint32_t battleA = id([](Records& r) { return r.battleA; });
    const std::uint32_t battleB = id([](Records& r) { return r.battleB; });
    struct Case {
        const char* name;
        std::uint32_t battle;
        bool told;
        std::uint8_t observing;
    };
    // Each row starts from the state the row before left, so the order is part of the test. Going
    // from battleA to battleB leaves observing at 1, and with nothing changed for the others no
    // update is sent.
    const Case cases[] = {
        {"none to none", 0, false, 0},
        {"none to a battle", battleA, true, 1},
        {"the same battle again", battleA, false, 1},
        {"one battle to another", battleB, false, 1},
        {"a battle to none", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = clientUpdates();
        fromHost(Bytes().u8(78).u8(kHostSeat).u32(c.battle));
        EXPECT_EQ(clientUpdates() - before, c.told ? 1u : 0u);
        EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.info.observing; }), c.observing);
        // Checks only that a battle is held or not, not which one.
        EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.seaBattle != nullptr; }), c.battle != 0);
    }
}

TEST_F(ObserveRequestsTest, AShipNoLongerWatchedIsSteeredByTheBattleUnlessItIsSinking)
{
    const std::uint32_t own0 = id([](Records& r) { return r.own0; });
    const std::uint32_t own1 = id([](Records& r) { return r.own1; });
    const std::uint32_t enemy = id([](Records& r) { return r.enemy; });
    // The seat steers its ships itself.
    onServer([](Server::ServerData&, Records& r) {
        // Switched off first, so that a later true can only come from the server handing the ship
        // back.
        r.own0->setAutoSteering(false);
        r.own1->setAutoSteering(false);
    });
    EXPECT_TRUE(m_world->clientAgrees());

    fromHost(Bytes().u8(79).u8(kHostSeat).u32(own0));
    fromHost(Bytes().u8(79).u8(kHostSeat).u32(own0)); // the same ship: nothing
    onServer([](Server::ServerData&, Records& r) { EXPECT_FALSE(r.own0->autoSteering()); });
    // Moving on to own1 is what hands own0 back; own1 itself keeps its steering while it is
    // watched.
    fromHost(Bytes().u8(79).u8(kHostSeat).u32(own1));
    onServer([](Server::ServerData& server, Records& r) {
        EXPECT_TRUE(r.own0->autoSteering()) << "the battle steers it again";
        EXPECT_FALSE(r.own1->autoSteering());
        EXPECT_EQ(server.clients().at(kHostSeat)->battleShip.get(), r.own1);
        // Set before the next request, because the state counts at the moment the seat turns away
        // from the ship.
        r.own1->setState(SeaBattleShip::kStateSinking);
    });
    fromHost(Bytes().u8(79).u8(kHostSeat).u32(enemy));
    onServer([](Server::ServerData&, Records& r) { EXPECT_FALSE(r.own1->autoSteering()) << "it is sinking"; });
    EXPECT_TRUE(m_world->clientAgrees());

    // Watching none lets the ship go without handing it back.
    onServer([](Server::ServerData&, Records& r) { r.enemy->setAutoSteering(false); });
    fromHost(Bytes().u8(79).u8(kHostSeat).u32(0));
    onServer([](Server::ServerData& server, Records& r) {
        EXPECT_EQ(server.clients().at(kHostSeat)->battleShip, nullptr);
        EXPECT_FALSE(r.enemy->autoSteering());
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- who may ask ----

TEST_F(ObserveRequestsTest, ARequestChangesOnlyItsSendersSeat)
{
    const std::uint32_t town1 = id([](Records& r) { return &RuleWorld::town(*r.world, 1); });
    const std::uint32_t battleA = id([](Records& r) { return r.battleA; });
    Database::Data* rival = nullptr;
    onServer([&](Server::ServerData&, Records& r) { rival = r.rival; });

    // A peer naming the host's seat changes its own.
    send(kRivalGuid, Bytes().u8(73).u8(kHostSeat).u8(0).u32(town1));
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[0] != nullptr; }), false);
    EXPECT_EQ(seat(kRivalSeat, [](const ClientRecord& c) { return c.towns[0] != nullptr; }), true);
    // The message names the rival as well, so the trader is taken from the sender's seat and not
    // from the seat byte.
    EXPECT_EQ(heard(), (std::vector<Heard::Message>{{MessageCode::TraderOpenedTown, rival,
                                                      static_cast<std::int32_t>(town1)}}));
    send(kRivalGuid, Bytes().u8(78).u8(kHostSeat).u32(battleA));
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.info.observing; }), 0);
    EXPECT_EQ(seat(kRivalSeat, [](const ClientRecord& c) { return c.info.observing; }), 1);

    // The host naming a seat nobody holds changes nothing and tells nobody.
    const std::size_t before = clientUpdates();
    // Only seats 0 and 1 are taken. If the host's own seat were used in place of 7, it would start
    // watching battleA and the count would rise by one.
    fromHost(Bytes().u8(78).u8(7).u32(battleA));
    fromHost(Bytes().u8(73).u8(7).u8(0).u32(town1));
    EXPECT_EQ(clientUpdates(), before);
    EXPECT_TRUE(heard().empty());
    // Naming a foreign or an empty seat does not cost the sender its connection.
    EXPECT_TRUE(harness().droppedPeers().empty());
}

} // namespace
