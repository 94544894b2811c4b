// The ship requests as the server reads them from a client's stream: moving ships between convoys
// and towns (crews handed over, empty convoys removed), forming a convoy from a laid-up ship,
// upgrading, ordering, buying, repairing, selling, arming and cancelling ships, and what a sender
// that does not own the records may not do.
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipOrder.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/PlayerData.h"
#include "server/ClientList.h"
#include "server/ShipRequests.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/Ship/ShipPlaces.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using TestSupport::RuleWorld;

// Plays ship requests against a running server and checks the records as well as what the client
// reads back. start() builds a fresh world, registers host and peer, links each to its trader and
// marks how far the client has read; it has to come before the other helpers. A test then looks up
// network ids with id(), sends raw request bytes through fromHost or fromPeer, which also run a
// pass, and inspects the outcome on the server thread with onServer. readSinceStart counts the
// actions that came back, and clientAgrees compares the client's world with the server's.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::uint8_t kShipyardBuilding = 25;
constexpr std::uint16_t kMaxCrew = 20;
// Crews aboard are counted in thousandths of a sailor, so the full crew of 20 is 20000, while a
// town's market counts whole sailors.
constexpr std::uint32_t kFullCrew = kMaxCrew * 1000;
constexpr std::uint32_t kHull = 100000;
constexpr std::uint8_t kGuns = 4;
constexpr std::uint8_t kMetal = 8;

Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// The two crew figures use different units: the maximum is set in whole sailors, the present crew
// in thousandths. The hull starts undamaged; start() halves it afterwards for the one ship that
// needs a repair.
void fitOut(Database::Ship& ship, std::uint32_t crew, std::uint8_t guns)
{
    ship.setValueS(kMaxCrew);
    ship.setValueR(crew);
    ship.setMaximumHitPoints(kHull);
    ship.setHitPoints(kHull);
    ship.setValueByte(guns);
}

// The records the tests name, found on the server thread.
struct Records {
    Database::Trader* player = nullptr;   // slot 0, the host's client
    Database::Trader* second = nullptr;   // slot 1, a peer
    Database::Town* town0 = nullptr;      // with the shipyard
    Database::Town* town1 = nullptr;
    Database::Convoy* pair = nullptr;     // the player's two armed ships in town 0
    Database::Convoy* lone = nullptr;     // the player's one ship in town 0
    Database::Convoy* secondConvoy = nullptr; // the second player's in town 0
    Database::Ship* laidUp = nullptr;     // the player's, damaged, in town 0
    Database::Ship* offered = nullptr;    // the shipyard's
};

// Looks the records up anew on each call, because requests move, end and create them. A field is
// null when its record is no longer where the search expects it, and the tests use that: lone
// turns null once its convoy has ended, offered once the shipyard has no ship.
Records recordsOf(Database::World& w)
{
    Records r;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The second player is the trader that start() adds to the plan last, so this holds only as
    // long as no trader is created after it.
    r.second = w.traders().back().get();
    r.town0 = &RuleWorld::town(w, 0);
    r.town1 = &RuleWorld::town(w, 1);
    // The pair is known by its place as the player's first convoy, not by its size, so it is still
    // found after one of its ships has left.
    r.pair = r.player->convoys.at(0).get();
    for (const auto& convoy : r.player->convoys) {
        // The last match wins. A convoy formed from the laid-up ship is also the player's, in town
        // 0 and of one ship, so after request 94 lone may name that one instead.
        if (convoy && convoy.get() != r.pair && convoy->location() == r.town0 && convoy->ships().size() == 1) {
            r.lone = convoy.get();
        }
    }
    r.secondConvoy = r.second->convoys.empty() ? nullptr : r.second->convoys.at(0).get();
    for (const auto& ship : r.town0->dataPart->laidUpShips) {
        // Keeps the first match. A ship the player buys is laid up in the same town, and the
        // checks made after the purchase still have to mean the damaged one.
        if (ship && ship->owner() == r.player && r.laidUp == nullptr) {
            r.laidUp = ship.get();
        }
    }
    r.offered = r.town0->shipYard->ships().empty() ? nullptr : r.town0->shipYard->ships().front().get();
    return r;
}

struct Options {
    bool waitingCaptain = false; // a captain of the player waits in town 0
};

