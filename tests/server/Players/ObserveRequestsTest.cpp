// The observation requests as the server reads them from a client's stream: what a seat looks at,
// the mission logics told of an opened town or convoy, the other clients told when a seat starts
// or stops watching a sea battle, a battle ship given back to the battle's steering, and a request
// that may change only its sender's own seat.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Players/ObserveRequests.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Request/ObserveRequests.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Database::SeaBattleShip;
using Server::ClientRecord;
using Server::MessageCode;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;

// Names the peer both when it is seated in the constructor and when it sends through fromPeer(),
// so the two uses must keep the same value.
constexpr std::uint64_t kRivalGuid = 0xB0B0; // the second player's seat
// A seat's number is also its index in the server's client list, which is how seat() below finds
// its record.
constexpr std::uint8_t kHostSeat = 0;
constexpr std::uint8_t kRivalSeat = 1;

// Plain pointers that own nothing. The battle and ship fields stay null unless the world holds
// exactly two sea battles, and trek stays null if the player has none.
struct Records {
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
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    r.rival = w.traders().back().get();
    // A world set up differently leaves the fields null, which the fixture's constructor reports,
    // instead of failing on an index here.
    if (w.seaBattles().size() == 2) {
        r.battleA = w.seaBattles()[0].get();
        r.battleB = w.seaBattles()[1].get();
        // The order follows the constructor, which adds the ships of a battle's first convoy
        // before those of the second. Indices 0 and 1 are the player's and index 2 the merchant's
        // as long as the player's first convoy has two ships.
        r.own0 = r.battleA->ships().at(0).get();
        r.own1 = r.battleA->ships().at(1).get();
        r.enemy = r.battleA->ships().at(2).get();
    }
    r.trek = r.player->treks.empty() ? nullptr : r.player->treks.front().get();
    return r;
}

// The rule world with a second human player, two sea battles and a cart train of the player. The
// host's seat plays the player, the rival's seat the second player.
class ObserveRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    // The world is completed in the plan, before the server runs with it: first the second player,
    // then the battles, last the cart train. The second player must stay the last trader added,
    // because recordsOf() finds him at the end of the list.
    ObserveRequestsTest()
        : RequestFixture(
              [](TestSupport::TestWorld& plan) {
                  Database::World& world = plan.world();
                  plan.trader({.home = 1, .player = true, .money = 1000});
                  // Pairs of convoy indices in the plan: convoy 0 meets convoy 2 in the first
                  // battle and convoy 1 meets convoy 3 in the second. Convoys 0 and 1 are both the
                  // player's, so he fights in both battles.
                  const std::pair<std::size_t, std::size_t> parties[] = {{0, 2}, {1, 3}};
                  for (const auto& [first, second] : parties) {
                      auto battle = Core::makeRef<Database::SeaBattle>();
                      battle->initialize(&world, &plan.convoyAt(first), &plan.convoyAt(second), 0,
                                         Database::SeaBattle::kNoOutcome);
                      // The first party's ships go into the list before the second's, and
                      // recordsOf() relies on that when it picks ships by index.
                      for (Database::Convoy* convoy : {&plan.convoyAt(first), &plan.convoyAt(second)}) {
                          for (const auto& ship : convoy->ships()) {
                              auto fighting = Core::makeRef<SeaBattleShip>();
                              fighting->initialize(battle.get(), ship.get());
                              battle->ships().push_back(fighting);
                          }
                      }
                      world.seaBattles().push_back(battle);
                  }
                  auto goods = Core::makeRef<Database::GoodsContainer>();
                  goods->setCapacity(100);
                  // The reference made here ends with the statement, so it is initialize() that
                  // enters the train with its trader. recordsOf() then finds it in the player's
                  // list, which the constructor checks.
                  Core::makeRef<Database::Trek>()->initialize(&plan.traderAt(3), 0, &plan.townAt(0), goods.get(), 0);
              },
              RuleWorld::kNoRunAhead)
    {
        seatHost();
        // The host was seated first, so the peer gets seat 1. The tests address it by that number,
        // hence the check.
        EXPECT_EQ(seatPeer(kRivalGuid, lastTrader), kRivalSeat);
        run([this](Server::ServerData& server, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_NE(r.battleA, nullptr);
            EXPECT_NE(r.trek, nullptr);
            EXPECT_NE(r.rival, r.player);
            for (const MessageCode code : {MessageCode::TraderOpenedTown, MessageCode::TraderOpenedConvoy}) {
                // Registers the address of m_heard with the server's messages, so the listener
                // must stay in place until the connections are gone.
                m_connections.push_back(
                    server.messages().connect(Server::serverMessageId(code), &m_heard, &Heard::onMessage));
            }
        });
        // Lets one pass go by after the seating, before a test takes its first count.
        runPasses(1);
    }
    ~ObserveRequestsTest() override
    {
        // The connections are dropped on the server's side while the server still exists: the body
        // of a destructor runs before the members and the base fixture are destroyed. No message
        // can then reach a listener that is gone.
        run([this](Server::ServerData&, Database::World&) { m_connections.clear(); });
    }

    struct Heard {
        struct Message {
            MessageCode code;
            Database::Data* record;
            std::int32_t value;
            // With this, whole lists can be compared, so a test checks the number and the order of
            // the messages along with their contents.
            bool operator==(const Message&) const = default;
        };
        std::vector<Message> messages;
        void onMessage(const Core::Message& message)
        {
            // The cast is unchecked. It holds because the constructor connects just the two codes
            // whose messages carry a record and a value; a further code must be of the same kind.
            const auto& about = static_cast<const Server::ObjectMessageBase&>(message);
            messages.push_back({about.code(), about.recordData(), about.value()});
        }
    };

    // What the seat holds, read on the server thread.
    template <class F>
    auto seat(std::uint8_t slot, F&& read)
    {
        // The result has the type that read returns and starts as its empty value. If nobody holds
        // the seat, the ASSERT below leaves the lambda alone, the test is marked as failed and the
        // caller gets null, false or 0.
        decltype(read(std::declval<const ClientRecord&>())) value{};
        run([&](Server::ServerData& server, Database::World&) {
            const ClientRecord* client = server.clients().at(slot);
            ASSERT_NE(client, nullptr);
            value = read(*client);
        });
        return value;
    }

    // Counts all such messages the client double has read so far, so a test takes the count before
    // and after and looks at the difference.
    std::size_t clientUpdates() { return harness().client().fieldsOf(Sv2ClActionType::NetClient).size(); }
    std::vector<Heard::Message> heard()
    {
        // Hands out the messages and empties the list in one step, so each call gives what came
        // since the last one. It runs on the server's side, where onMessage() fills the list.
        return look([this](Server::ServerData&, Database::World&) { return std::exchange(m_heard.messages, {}); });
    }

    // Declared before the connections and thus destroyed after them, so the listener outlives
    // whatever still points to it.
    Heard m_heard;
    std::vector<Core::MessageQueue::ConnectionRef> m_connections;
};