// The rule world with a shipyard building in town 0, the player's second convoy there (one ship),
// a second player (slot 1, a peer) with a convoy there, a laid-up damaged ship of the player and a
// ship the shipyard offers. Every fleet ship has 20 sailors of 20 and the pair's ships 4 guns.
class ShipRequestsTest : public ::testing::Test {
protected:
    // Can be called several times in one test. Tests that loop over cases do so to give each case
    // an untouched world, and ids taken before the call mean nothing after it.
    void start(Options options = {})
    {
        m_world.reset(); // its singletons go back before the next world puts in its own
        m_world = std::make_unique<RuleWorld>([options](TestSupport::TestWorld& plan) {
            // Index 3 is the player's place in the plan. The trader added below comes after it as
            // index 4, which is the owner the second of the new convoys names.
            Database::Trader& player = plan.traderAt(3);
            Database::Town& town0 = plan.townAt(0);
            plan.trader({.home = 0, .player = true, .money = 50000});
            plan.building({.town = 0, .type = kShipyardBuilding});
            plan.convoy({.owner = 3, .town = 0, .cargo = true, .ships = 1, .captain = true})
                .convoy({.owner = 4, .town = 0, .cargo = true, .ships = 1});
            town0.shipYard->setShortA(0xFFFF);
            town0.shipYard->setShortB(0xFFFF);
            // Convoy 0 is the pair; 4 and 5 are the two convoys just added, the player's and the
            // second player's. Only the pair gets guns, which the arming tests need.
            for (std::size_t c : {0u, 4u, 5u}) {
                for (const auto& ship : plan.convoyAt(c).ships()) {
                    fitOut(*ship, kFullCrew, c == 0 ? kGuns : 0);
                }
                // The ships were refitted directly, so the convoy has to work out its own figures
                // again from them.
                plan.convoyAt(c).recalculate();
            }
            auto laidUp = Core::makeRef<Database::Ship>();
            laidUp->setType(0);
            laidUp->setOwner(&player);
            fitOut(*laidUp, 0, 0);
            // Half the hull is missing, 50000 of 100000, so that a repair has something to charge
            // and to take time for.
            laidUp->setHitPoints(kHull / 2);
            Shared::ShipPlaces::layUp(*laidUp, town0);
            auto offered = Core::makeRef<Database::Ship>();
            offered->setType(0);
            fitOut(*offered, 0, 0);
            town0.shipYard->addShip(offered.get());
            if (options.waitingCaptain) {
                auto captain = Core::makeRef<Database::Captain>();
                // The captain is tied to a convoy of the player, yet he stands in the town's list,
                // where the forming of a new convoy can pick him up.
                captain->assignCommand(&plan.convoyAt(0));
                captain->setTown(&town0);
                town0.dataPart->captains.push_back(captain);
            }
        });
        m_world->run([](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            // The host has to be added first: slots are given in order, and the links below rely
            // on the host having slot 0 and the peer slot 1.
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(clients.add(clientInfo(kPeerGuid)), 1);
            const Records r = recordsOf(w);
            // The tests use these three without asking again, so a plan that failed to produce
            // them is reported here and not as a crash later.
            ASSERT_NE(r.lone, nullptr);
            ASSERT_NE(r.laidUp, nullptr);
            ASSERT_NE(r.offered, nullptr);
            // The link decides for whom a client may act. The ownership tests rest on it: the host
            // speaks for the player, the peer for the second player.
            clients.linkTrader(0, r.player);
            clients.linkTrader(1, r.second);
        });
        // One pass lets the client read what the set-up caused. The mark is taken only after it,
        // so readSinceStart counts what the test's own requests bring about.
        harness().runPasses(1);
        m_readBefore = harness().client().actionsRead().size();
    }

    TestSupport::ServerThreadHarness& harness() { return m_world->harness(); }

    template <class F>
    void onServer(F&& f)
    {
        // The records are valid only inside the call. A test that needs one later keeps its
        // network id or copies the value out through a captured reference, which is filled by the
        // time run() returns.
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // The network id of the record the pick names.
    template <class F>
    std::uint32_t id(F&& pick)
    {
        // Stays 0 if the pick finds no record. On the wire 0 stands for no record as well, so a
        // failed lookup would turn into a different request, not into an error.
        std::uint32_t found = 0;
        onServer([&](Server::ServerData& server, Records& r) {
            const Database::Data* record = pick(r);
            found = record != nullptr ? server.translation().idOf(*record) : 0;
        });
        return found;
    }

    // Sends and runs one pass, so when this returns the server has handled the request and the
    // tests can check its effect at once.
    void fromHost(const TestSupport::Bytes& bytes)
    {
        harness().sendFromHost(bytes.get());
        harness().runPasses(1);
    }
    void fromPeer(const TestSupport::Bytes& bytes)
    {
        // The guid is what makes this the peer's request; the same bytes from the host would be
        // judged by the player's rights.
        harness().sendFromPeer(kPeerGuid, bytes.get());
        harness().runPasses(1);
    }

    // Counts over the whole time since start(), not since the last request, so a test with several
    // requests checks the total.
    std::size_t readSinceStart(Shared::Sv2ClActionType type)
    {
        std::size_t count = 0;
        const auto& read = harness().client().actionsRead();
        for (std::size_t i = m_readBefore; i < read.size(); ++i) {
            // The client keeps the type as the byte it read, so the enum value is narrowed to a
            // byte before the two are compared.
            count += read[i].type == static_cast<std::uint8_t>(type) ? 1 : 0;
        }
        return count;
    }

    std::int32_t playerMoney()
    {
        std::int32_t money = 0;
        onServer([&](Server::ServerData&, Records& r) { money = r.player->money(); });
        return money;
    }

    // Empty until start() has run, so every helper that reaches the world or the harness needs
    // that call first.
    std::unique_ptr<RuleWorld> m_world;
    std::size_t m_readBefore = 0;
};

// ---- Wire forms ----

TEST_F(ShipRequestsTest, TheTransferReadsATownOnlyAfterAConvoyIdOfZero)
{
    // The translation below is empty, so the ids 7, 9 and 3 lead to no record. The reader must
    // therefore choose by the number itself: 9 is not 0, so no town follows and 8 bytes are read;
    // after a 0 the town's 4 bytes follow, which makes 12.
    start();
    Shared::Translation translation;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t read; // bytes after the type byte
    };
    const std::vector<Case> cases = {
        {"to a convoy", TestSupport::Bytes().u32(7).u32(9).get(), 8},
        {"to a town", TestSupport::Bytes().u32(7).u32(0).u32(3).get(), 12},
    };
    for (const Case& c : cases) {
        Shared::ActionReader in(std::span<const std::uint8_t>(c.bytes), Serialization::ReadMode::Checked);
        Server::ServerActionShipTransfer request;
        request.read(translation, in);
        EXPECT_FALSE(in.failed()) << c.name;
        EXPECT_EQ(in.offset(), c.read) << c.name << ": an unknown convoy id still names a convoy";
    }

    // Written without a convoy: the town follows the convoy's 0.
    Shared::Cl2SvActionQueue queue;
    // A default request has neither ship, convoy nor town. It is written as the type byte and
    // three ids of 0, 13 bytes in all.
    queue.append(new Server::ServerActionShipTransfer(Shared::ShipTransferRequest{}));
    std::vector<std::uint8_t> written;
    queue.serialize(translation, written);
    EXPECT_EQ(written, TestSupport::Bytes().u8(93).u32(0).u32(0).u32(0).get());
}

TEST_F(ShipRequestsTest, AConvoyNameIsBoundedByTheBytesLeft)
{
    start();
    Shared::Translation translation;
    // Ship, ignored byte, name count, units, selecting slot.
    const std::vector<std::uint8_t> named =
        TestSupport::Bytes().u32(5).u8(0).u32(3).u16('H').u16('i').u16(0).u8(2).get();
    Shared::ActionReader in(std::span<const std::uint8_t>(named), Serialization::ReadMode::Checked);
    Server::ServerActionShipCreateConvoy request;
    request.read(translation, in);
    EXPECT_FALSE(in.failed());
    // The count of 3 covers H, i and the closing zero, so the request takes 4 + 1 + 4 + 6 + 1 = 16
    // bytes and nothing is left over.
    EXPECT_EQ(in.offset(), named.size());
    // The ship shows as #0 because id 5 has no record in the empty translation; the name comes
    // without its closing zero.
    EXPECT_EQ(request.describe(), "ref #0, zero, wstr \"Hi\", u8 2");

    // A count beyond the bytes left refuses a peer's stream.
    const std::vector<std::uint8_t> tooLong = TestSupport::Bytes().u32(5).u8(0).u32(1000).u16('H').u8(2).get();
    // 1000 units would take 2000 bytes, but only 3 are left after the count, so the reader has to
    // fail instead of reading on.
    Shared::ActionReader checked(std::span<const std::uint8_t>(tooLong), Serialization::ReadMode::Checked);
    Server::ServerActionShipCreateConvoy refused;
    refused.read(translation, checked);
    EXPECT_TRUE(checked.failed());
}

// ---- 93: transfer ----

struct HandOver {
    const char* name;
    bool lone;                  // the lone ship leaves (else the first of the pair)
    std::uint32_t leavingCrew;  // thousandths
    std::uint32_t otherCrew;    // the pair's other ship, thousandths
    std::uint32_t otherAfter;
    // In whole sailors, unlike the crews above. When the lone ship leaves, otherCrew and
    // otherAfter are not used.
    std::uint32_t sailorsGain;
};