// ---- towns and convoys ----

TEST_F(ObserveRequestsTest, AnOpenedTownTellsTheLogicsAndTheMarketPartnerTellsNobody)
{
    // The message carries the town's id as its value and the trader as its record, so the id is
    // fetched beforehand for the comparison.
    const std::uint32_t town1 = id([](Database::World& w) { return &RuleWorld::town(w, 1); });
    Database::Data* trader = nullptr;
    Database::Town* towns[3] = {};
    run([&](Server::ServerData&, Database::World& w) {
        trader = player(w);
        for (std::size_t t = 0; t < 3; ++t) {
            towns[t] = &RuleWorld::town(w, t);
        }
    });
    // An empty optional sends a null town, which closes the slot.
    const auto open = [this](std::uint8_t slot, std::optional<std::size_t> town) {
        fromHost([=](Database::World& w) {
            return Shared::ObserveTownRequest{
                .seat = kHostSeat, .slot = slot, .town = town ? &RuleWorld::town(w, *town) : nullptr};
        });
    };

    open(0, 1);
    EXPECT_EQ(heard(), (std::vector<Heard::Message>{{MessageCode::TraderOpenedTown, trader,
                                                      static_cast<std::int32_t>(town1)}}));
    // Slot 3 has bit 0 set and so means slot 1, the market partner. The two checks below show town
    // 1 still in slot 0 and town 2 in slot 1.
    open(3, 2); // bit 0 alone chooses the slot
    EXPECT_TRUE(heard().empty()) << "the market partner offers no missions";
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[0].get(); }), towns[1]);
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[1].get(); }), towns[2]);

    // Slot 0 would have been told on opening, so the silence here is due to the missing town and
    // not to the slot.
    open(0, std::nullopt);
    EXPECT_TRUE(heard().empty()) << "closing the town tells nobody";
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[0].get(); }), nullptr);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(ObserveRequestsTest, TheOpenConvoyIsToldWithItsIdOrMinusOne)
{
    const std::uint32_t convoy = id([](Database::World& w) { return player(w)->convoys.at(0).get(); });
    Database::Data* const trader =
        look([](Server::ServerData&, Database::World& w) -> Database::Data* { return player(w); });
    const auto observe = [this](std::uint8_t slot, bool theConvoy) {
        fromHost([=](Database::World& w) {
            return Shared::ObserveConvoyRequest{
                .seat = kHostSeat, .slot = slot, .convoy = theConvoy ? player(w)->convoys.at(0).get() : nullptr};
        });
    };

    // Three requests and two messages: opening slot 0 sends the convoy's id, closing it sends -1,
    // and slot 1 sends nothing. This differs from the towns, where closing is silent.
    observe(0, true);
    observe(0, false);
    observe(1, true);
    EXPECT_EQ(heard(), (std::vector<Heard::Message>{
                           {MessageCode::TraderOpenedConvoy, trader, static_cast<std::int32_t>(convoy)},
                           {MessageCode::TraderOpenedConvoy, trader, -1},
                       }));
    // Slot 0 was emptied by the second request, while the convoy in slot 1 is held although nobody
    // was told of it.
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.convoys[0].get(); }), nullptr);
    EXPECT_NE(seat(kHostSeat, [](const ClientRecord& c) { return c.convoys[1].get(); }), nullptr);
}