// The crew goes to the convoy's other ships as far as they have room, counted in whole sailors,
// and what is left goes to the market of the town. The ship itself ends up laid up there with no
// crew.
TEST_F(ShipRequestsTest, AShipLeavingItsConvoyHandsItsCrewToTheOthersAndTheRestToTheTown)
{
    const std::vector<HandOver> cases = {
        // The only ship: its convoy ends and its 20 sailors go to the town.
        {"the only ship", true, kFullCrew, 0, 0, 20},
        // The other ship is full: all 20 go to the town.
        {"others full", false, kFullCrew, kFullCrew, kFullCrew, 20},
        // 5.5 sailors count as 6; its 14 places take 14 of the 20, 6 go to the town.
        {"others with room", false, kFullCrew, 5500, kFullCrew, 6},
        // 14.2 leaving sailors count as 15; 20 places take them all.
        {"room for all", false, 14200, 0, 15000, 0},
    };
    for (const HandOver& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        std::uint32_t sailorsBefore = 0;
        onServer([&](Server::ServerData&, Records& r) {
            Database::Convoy& convoy = c.lone ? *r.lone : *r.pair;
            // The crews are set after start(), so each case replaces the full crews of the set-up
            // with its own.
            convoy.ships().at(0)->setValueR(c.leavingCrew);
            if (!c.lone) {
                r.pair->ships().at(1)->setValueR(c.otherCrew);
            }
            sailorsBefore = r.town0->market()->sailors();
        });
        // The id is taken before the request: afterwards the ship is no longer the first of its
        // convoy and can be found only by its id.
        const std::uint32_t ship =
            id([&](Records& r) { return c.lone ? r.lone->ships().at(0).get() : r.pair->ships().at(0).get(); });
        fromHost(TestSupport::Bytes().u8(93).u32(ship).u32(0).u32(id([](Records& r) { return r.town0; })));

        onServer([&](Server::ServerData& server, Records& r) {
            EXPECT_EQ(r.town0->market()->sailors(), sailorsBefore + c.sailorsGain);
            if (c.lone) {
                // The search finds no other one-ship convoy of the player here, because the pair
                // is left out of it by its place.
                EXPECT_EQ(r.lone, nullptr) << "the emptied convoy is gone";
            } else {
                ASSERT_EQ(r.pair->ships().size(), 1u);
                EXPECT_EQ(r.pair->ships().at(0)->valueR(), c.otherAfter);
            }
            auto* left = dynamic_cast<Database::Ship*>(server.translation().find(ship));
            ASSERT_NE(left, nullptr);
            EXPECT_EQ(left->convoy(), nullptr);
            EXPECT_EQ(left->getTown(), r.town0);
            // The whole crew has left, also in the case where a part of a sailor was rounded up.
            EXPECT_EQ(left->valueR(), 0u);
        });
        EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ConvoyDestroy), c.lone ? 1u : 0u);
        EXPECT_TRUE(m_world->clientAgrees());
    }
}

TEST_F(ShipRequestsTest, AShipJoiningAnotherConvoyEndsTheConvoyItLeftEmpty)
{
    start();
    const std::uint32_t ship = id([](Records& r) { return r.lone->ships().at(0).get(); });
    // A convoy id other than 0 ends the request, so no town is sent.
    fromHost(TestSupport::Bytes().u8(93).u32(ship).u32(id([](Records& r) { return r.pair; })));
    onServer([](Server::ServerData&, Records& r) {
        // Two ships of the pair and the one that joined. The convoy left behind has none and is
        // ended by the same request.
        EXPECT_EQ(r.pair->ships().size(), 3u);
        EXPECT_EQ(r.lone, nullptr);
    });
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ConvoyDestroy), 1u);
    EXPECT_TRUE(m_world->clientAgrees());
}

// All cases run in one world, and the counts are checked after each, so a case that did change
// something is named before the next one builds on it.
TEST_F(ShipRequestsTest, ATransferThatDoesNotFitDoesNothing)
{
    start();
    const std::uint32_t pairShip = id([](Records& r) { return r.pair->ships().at(0).get(); });
    const std::uint32_t loneShip = id([](Records& r) { return r.lone->ships().at(0).get(); });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t town1 = id([](Records& r) { return r.town1; });
    const std::uint32_t secondConvoy = id([](Records& r) { return r.secondConvoy; });
    const std::uint32_t lone = id([](Records& r) { return r.lone; });
    struct Case {
        const char* name;
        bool peer;
        TestSupport::Bytes bytes;
    };
    // The first four come from the host, the last three from the peer. An unknown convoy id must
    // not be taken for 0: it does not lay the ship up, it makes the request do nothing. The peer's
    // cases show that owning one side is not enough, be it the target convoy or the ship.
    const std::vector<Case> cases = {
        {"the town is not the convoy's", false, TestSupport::Bytes().u8(93).u32(pairShip).u32(0).u32(town1)},
        {"no town", false, TestSupport::Bytes().u8(93).u32(pairShip).u32(0).u32(0)},
        {"another trader's convoy", false, TestSupport::Bytes().u8(93).u32(pairShip).u32(secondConvoy)},
        {"a convoy id without a record", false, TestSupport::Bytes().u8(93).u32(pairShip).u32(0x7FFFFF)},
        {"a peer moving the player's ship", true, TestSupport::Bytes().u8(93).u32(loneShip).u32(0).u32(town0)},
        {"a peer moving the player's ship to its own convoy", true,
         TestSupport::Bytes().u8(93).u32(loneShip).u32(secondConvoy)},
        {"a peer moving into the player's convoy", true,
         TestSupport::Bytes().u8(93).u32(id([](Records& r) { return r.secondConvoy->ships().at(0).get(); })).u32(lone)},
    };
    for (const Case& c : cases) {
        c.peer ? fromPeer(c.bytes) : fromHost(c.bytes);
        onServer([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(r.pair->ships().size(), 2u) << c.name;
            ASSERT_NE(r.lone, nullptr) << c.name;
            EXPECT_EQ(r.lone->ships().size(), 1u) << c.name;
            EXPECT_EQ(r.secondConvoy->ships().size(), 1u) << c.name;
        });
    }
    // Covers all the cases together: the client was not told of a single transfer.
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ShipTransfer), 0u);
}

// ---- 94: a convoy from a laid-up ship ----

TEST_F(ShipRequestsTest, ANewConvoyTakesTheOwnersWaitingCaptainOrANewOne)
{
    // The new convoy needs a captain. One who waits in the town is used up first, and only without
    // him is a new one created, which shows in the number of CreateCaptain actions.
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "a captain waits" : "none waits");
        start({.waitingCaptain = waiting});
        const std::uint32_t ship = id([](Records& r) { return r.laidUp; });
        // The bytes after the ship's id are the ignored byte, a name count of 0 for no name, and
        // the selecting slot.
        fromHost(TestSupport::Bytes().u8(94).u32(ship).u8(0).u32(0).u8(0));
        EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::CreateCaptain), waiting ? 0u : 1u);
        EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::CreateConvoy), 1u);
        onServer([&](Server::ServerData&, Records& r) {
            // The new convoy is the last in the player's list.
            Database::Convoy* convoy = r.player->convoys.back().get();
            ASSERT_EQ(convoy->ships().size(), 1u);
            ASSERT_NE(convoy->captain(), nullptr);
            EXPECT_EQ(convoy->location(), r.town0);
            // Without a waiting captain the list was empty from the start, so this check carries
            // weight only in the first round.
            EXPECT_TRUE(r.town0->dataPart->captains.empty()) << "the captain left the town's list";
        });
        EXPECT_TRUE(m_world->clientAgrees());
    }
}

TEST_F(ShipRequestsTest, OnlyANameOfTwoUnitsOrMoreRenamesTheNewConvoy)
{
    struct Case {
        std::uint32_t count;
        std::vector<std::uint16_t> units;
        std::size_t renames;
    };
    // The count includes the closing zero, so 2 is the shortest name with a letter in it. Counts
    // of 0 and 1 both mean no name, and with a count of 1 no unit is sent either: the convoy is
    // still formed, so the reader takes the next byte as the slot.
    const std::vector<Case> cases = {{0, {}, 0}, {1, {}, 0}, {2, {'A', 0}, 1}, {4, {'S', 'e', 'a', 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        start();
        TestSupport::Bytes bytes;
        bytes.u8(94).u32(id([](Records& r) { return r.laidUp; })).u8(0).u32(c.count);
        for (std::uint16_t unit : c.units) {
            bytes.u16(unit);
        }
        // The last byte, the selecting slot, comes after the units, so it can be added only once
        // the name is complete.
        fromHost(bytes.u8(0));
        EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::CreateConvoy), 1u);
        EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ConvoyRename), c.renames);
        EXPECT_TRUE(m_world->clientAgrees());
    }
}

TEST_F(ShipRequestsTest, APeerCannotFormAConvoyOfThePlayersShip)
{
    start();
    fromPeer(TestSupport::Bytes().u8(94).u32(id([](Records& r) { return r.laidUp; })).u8(0).u32(0).u8(1));
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::CreateConvoy), 0u);
    // A captain must not be left behind either: the refusal comes before one is created for the
    // convoy.
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::CreateCaptain), 0u);
}

// ---- 95 to 99: the shipyard's business ----