TEST_F(ObserveRequestsTest, ShipsTheBuildingAndTheCartTrainFillAndEmptyTheirSlots)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool held; // whether the slot holds a record afterwards
        // A plain function pointer, so the lambdas in the table must capture nothing. Each names
        // the common base as its return type, because the slots hold records of different types.
        const Database::Data* (*slot)(const ClientRecord&);
    };
    // The cases build on each other: every emptying follows the case that filled the same slot, so
    // it shows a change and not merely the initial state. Of the ship's slot numbers bit 0 counts:
    // 0xFF means slot 1 and 2 means slot 0.
    const Case cases[] = {
        {"ship slot 0", requestBytes([](Database::World& w) {
             return Shared::ObserveShipRequest{.seat = kHostSeat, .slot = 0, .ship = recordsOf(w).own0->ship()};
         }),
         true, [](const ClientRecord& c) -> const Database::Data* { return c.ships[0].get(); }},
        {"ship slot 1 by bit 0", requestBytes([](Database::World& w) {
             return Shared::ObserveShipRequest{.seat = kHostSeat, .slot = 0xFF, .ship = recordsOf(w).own0->ship()};
         }),
         true, [](const ClientRecord& c) -> const Database::Data* { return c.ships[1].get(); }},
        {"ship slot 0 emptied", requestBytes(Shared::ObserveShipRequest{.seat = kHostSeat, .slot = 2}), false,
         [](const ClientRecord& c) -> const Database::Data* { return c.ships[0].get(); }},
        {"a building", requestBytes([](Database::World& w) {
             return Shared::ObserveBuildingRequest{.seat = kHostSeat,
                                                   .building = RuleWorld::town(w, 0).buildings.at(0)};
         }),
         true, [](const ClientRecord& c) -> const Database::Data* { return c.building.get(); }},
        {"no building", requestBytes(Shared::ObserveBuildingRequest{.seat = kHostSeat}), false,
         [](const ClientRecord& c) -> const Database::Data* { return c.building.get(); }},
        {"a cart train", requestBytes([](Database::World& w) {
             return Shared::ObserveTrekRequest{.seat = kHostSeat, .train = recordsOf(w).trek};
         }),
         true, [](const ClientRecord& c) -> const Database::Data* { return c.trek.get(); }},
        {"no cart train", requestBytes(Shared::ObserveTrekRequest{.seat = kHostSeat}), false,
         [](const ClientRecord& c) -> const Database::Data* { return c.trek.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendRaw(kFromHost, c.bytes);
        EXPECT_EQ(seat(kHostSeat, c.slot) != nullptr, c.held);
    }
    // None of these requests sends one of the two messages the fixture listens to.
    EXPECT_TRUE(heard().empty());
}

// ---- sea battles ----

TEST_F(ObserveRequestsTest, OnlyStartingAndStoppingToWatchABattleIsToldToTheClients)
{
    struct Case {
        const char* name;
        // A pointer to a member, since the battles are known only inside the server's world. It is
        // applied to fresh Records when the request is sent.
        Database::SeaBattle* Records::* battle; // none for no battle
        bool told;
        std::uint8_t observing;
    };
    // The order matters, as each case starts from the state the one before it left. Going from
    // battle A to battle B keeps observing at 1, so the other clients have nothing to learn from
    // it.
    const Case cases[] = {
        {"none to none", nullptr, false, 0},
        {"none to a battle", &Records::battleA, true, 1},
        {"the same battle again", &Records::battleA, false, 1},
        {"one battle to another", &Records::battleB, false, 1},
        {"a battle to none", nullptr, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = clientUpdates();
        fromHost([&](Database::World& w) {
            return Shared::ObserveSeaBattleRequest{.seat = kHostSeat,
                                                   .battle = c.battle ? recordsOf(w).*c.battle : nullptr};
        });
        // The difference must be exactly one or zero; a message sent twice would fail as well.
        EXPECT_EQ(clientUpdates() - before, c.told ? 1u : 0u);
        EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.info.observing; }), c.observing);
        // The flag the clients are told of and the battle the seat holds are checked separately,
        // since a switch of battles changes the second without the first.
        EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.seaBattle != nullptr; }), c.battle != nullptr);
    }
}