TEST_F(ShipRequestsTest, AnUpgradeIsPaidAndTakesTheGunsMetalFromTheMarket)
{
    start();
    std::int32_t cost = 0;
    std::uint32_t metalNeeded = 0;
    std::uint32_t metalBefore = 0;
    bool possible = false;
    // Cost and metal are worked out before the request, while the ship is still at level 0, with
    // the same rule functions and tables the server has.
    onServer([&](Server::ServerData& server, Records& r) {
        const Shared::DataMgr& rules = server.rules();
        Database::Ship& ship = *r.pair->ships().at(0);
        possible = Shared::DbAccess::canUpgradeShip(rules, ship, 1, false);
        cost = Shared::DbAccess::shipUpgradeCost(rules, *r.town0, ship.type(), 1);
        const Shared::ShipTypeData* type = rules.shipType(ship.type());
        // Only the guns the new level adds need metal. With 4 more guns at 10 goods each, for
        // example, that would be 40, kept in 16 bits.
        metalNeeded = static_cast<std::uint16_t>((type->gunCount(1) - type->gunCount(0)) *
                                                 rules.upgradeTables.shipUpgrades.at(1).goodsPerGun);
        metalBefore = r.town0->market()->amount(kMetal);
        ship.setValueQ(5); // busy until a step long gone
    });
    ASSERT_TRUE(possible) << "the data set's first ship type has an upgrade level 1";
    const std::int32_t before = playerMoney();
    const std::uint32_t ship = id([](Records& r) { return r.pair->ships().at(0).get(); });
    fromHost(TestSupport::Bytes().u8(95).u32(ship).u8(1));
    EXPECT_EQ(playerMoney(), before - cost);
    onServer([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.pair->ships().at(0)->byteT(), 1);
        // The old busy step of 5 is cleared by the upgrade, and no new one is set.
        EXPECT_EQ(r.pair->ships().at(0)->valueQ(), 0u);
        // A market short of metal does not stop the upgrade; it is just emptied. If 40 are needed
        // and 30 are there, 0 remain.
        const std::uint32_t left = metalBefore >= metalNeeded ? metalBefore - metalNeeded : 0;
        EXPECT_EQ(r.town0->market()->amount(kMetal), left);
    });
    EXPECT_TRUE(m_world->clientAgrees());

    // Level 1 again is no next level; a peer cannot upgrade the player's ship.
    fromHost(TestSupport::Bytes().u8(95).u32(ship).u8(1));
    // Level 2 would be the next level by now, so it is the sender and not the level that this
    // request puts to the test.
    fromPeer(TestSupport::Bytes().u8(95).u32(ship).u8(2));
    EXPECT_EQ(playerMoney(), before - cost);
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ShipUpgrade), 1u);
}

// Runs four requests in a row on one world. The later steps build on the earlier ones, such as the
// shipyard being empty after the purchase.
TEST_F(ShipRequestsTest, AShipIsOrderedBoughtRepairedAndSold)
{
    start();
    std::int32_t buildCost = 0;
    std::int32_t offerPrice = 0;
    std::int32_t repairCost = 0;
    std::int32_t salePrice = 0;
    onServer([&](Server::ServerData& server, Records& r) {
        const Shared::DataMgr& rules = server.rules();
        // All four prices are taken before the first request, as the requests change the town, the
        // ships and the shipyard they are worked out from.
        buildCost = Shared::DbAccess::shipBuildCost(rules, *r.town0, 0);
        offerPrice = Shared::DbAccess::shipOfferPrice(rules, *r.offered);
        repairCost = Shared::DbAccess::shipRepairCost(*r.laidUp);
        salePrice = Shared::DbAccess::shipSalePrice(rules, *r.lone->ships().at(0));
        // Extra money, so that no request in the row can fail because the player is short of it.
        r.player->addMoney(200000, 0);
    });
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t offered = id([](Records& r) { return r.offered; });
    const std::uint32_t laidUp = id([](Records& r) { return r.laidUp; });
    const std::uint32_t lone = id([](Records& r) { return r.lone->ships().at(0).get(); });

    // The money is read again before each request, so each check measures that request alone.
    std::int32_t money = playerMoney();
    fromHost(TestSupport::Bytes().u8(96).u32(town0).u32(player).u8(0));
    EXPECT_EQ(playerMoney(), money - buildCost);
    onServer([&](Server::ServerData&, Records& r) {
        ASSERT_EQ(r.town0->shipYard->orders().size(), 1u);
        EXPECT_EQ(r.town0->shipYard->orders()[0]->orderer.get(), r.player);
    });

    money = playerMoney();
    fromHost(TestSupport::Bytes().u8(97).u32(offered).u32(player));
    EXPECT_EQ(playerMoney(), money - offerPrice);
    onServer([&](Server::ServerData& server, Records& r) {
        // Found by its network id, because the purchase takes the ship out of the shipyard and
        // recordsOf no longer finds it as offered.
        auto* bought = dynamic_cast<Database::Ship*>(server.translation().find(offered));
        ASSERT_NE(bought, nullptr);
        EXPECT_EQ(bought->owner(), r.player);
        EXPECT_EQ(bought->getTown(), r.town0);
        EXPECT_TRUE(r.town0->shipYard->ships().empty());
    });

    money = playerMoney();
    std::uint32_t now = 0;
    // The step is read before the request, since the end of the repair is counted from the step at
    // which the server handles it.
    onServer([&](Server::ServerData& server, Records&) { now = server.simulation().currentStep(); });
    fromHost(TestSupport::Bytes().u8(98).u32(laidUp));
    EXPECT_EQ(playerMoney(), money - repairCost);
    onServer([&](Server::ServerData&, Records& r) {
        // The repair time is turned into steps by a factor of 256: a time of 3 would keep the ship
        // busy until 768 steps after now.
        EXPECT_EQ(r.laidUp->valueQ(), now + Shared::DbAccess::shipRepairTime(*r.laidUp) * 256);
    });

    // Sold out of its convoy: the ship goes to the shipyard and the emptied convoy ends.
    money = playerMoney();
    fromHost(TestSupport::Bytes().u8(99).u32(lone));
    EXPECT_EQ(playerMoney(), money + salePrice);
    onServer([&](Server::ServerData& server, Records& r) {
        auto* sold = dynamic_cast<Database::Ship*>(server.translation().find(lone));
        ASSERT_NE(sold, nullptr);
        EXPECT_EQ(sold->owner(), nullptr);
        EXPECT_EQ(r.lone, nullptr);
        // The purchase emptied the shipyard, so the one ship it has now can only be the one just
        // sold.
        ASSERT_EQ(r.town0->shipYard->ships().size(), 1u);
        EXPECT_EQ(r.town0->shipYard->ships().front().get(), sold);
    });
    // Of the four requests only the sale takes a ship out of a convoy, so exactly one convoy may
    // end.
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ConvoyDestroy), 1u);
    EXPECT_TRUE(m_world->clientAgrees());
}