// A seat watches only a battle its trader fights in, so only such a seat's speed vote counts as a
// fighter's; any seat stops watching.
TEST_F(ObserveRequestsTest, ASeatWatchesOnlyABattleItsTraderFightsIn)
{
    // Returns a function that builds the request from the server's world; a null member stands for
    // no battle.
    const auto watch = [](Database::SeaBattle* Records::* battle) {
        return [battle](Database::World& w) {
            return Shared::ObserveSeaBattleRequest{.seat = kRivalSeat, .battle = battle ? recordsOf(w).*battle : nullptr};
        };
    };
    const auto watching = [this](std::uint8_t slot) {
        return seat(slot, [](const ClientRecord& c) { return c.seaBattle != nullptr; });
    };
    const auto summary = [this] {
        return look([](Server::ServerData& server, Database::World&) { return server.clients().voteSummary(); });
    };
    // The host fights battle A and does not vote to speed it up; the rival votes.
    fromHost([](Database::World& w) { return Shared::ObserveSeaBattleRequest{.seat = kHostSeat, .battle = recordsOf(w).battleA}; });
    ASSERT_TRUE(watching(kHostSeat));
    // The rival's vote is set directly in the client list. With the host fighting and not voting,
    // the summary must be false, and it would show if the rival began to count as a fighter.
    run([](Server::ServerData& server, Database::World&) { server.clients().setBattleSpeedVote(1, kRivalSeat); });
    runPasses(1);
    ASSERT_FALSE(summary());

    const std::size_t before = clientUpdates();
    // The rival's trader takes part in neither battle, since they are fought by the player, the
    // merchant and the pirate. Both requests must leave his seat without a battle.
    for (auto battle : {&Records::battleA, &Records::battleB}) {
        fromPeer(kRivalGuid, watch(battle));
        EXPECT_FALSE(watching(kRivalSeat));
    }
    EXPECT_EQ(clientUpdates(), before) << "nothing changed, nobody is told";
    EXPECT_FALSE(summary()) << "the fighter's vote stands";

    // The host fights battle B too and may switch to it; stopping to watch is anybody's.
    fromHost([](Database::World& w) { return Shared::ObserveSeaBattleRequest{.seat = kHostSeat, .battle = recordsOf(w).battleB}; });
    EXPECT_TRUE(seat(kHostSeat, [](const ClientRecord& c) { return c.seaBattle != nullptr; }));
    fromHost([](Database::World&) { return Shared::ObserveSeaBattleRequest{.seat = kHostSeat}; });
    EXPECT_FALSE(watching(kHostSeat));
    // The rival watches nothing at this point, and asking to stop is still accepted without any
    // effect on him.
    fromPeer(kRivalGuid, watch(nullptr));
    EXPECT_FALSE(watching(kRivalSeat));
    // A refused request changes nothing, but it does not cost the sender his connection either.
    EXPECT_TRUE(harness().droppedPeers().empty());
}