// Requests naming the player's ships or the player as trader do nothing from the peer, who plays
// the second player.
TEST_F(ShipRequestsTest, APeerCannotUseThePlayersShipsOrMoney)
{
    start();
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t offered = id([](Records& r) { return r.offered; });
    const std::uint32_t laidUp = id([](Records& r) { return r.laidUp; });
    const std::uint32_t lone = id([](Records& r) { return r.lone->ships().at(0).get(); });
    const std::int32_t money = playerMoney();
    // The bytes are well formed and name existing records, so what has to hold them back is the
    // sender. Ordering and buying name the player as the one who pays, the others a ship of his.
    for (const TestSupport::Bytes& bytes : {
             TestSupport::Bytes().u8(96).u32(town0).u32(player).u8(0),
             TestSupport::Bytes().u8(97).u32(offered).u32(player),
             TestSupport::Bytes().u8(98).u32(laidUp),
             TestSupport::Bytes().u8(99).u32(lone),
             TestSupport::Bytes().u8(100).u32(lone).u8(0),
         }) {
        fromPeer(bytes);
    }
    EXPECT_EQ(playerMoney(), money);
    onServer([&](Server::ServerData&, Records& r) {
        EXPECT_TRUE(r.town0->shipYard->orders().empty());
        EXPECT_EQ(r.offered->owner(), nullptr);
        // Still 0: no repair was started, as one would have set the step at which it ends.
        EXPECT_EQ(r.laidUp->valueQ(), 0u);
        EXPECT_NE(r.lone, nullptr);
    });
}

// ---- 100: battle ships ----

TEST_F(ShipRequestsTest, ArmingAndDisarmingFollowTheArmingRules)
{
    struct Case {
        const char* name;
        std::uint32_t order;     // the pair's order
        bool flagWordBit;        // bit 0 of the pair's flag word
        // Together with the second ship, which stays unarmed, this makes the first ship either the
        // only battle ship of the convoy or none.
        bool armFirst;           // the first ship armed before (the second never is)
        std::uint8_t armed;      // the request's byte
        bool firstAfter;
        std::uint32_t orderAfter;
        bool flagWordBitAfter;
    };
    // Only the byte 1 arms. Disarming the only battle ship also clears the bit in the flag word,
    // but under order 8 the request is refused and ship, order and bit stay. Arming does not set
    // the bit: it is still false after the first case.
    const std::vector<Case> cases = {
        {"arming", 0, false, false, 1, true, 0, false},
        {"any byte but 1 disarms", 0, true, true, 7, false, 0, false},
        {"the last battle ship of an escort stays armed", 8, true, true, 0, true, 8, true},
        {"arming an armed ship changes nothing", 0, true, true, 1, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        onServer([&](Server::ServerData&, Records& r) {
            // The state is set up directly and not by requests, so a case can start from a
            // combination without having to reach it first.
            r.pair->setState(c.order);
            r.pair->setFlags(Database::Convoy::kStateFlag, c.flagWordBit);
            r.pair->ships().at(0)->setFlag(c.armFirst);
        });
        // Shows that the set-up itself has reached the client, so a difference found after the
        // request comes from the request.
        EXPECT_TRUE(m_world->clientAgrees());
        fromHost(TestSupport::Bytes().u8(100).u32(id([](Records& r) { return r.pair->ships().at(0).get(); })).u8(c.armed));
        onServer([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(r.pair->ships().at(0)->flag(), c.firstAfter);
            EXPECT_EQ(r.pair->state(), c.orderAfter);
            EXPECT_EQ((r.pair->flagWord() & Database::Convoy::kStateFlag) != 0, c.flagWordBitAfter);
        });
        EXPECT_TRUE(m_world->clientAgrees());
    }
}

// Arming needs a full crew, and the convoy's other ship supplies it. The first ship has 2 of 20
// sailors and takes 18 from the second, which is left with 2; the sum of 22 stays the same.
TEST_F(ShipRequestsTest, AnArmedShipShortOfCrewIsMannedFirst)
{
    start();
    onServer([](Server::ServerData&, Records& r) {
        r.pair->ships().at(0)->setValueR(2000);
        r.pair->ships().at(1)->setValueR(kFullCrew);
    });
    fromHost(TestSupport::Bytes().u8(100).u32(id([](Records& r) { return r.pair->ships().at(0).get(); })).u8(1));
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_TRUE(r.pair->ships().at(0)->flag());
        EXPECT_EQ(r.pair->ships().at(0)->valueR(), kFullCrew);
        EXPECT_EQ(r.pair->ships().at(1)->valueR(), 2000u);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- 101: cancelling an order ----

TEST_F(ShipRequestsTest, OnlyTheSendersWaitingOrderAsHeSawItIsCancelled)
{
    start();
    const std::uint32_t town0 = id([](Records& r) { return r.town0; });
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t second = id([](Records& r) { return r.second; });
    // Orders 0 and 1 the player's, 2 the second player's.
    fromHost(TestSupport::Bytes().u8(96).u32(town0).u32(player).u8(0));
    // The second order is the one to cancel, because the first is already on the slipway and can
    // no longer be given back.
    fromHost(TestSupport::Bytes().u8(96).u32(town0).u32(player).u8(0));
    fromPeer(TestSupport::Bytes().u8(96).u32(town0).u32(second).u8(0));
    std::uint32_t value = 0;
    std::uint32_t yard = 0;
    onServer([&](Server::ServerData& server, Records& r) {
        ASSERT_EQ(r.town0->shipYard->orders().size(), 3u);
        value = r.town0->shipYard->orders()[1]->value;
        // The request names the shipyard by its own network id, not the town it belongs to.
        yard = server.translation().idOf(*r.town0->shipYard);
    });
    ASSERT_GT(value, 0u) << "an order keeps what its materials cost";
    EXPECT_TRUE(m_world->clientAgrees());

    const auto cancel = [&](std::uint32_t trader, std::uint32_t amount, std::uint16_t index, std::uint8_t type) {
        return TestSupport::Bytes().u8(101).u32(yard).u32(trader).u32(amount).u16(index).u8(type);
    };
    // Read after the orders were paid for, so the refund shows against it undisturbed.
    const std::int32_t money = playerMoney();
    // These requests depart from the one that succeeds further down in place, trader, amount, type
    // or sender. None of them may pay anything back, so one check after the last covers them all.
    fromHost(cancel(player, value, 0, 0));     // on the slipway
    fromHost(cancel(player, value, 2, 0));     // the second player's
    fromHost(cancel(second, value, 2, 0));     // the host naming another trader
    fromHost(cancel(player, value + 1, 1, 0)); // not as the player saw it
    fromHost(cancel(player, value, 1, 3));     // another type
    fromHost(cancel(player, value, 3, 0));     // beyond the queue
    fromPeer(cancel(player, value, 1, 0));     // a peer for the player
    EXPECT_EQ(playerMoney(), money);
    EXPECT_EQ(readSinceStart(Shared::Sv2ClActionType::ShipCancel), 0u);

    // The matching request: the player's own order, in place 1, with the amount and type it really
    // has.
    fromHost(cancel(player, value, 1, 0));
    // What comes back is the amount the order kept, the cost of its materials.
    EXPECT_EQ(playerMoney(), money + static_cast<std::int32_t>(value));
    onServer([&](Server::ServerData&, Records& r) {
        const auto& orders = r.town0->shipYard->orders();
        // The orders behind the cancelled one move up, so the second player's goes from place 2 to
        // place 1. A place noted before that now means another order.
        ASSERT_EQ(orders.size(), 2u);
        EXPECT_EQ(orders[0]->orderer.get(), r.player);
        EXPECT_EQ(orders[1]->orderer.get(), r.second);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

} // namespace