TEST_F(ObserveRequestsTest, AShipNoLongerWatchedIsSteeredByTheBattleUnlessItIsSinking)
{
    const auto watch = [this](SeaBattleShip* Records::* ship) {
        fromHost([=](Database::World& w) {
            return Shared::ObserveSeaBattleShipRequest{.seat = kHostSeat, .ship = ship ? recordsOf(w).*ship : nullptr};
        });
    };
    // The seat steers its ships itself.
    run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        // Both ships are taken off automatic steering first, so that a true found later can come
        // only from the ship being given back.
        r.own0->setAutoSteering(false);
        r.own1->setAutoSteering(false);
    });
    EXPECT_TRUE(clientAgrees());

    watch(&Records::own0);
    // If the same ship counted as a change, it would be given back here and the check below would
    // find it steered by the battle.
    watch(&Records::own0); // the same ship: nothing
    run([](Server::ServerData&, Database::World& w) { EXPECT_FALSE(recordsOf(w).own0->autoSteering()); });
    // Moving on to another ship is what gives the previous one back; the newly watched ship keeps
    // the steering it had.
    watch(&Records::own1);
    run([](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_TRUE(r.own0->autoSteering()) << "the battle steers it again";
        EXPECT_FALSE(r.own1->autoSteering());
        EXPECT_EQ(server.clients().at(kHostSeat)->battleShip.get(), r.own1);
        // Set while the seat still watches this ship, so that the next change of ship finds it
        // sinking and leaves its steering as it is.
        r.own1->setState(SeaBattleShip::kStateSinking);
    });
    watch(&Records::enemy);
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_FALSE(recordsOf(w).own1->autoSteering()) << "it is sinking";
    });
    EXPECT_TRUE(clientAgrees());

    // Watching none lets the ship go without handing it back.
    run([](Server::ServerData&, Database::World& w) { recordsOf(w).enemy->setAutoSteering(false); });
    // The enemy ship was taken off automatic steering just before. It must stay so, which shows
    // that watching no ship differs from moving on to another one.
    watch(nullptr);
    run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(server.clients().at(kHostSeat)->battleShip, nullptr);
        EXPECT_FALSE(recordsOf(w).enemy->autoSteering());
    });
    EXPECT_TRUE(clientAgrees());
}

// ---- who may ask ----

TEST_F(ObserveRequestsTest, ARequestChangesOnlyItsSendersSeat)
{
    const std::uint32_t town1 = id([](Database::World& w) { return &RuleWorld::town(w, 1); });
    Database::Data* const rival =
        look([](Server::ServerData&, Database::World& w) -> Database::Data* { return lastTrader(w); });
    // The seat written into the request is a parameter of its own, so it can differ from the seat
    // of the sender.
    const auto openTown = [](std::uint8_t seat) {
        return [seat](Database::World& w) {
            return Shared::ObserveTownRequest{.seat = seat, .slot = 0, .town = &RuleWorld::town(w, 1)};
        };
    };
    const auto watchBattle = [](std::uint8_t seat) {
        return [seat](Database::World& w) {
            return Shared::ObserveSeaBattleRequest{.seat = seat, .battle = recordsOf(w).battleA};
        };
    };

    // A peer naming the host's seat changes its own.
    fromPeer(kRivalGuid, openTown(kHostSeat));
    // The seat named in a peer's request does not count: the town lands in the sender's own slot
    // and the host's stays empty. The message below names the rival's trader accordingly.
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.towns[0] != nullptr; }), false);
    EXPECT_EQ(seat(kRivalSeat, [](const ClientRecord& c) { return c.towns[0] != nullptr; }), true);
    EXPECT_EQ(heard(), (std::vector<Heard::Message>{{MessageCode::TraderOpenedTown, rival,
                                                      static_cast<std::int32_t>(town1)}}));
    // The host's battle, named for the host's seat: the rival fights in it not, so neither seat
    // watches it.
    fromPeer(kRivalGuid, watchBattle(kHostSeat));
    // Were the request carried out for the seat it names, the host would now be watching, since
    // his trader does fight in battle A.
    EXPECT_EQ(seat(kHostSeat, [](const ClientRecord& c) { return c.info.observing; }), 0);
    EXPECT_EQ(seat(kRivalSeat, [](const ClientRecord& c) { return c.info.observing; }), 0);

    // The host naming a seat nobody holds changes nothing and tells nobody.
    const std::size_t before = clientUpdates();
    // Seat 7 is held by nobody. The host's own seat must not take its place, so there is neither a
    // client update nor a message about an opened town.
    fromHost(watchBattle(7));
    fromHost(openTown(7));
    EXPECT_EQ(clientUpdates(), before);
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(harness().droppedPeers().empty());
}

} // namespace
