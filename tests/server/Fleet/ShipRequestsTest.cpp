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
#include "server/Fleet/ShipRequests.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/Ship/ShipPlaces.h"
#include "shared/Request/ObserveRequests.h"
#include "shared/Request/ShipRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using TestSupport::RuleWorld;

// Stands for the remote sender. Requests sent under it come from the second player, those sent as
// kFromHost from the first.
constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::uint8_t kShipyardBuilding = 25;
constexpr std::uint16_t kMaxCrew = 20;
// Ships count their crew in thousandths of a sailor but their places in whole sailors, so 20
// places are full at 20000.
constexpr std::uint32_t kFullCrew = kMaxCrew * 1000;
constexpr std::uint32_t kHull = 100000;
constexpr std::uint8_t kGuns = 4;
constexpr std::uint8_t kMetal = 8;

// Leaves the ship undamaged, so a damaged one has to be given its hit points after this call. The
// crew is in thousandths and should not exceed kFullCrew.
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
    // These are plain pointers, good for the run in which recordsOf found them. A request can
    // remove or move a record, so the tests look them up anew in each run and keep ids where they
    // must find a ship again.
    Database::Trader* player = nullptr;   // slot 0, the host's client
    Database::Trader* second = nullptr;   // slot 1, a peer
    Database::Town* town0 = nullptr;      // with the shipyard
    Database::Town* town1 = nullptr;
    Database::Convoy* pair = nullptr;     // the player's two armed ships in town 0
    // Null once the convoy has ended; several tests use exactly that as their check.
    Database::Convoy* lone = nullptr;     // the player's one ship in town 0
    Database::Convoy* secondConvoy = nullptr; // the second player's in town 0
    Database::Ship* laidUp = nullptr;     // the player's, damaged, in town 0
    Database::Ship* offered = nullptr;    // the shipyard's
};

// Finds the records by what they are at the moment, not by identity, so the answers change as the
// game goes on. It works on the server's world and on a client's copy alike.
Records recordsOf(Database::World& w)
{
    Records r;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The second player is the trader the game's set-up adds last.
    r.second = w.traders().back().get();
    r.town0 = &RuleWorld::town(w, 0);
    r.town1 = &RuleWorld::town(w, 1);
    r.pair = r.player->convoys.at(0).get();
    // Takes the last match. A convoy of one ship formed later in town 0 would match as well and
    // take the place of the lone one. The pair is left out by name, so it does not become the lone
    // convoy when it shrinks to one ship.
    for (const auto& convoy : r.player->convoys) {
        if (convoy && convoy.get() != r.pair && convoy->location() == r.town0 && convoy->ships().size() == 1) {
            r.lone = convoy.get();
        }
    }
    r.secondConvoy = r.second->convoys.empty() ? nullptr : r.second->convoys.at(0).get();
    // Takes the first match, unlike the loop above, so a ship laid up behind the damaged one does
    // not replace it.
    for (const auto& ship : r.town0->dataPart->laidUpShips) {
        if (ship && ship->owner() == r.player && r.laidUp == nullptr) {
            r.laidUp = ship.get();
        }
    }
    // The first ship in the yard, or null when the yard is empty. After a sale to the yard this
    // can be the sold ship.
    r.offered = r.town0->shipYard->ships().empty() ? nullptr : r.town0->shipYard->ships().front().get();
    return r;
}

struct Options {
    bool waitingCaptain = false; // a captain of the player waits in town 0
};

// The rule world with a shipyard building in town 0, the player's second convoy there (one ship),
// a second player (slot 1, a peer) with a convoy there, a laid-up damaged ship of the player and a
// ship the shipyard offers. Every fleet ship has 20 sailors of 20 and the pair's ships 4 guns.
class ShipGame : public TestSupport::RequestFixture {
public:
    // The function given to the base changes the plan of the world before the game starts from it.
    // The constructor's own body runs on the started game and seats the two players.
    explicit ShipGame(Options options)
        : RequestFixture([options](TestSupport::TestWorld& plan) {
              // In the rule world the player is trader 3. The trader added below becomes number 4,
              // which is why the new convoys name 3 and 4 as owners.
              Database::Trader& player = plan.traderAt(3);
              Database::Town& town0 = plan.townAt(0);
              plan.trader({.home = 0, .player = true, .money = 50000});
              plan.building({.town = 0, .type = kShipyardBuilding});
              plan.convoy({.owner = 3, .town = 0, .cargo = true, .ships = 1, .captain = true})
                  .convoy({.owner = 4, .town = 0, .cargo = true, .ships = 1});
              town0.shipYard->setShortA(0xFFFF);
              town0.shipYard->setShortB(0xFFFF);
              // Convoy 0 is the pair, 4 the lone convoy and 5 the second player's. If the rule
              // world gains a convoy, the numbers 4 and 5 move.
              for (std::size_t c : {0u, 4u, 5u}) {
                  for (const auto& ship : plan.convoyAt(c).ships()) {
                      fitOut(*ship, kFullCrew, c == 0 ? kGuns : 0);
                  }
                  // The ships were changed directly, so the convoy has to work out its own figures
                  // from them again before the game starts.
                  plan.convoyAt(c).recalculate();
              }
              auto laidUp = Core::makeRef<Database::Ship>();
              laidUp->setType(0);
              laidUp->setOwner(&player);
              fitOut(*laidUp, 0, 0);
              // Comes after fitOut, which sets full hit points. The 50000 missing points give the
              // repair test something to pay for.
              laidUp->setHitPoints(kHull / 2);
              Shared::ShipPlaces::layUp(*laidUp, town0);
              auto offered = Core::makeRef<Database::Ship>();
              offered->setType(0);
              fitOut(*offered, 0, 0);
              town0.shipYard->addShip(offered.get());
              if (options.waitingCaptain) {
                  auto captain = Core::makeRef<Database::Captain>();
                  captain->assignCommand(&plan.convoyAt(0));
                  captain->setTown(&town0);
                  // Listing him among the town's captains is what lets the request for a new
                  // convoy find him; the test then expects this list to be empty.
                  town0.dataPart->captains.push_back(captain);
              }
          })
    {
        seatHost();
        // The peer is seated as the last trader, the second player, so its requests are judged as
        // coming from that trader.
        seatPeer(kPeerGuid, lastTrader);
        // Checks the set-up once, since recordsOf returns null for what it does not find and the
        // tests use these three without asking.
        run([](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_NE(r.lone, nullptr);
            EXPECT_NE(r.laidUp, nullptr);
            EXPECT_NE(r.offered, nullptr);
        });
        runPasses(1);
        // Has to be the last step: what the client was told while the game was set up must not
        // count in toldSinceStart.
        m_start = figures();
    }

    // The actions of the number the client read since the game started.
    std::size_t toldSinceStart(Shared::Sv2ClActionType type) { return told(type, m_start).size(); }

    std::int32_t playerMoney()
    {
        // Reads the server's balance, not the client's copy, so it shows whether the server itself
        // took the payment.
        return look([](Server::ServerData&, Database::World& w) { return player(w)->money(); });
    }

private:
    Figures m_start;
};

// A test starts its game; a case that changes the world starts a fresh one.
class ShipRequestsTest : public ::testing::Test {
protected:
    // Ends the game started before, so a reference from an earlier call must not be used any more.
    // Tests with several cases call this in their loop for an unchanged world.
    ShipGame& start(Options options = {})
    {
        m_game.reset(); // its singletons go back before the next world puts in its own
        m_game = std::make_unique<ShipGame>(options);
        return *m_game;
    }

    std::unique_ptr<ShipGame> m_game;
};

// ---- Wire forms ----

TEST_F(ShipRequestsTest, TheTransferReadsATownOnlyAfterAConvoyIdOfZero)
{
    // The two wire tests do not touch the game's world. They read with an empty translation of
    // their own, in which no id has a record.
    start();
    Shared::Translation translation;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t read; // bytes after the type byte
    };
    // Ship and convoy take four bytes each, which makes 8. With a convoy id of 0 the town's four
    // follow, which makes 12.
    const std::vector<Case> cases = {
        {"to a convoy", TestSupport::Bytes().u32(7).u32(9).get(), 8},
        {"to a town", TestSupport::Bytes().u32(7).u32(0).u32(3).get(), 12},
    };
    for (const Case& c : cases) {
        Shared::ActionReader in(std::span<const std::uint8_t>(c.bytes), Serialization::ReadMode::Checked);
        Server::ServerActionShipTransfer request;
        request.read(translation, in);
        EXPECT_FALSE(in.failed()) << c.name;
        // Id 9 has no record here, yet no town may be read after it. The choice depends on the
        // number in the stream and not on the record found; otherwise the reader would take the
        // bytes of the next request for a town.
        EXPECT_EQ(in.offset(), c.read) << c.name << ": an unknown convoy id still names a convoy";
    }

    // Written without a convoy: the town follows the convoy's 0.
    Shared::Cl2SvActionQueue queue;
    // Goes through the queue, which puts the type byte 93 in front of what the request writes.
    // With the three zero ids that makes 13 bytes.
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
    // The name's count of 3 covers H, i and the closing zero. The stream is 4 + 1 + 4 + 6 + 1 = 16
    // bytes long, and all of it must be used up.
    Shared::ActionReader in(std::span<const std::uint8_t>(named), Serialization::ReadMode::Checked);
    Server::ServerActionShipCreateConvoy request;
    request.read(translation, in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.offset(), named.size());
    // The ship is shown as #0 because id 5 has no record in the empty translation. The closing
    // zero is not part of the text.
    EXPECT_EQ(request.describe(), "ref #0, zero, wstr \"Hi\", u8 2");

    // A count beyond the bytes left refuses a peer's stream.
    const std::vector<std::uint8_t> tooLong = TestSupport::Bytes().u32(5).u8(0).u32(1000).u16('H').u8(2).get();
    // 1000 units would need 2000 bytes, and three are left after the count. The reader has to mark
    // the stream as failed instead of reading on.
    Shared::ActionReader checked(std::span<const std::uint8_t>(tooLong), Serialization::ReadMode::Checked);
    Server::ServerActionShipCreateConvoy refused;
    refused.read(translation, checked);
    EXPECT_TRUE(checked.failed());
}

// ---- 93: transfer ----

struct HandOver {
    const char* name;
    bool lone;                  // the lone ship leaves (else the first of the pair)
    // Both crews are in thousandths, while sailorsGain counts whole sailors, the unit of the
    // town's market.
    std::uint32_t leavingCrew;  // thousandths
    std::uint32_t otherCrew;    // the pair's other ship, thousandths
    std::uint32_t otherAfter;
    std::uint32_t sailorsGain;
};

// Crews are set on the server before the request, and the market's sailors are compared before and
// after. Part sailors count as whole ones when they move: 5500 takes 6 of the 20 places and leaves
// 14.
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
        ShipGame& game = start();
        // Looks the ship up by its place in the convoy, so it is good until the transfer is
        // carried out. After that, place 0 of the pair holds the other ship.
        const auto leaving = [&c](Database::World& w) {
            const Records r = recordsOf(w);
            return c.lone ? r.lone->ships().at(0).get() : r.pair->ships().at(0).get();
        };
        const std::uint32_t sailorsBefore = game.look([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            leaving(w)->setValueR(c.leavingCrew);
            if (!c.lone) {
                r.pair->ships().at(1)->setValueR(c.otherCrew);
            }
            return r.town0->market()->sailors();
        });
        // The id is taken while the ship can still be found in its convoy; it is the way to the
        // same ship after the transfer.
        const std::uint32_t ship = game.id(leaving);
        // The town must be the one the convoy lies in. The test of refused transfers shows that
        // another town does nothing.
        game.fromHost([&](Database::World& w) {
            return Shared::ShipTransferRequest{.ship = leaving(w), .town = recordsOf(w).town0};
        });

        game.run([&](Server::ServerData& server, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_EQ(r.town0->market()->sailors(), sailorsBefore + c.sailorsGain);
            if (c.lone) {
                EXPECT_EQ(r.lone, nullptr) << "the emptied convoy is gone";
            } else {
                // The remaining ship moved up to place 0, so this reads the crew of the one that
                // received the sailors.
                ASSERT_EQ(r.pair->ships().size(), 1u);
                EXPECT_EQ(r.pair->ships().at(0)->valueR(), c.otherAfter);
            }
            auto* left = dynamic_cast<Database::Ship*>(server.translation().find(ship));
            ASSERT_NE(left, nullptr);
            EXPECT_EQ(left->convoy(), nullptr);
            EXPECT_EQ(left->getTown(), r.town0);
            // The ship is laid up without crew: its sailors went to the other ship or to the town,
            // and none may be counted twice.
            EXPECT_EQ(left->valueR(), 0u);
        });
        // The pair keeps a ship and so lives on; the client must be told of an ended convoy just
        // for the lone one.
        EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ConvoyDestroy), c.lone ? 1u : 0u);
        EXPECT_TRUE(game.clientAgrees());
    }
}

// The second way to empty a convoy: the last ship goes to another convoy instead of a town. The
// pair grows from 2 to 3, and the lone convoy must end here too.
TEST_F(ShipRequestsTest, AShipJoiningAnotherConvoyEndsTheConvoyItLeftEmpty)
{
    ShipGame& game = start();
    game.fromHost([](Database::World& w) {
        const Records r = recordsOf(w);
        return Shared::ShipTransferRequest{.ship = r.lone->ships().at(0), .convoy = r.pair};
    });
    game.run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_EQ(r.pair->ships().size(), 3u);
        EXPECT_EQ(r.lone, nullptr);
    });
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ConvoyDestroy), 1u);
    EXPECT_TRUE(game.clientAgrees());
}

TEST_F(ShipRequestsTest, ATransferThatDoesNotFitDoesNothing)
{
    ShipGame& game = start();
    using Request = Shared::ShipTransferRequest;
    // Makes the bytes of a request from the records as they are at the start. Refused requests
    // change nothing, so bytes made before the first case stay right for the last one.
    const auto transfer = [&game](const std::function<Request(const Records&)>& make) {
        return game.requestBytes([&](Database::World& w) { return make(recordsOf(w)); });
    };
    // Needed for the one case that is written by hand, because a payload takes a record and cannot
    // hold an id without one.
    const std::uint32_t pairShip = game.id([](Database::World& w) { return recordsOf(w).pair->ships().at(0).get(); });
    struct Case {
        const char* name;
        ShipGame::Sender from;
        ShipGame::Bytes bytes;
    };
    // Three kinds of refusal: a target that does not fit the convoy's place or is missing, a
    // target of another owner, and a sender who does not own the ship or the target convoy.
    const std::vector<Case> cases = {
        {"the town is not the convoy's", ShipGame::kFromHost,
         transfer([](const Records& r) { return Request{.ship = r.pair->ships().at(0), .town = r.town1}; })},
        {"no town", ShipGame::kFromHost,
         transfer([](const Records& r) { return Request{.ship = r.pair->ships().at(0)}; })},
        {"another trader's convoy", ShipGame::kFromHost,
         transfer([](const Records& r) { return Request{.ship = r.pair->ships().at(0), .convoy = r.secondConvoy}; })},
        // An id no record holds, which no payload can name.
        {"a convoy id without a record", ShipGame::kFromHost, TestSupport::Bytes().u8(93).u32(pairShip).u32(0x7FFFFF)},
        {"a peer moving the player's ship", kPeerGuid,
         transfer([](const Records& r) { return Request{.ship = r.lone->ships().at(0), .town = r.town0}; })},
        {"a peer moving the player's ship to its own convoy", kPeerGuid,
         transfer([](const Records& r) { return Request{.ship = r.lone->ships().at(0), .convoy = r.secondConvoy}; })},
        {"a peer moving into the player's convoy", kPeerGuid,
         transfer([](const Records& r) { return Request{.ship = r.secondConvoy->ships().at(0), .convoy = r.lone}; })},
    };
    // All cases run in one game. The three convoys are checked after each request, so a transfer
    // that slipped through is reported under its own name.
    for (const Case& c : cases) {
        game.sendRaw(c.from, c.bytes);
        game.run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_EQ(r.pair->ships().size(), 2u) << c.name;
            ASSERT_NE(r.lone, nullptr) << c.name;
            EXPECT_EQ(r.lone->ships().size(), 1u) << c.name;
            EXPECT_EQ(r.secondConvoy->ships().size(), 1u) << c.name;
        });
    }
    // The counts above could also stay equal if a transfer were undone, so this checks that the
    // client was told of none.
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ShipTransfer), 0u);
}

// ---- 94: a convoy from a laid-up ship ----

TEST_F(ShipRequestsTest, ANewConvoyTakesTheOwnersWaitingCaptainOrANewOne)
{
    // With a waiting captain no new one may be made; without one exactly one is. The new convoy
    // has a captain either way.
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "a captain waits" : "none waits");
        ShipGame& game = start({.waitingCaptain = waiting});
        game.fromHost([](Database::World& w) { return Shared::ShipCreateConvoyRequest{.ship = recordsOf(w).laidUp}; });
        EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::CreateCaptain), waiting ? 0u : 1u);
        EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::CreateConvoy), 1u);
        game.run([](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            // The new convoy is the last in the player's list. The records' lone convoy is no help
            // here, as the new one has one ship in town 0 as well.
            Database::Convoy* convoy = r.player->convoys.back().get();
            ASSERT_EQ(convoy->ships().size(), 1u);
            ASSERT_NE(convoy->captain(), nullptr);
            EXPECT_EQ(convoy->location(), r.town0);
            EXPECT_TRUE(r.town0->dataPart->captains.empty()) << "the captain left the town's list";
        });
        EXPECT_TRUE(game.clientAgrees());
    }
}

TEST_F(ShipRequestsTest, OnlyANameOfTwoUnitsOrMoreRenamesTheNewConvoy)
{
    struct Case {
        // The closing zero is counted, so a name of one letter has the count 2 and an empty name
        // the count 1.
        std::uint32_t count; // the name's units with its terminator
        std::optional<std::u16string> name; // none: a count of 0, which no text is written with
        std::size_t renames;
    };
    // Counts 0 and 1 both mean that no name was given. The convoy is still created, and just the
    // rename is left out.
    const std::vector<Case> cases = {{0, std::nullopt, 0}, {1, u"", 0}, {2, u"A", 1}, {4, u"Sea", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ShipGame& game = start();
        // An empty text is still written with its closing zero, as count 1. The count 0 therefore
        // has to be sent as bytes by hand.
        if (c.name) {
            game.fromHost([&](Database::World& w) {
                return Shared::ShipCreateConvoyRequest{.ship = recordsOf(w).laidUp, .name = Core::WideString(*c.name)};
            });
        } else {
            const std::uint32_t ship = game.id([](Database::World& w) { return recordsOf(w).laidUp; });
            // The type byte 94, the ship, the ignored byte, the count 0 and the selecting slot,
            // with no text between the last two.
            game.sendRaw(ShipGame::kFromHost, TestSupport::Bytes().u8(94).u32(ship).u8(0).u32(0).u8(0));
        }
        EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::CreateConvoy), 1u);
        EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ConvoyRename), c.renames);
        EXPECT_TRUE(game.clientAgrees());
    }
}

// The peer names its own slot 1 as the selecting player, which is correct. The request is refused
// because the ship belongs to the first player, and no captain may be left over from the attempt.
TEST_F(ShipRequestsTest, APeerCannotFormAConvoyOfThePlayersShip)
{
    ShipGame& game = start();
    game.fromPeer(kPeerGuid, [](Database::World& w) {
        return Shared::ShipCreateConvoyRequest{.ship = recordsOf(w).laidUp, .selectingPlayer = 1};
    });
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::CreateConvoy), 0u);
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::CreateCaptain), 0u);
}

// ---- 95 to 99: the shipyard's business ----

TEST_F(ShipRequestsTest, AnUpgradeIsPaidAndTakesTheGunsMetalFromTheMarket)
{
    ShipGame& game = start();
    std::int32_t cost = 0;
    std::uint32_t metalNeeded = 0;
    std::uint32_t metalBefore = 0;
    bool possible = false;
    // The cost and the metal are worked out before the request, with the rules the server itself
    // uses, so the test does not depend on the numbers in the data set.
    game.run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        const Shared::DataMgr& rules = server.rules();
        Database::Ship& ship = *r.pair->ships().at(0);
        possible = Shared::DbAccess::canUpgradeShip(rules, ship, 1, false);
        cost = Shared::DbAccess::shipUpgradeCost(rules, *r.town0, ship.type(), 1);
        const Shared::ShipTypeData* type = rules.shipType(ship.type());
        // The guns added between level 0 and 1 times the metal for one gun, cut to 16 bits. Four
        // more guns at 50 each, for example, would need 200.
        metalNeeded = static_cast<std::uint16_t>((type->gunCount(1) - type->gunCount(0)) *
                                                 rules.upgradeTables.shipUpgrades.at(1).goodsPerGun);
        metalBefore = r.town0->market()->amount(kMetal);
        // A step in the past counts as free, so the upgrade must go through. The check for 0
        // afterwards shows that the old step is cleared too.
        ship.setValueQ(5); // busy until a step long gone
    });
    ASSERT_TRUE(possible) << "the data set's first ship type has an upgrade level 1";
    const std::int32_t before = game.playerMoney();
    // Returns a function and not a request, because the ship has to be looked up in the world at
    // the moment of sending.
    const auto upgrade = [](std::uint8_t level) {
        return [level](Database::World& w) {
            return Shared::ShipUpgradeRequest{.ship = recordsOf(w).pair->ships().at(0), .level = level};
        };
    };
    game.fromHost(upgrade(1));
    EXPECT_EQ(game.playerMoney(), before - cost);
    game.run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_EQ(r.pair->ships().at(0)->byteT(), 1);
        EXPECT_EQ(r.pair->ships().at(0)->valueQ(), 0u);
        // A market with too little metal does not prevent the upgrade: it gives what it has and
        // ends at 0 instead of wrapping below it.
        const std::uint32_t left = metalBefore >= metalNeeded ? metalBefore - metalNeeded : 0;
        EXPECT_EQ(r.town0->market()->amount(kMetal), left);
    });
    EXPECT_TRUE(game.clientAgrees());

    // Level 1 again is no next level; a peer cannot upgrade the player's ship.
    game.fromHost(upgrade(1));
    // Asks for level 2, which would be the next one, so this request is refused for its sender and
    // not for its level.
    game.fromPeer(kPeerGuid, upgrade(2));
    EXPECT_EQ(game.playerMoney(), before - cost);
    // One upgrade in the whole test, so both later requests were refused without telling the
    // client of a second.
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ShipUpgrade), 1u);
}

// The player's screens show a ship in work from the upgrade request on; a refusal sends its
// busy-until step again, so that they see it free.
TEST_F(ShipRequestsTest, ARefusedUpgradeFreesTheShipOnTheClient)
{
    ShipGame& game = start();
    // The shipyard screen observes the ship it works on as the second ship.
    game.fromHost([](Database::World& w) {
        return Shared::ObserveShipRequest{.seat = 0, .slot = 1, .ship = recordsOf(w).pair->ships().at(0)};
    });
    // Lets the observe request take effect before the client's copy is changed below.
    game.runPasses(1);
    const std::uint32_t busyUntil =
        game.look([](Server::ServerData&, Database::World& w) { return recordsOf(w).pair->ships().at(0)->valueQ(); });
    Database::World* shown = game.harness().client().world();
    ASSERT_NE(shown, nullptr);
    // A ship in the client's own world, found with the same function as on the server. Changing it
    // leaves the server's ship as it was.
    Database::Ship& copy = *recordsOf(*shown).pair->ships().at(0);
    // Imitates a screen that already shows the ship as busy. The server's value is different now,
    // so the copy can return to it only if the server sends it again.
    copy.setValueQ(busyUntil + 256);
    // Level 9 is not the next level of a ship at level 0, which makes this a sure refusal.
    game.fromHost([](Database::World& w) {
        return Shared::ShipUpgradeRequest{.ship = recordsOf(w).pair->ships().at(0), .level = 9};
    });
    game.runPasses(1);
    EXPECT_EQ(copy.valueQ(), busyUntil);
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ShipUpgrade), 0u);
}

// One game runs through the whole life of the shipyard's business, and each step builds on the one
// before. The balance is read again before each request, so a wrong amount is seen at the step
// that caused it.
TEST_F(ShipRequestsTest, AShipIsOrderedBoughtRepairedAndSold)
{
    ShipGame& game = start();
    std::int32_t buildCost = 0;
    std::int32_t offerPrice = 0;
    std::int32_t repairCost = 0;
    std::int32_t salePrice = 0;
    // Prices are taken before anything is sent, while the ships are still where recordsOf finds
    // them and in the state the prices are based on.
    game.run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        const Shared::DataMgr& rules = server.rules();
        buildCost = Shared::DbAccess::shipBuildCost(rules, *r.town0, 0);
        offerPrice = Shared::DbAccess::shipOfferPrice(rules, *r.offered);
        repairCost = Shared::DbAccess::shipRepairCost(*r.laidUp);
        salePrice = Shared::DbAccess::shipSalePrice(rules, *r.lone->ships().at(0));
        // Gives the player the means for the order, the purchase and the repair, so that a refusal
        // for lack of money cannot be mistaken for something else.
        r.player->addMoney(200000, 0);
    });
    // Both ships change their place and owner below and are then no longer found by recordsOf;
    // their ids lead back to them.
    const std::uint32_t offered = game.id([](Database::World& w) { return recordsOf(w).offered; });
    const std::uint32_t lone = game.id([](Database::World& w) { return recordsOf(w).lone->ships().at(0).get(); });

    std::int32_t money = game.playerMoney();
    game.fromHost([](Database::World& w) {
        const Records r = recordsOf(w);
        return Shared::ShipBuildRequest{.town = r.town0, .trader = r.player, .shipType = 0};
    });
    EXPECT_EQ(game.playerMoney(), money - buildCost);
    game.run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        ASSERT_EQ(r.town0->shipYard->orders().size(), 1u);
        EXPECT_EQ(r.town0->shipYard->orders()[0]->orderer.get(), r.player);
    });

    money = game.playerMoney();
    game.fromHost([](Database::World& w) {
        const Records r = recordsOf(w);
        return Shared::ShipBuyRequest{.ship = r.offered, .trader = r.player};
    });
    EXPECT_EQ(game.playerMoney(), money - offerPrice);
    game.run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        auto* bought = dynamic_cast<Database::Ship*>(server.translation().find(offered));
        ASSERT_NE(bought, nullptr);
        EXPECT_EQ(bought->owner(), r.player);
        // A bought ship is laid up in the yard's town and does not join a convoy by itself.
        EXPECT_EQ(bought->getTown(), r.town0);
        EXPECT_TRUE(r.town0->shipYard->ships().empty());
    });

    money = game.playerMoney();
    // Read before the request, because the time at which the repair ends is counted from this
    // step.
    const std::uint32_t now =
        game.look([](Server::ServerData& server, Database::World&) { return server.simulation().currentStep(); });
    // The player now has two ships laid up in town 0. recordsOf takes the first, the damaged one,
    // whose cost was worked out above.
    game.fromHost([](Database::World& w) { return Shared::ShipRepairRequest{.ship = recordsOf(w).laidUp}; });
    EXPECT_EQ(game.playerMoney(), money - repairCost);
    game.run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        // The repair time is multiplied by 256 to turn it into steps: a time of 3 would keep the
        // ship busy for 768 steps from now.
        EXPECT_EQ(r.laidUp->valueQ(), now + Shared::DbAccess::shipRepairTime(*r.laidUp) * 256);
    });

    // Sold out of its convoy: the ship goes to the shipyard and the emptied convoy ends.
    money = game.playerMoney();
    game.fromHost([](Database::World& w) { return Shared::ShipSellRequest{.ship = recordsOf(w).lone->ships().at(0)}; });
    EXPECT_EQ(game.playerMoney(), money + salePrice);
    game.run([&](Server::ServerData& server, Database::World& w) {
        const Records r = recordsOf(w);
        auto* sold = dynamic_cast<Database::Ship*>(server.translation().find(lone));
        ASSERT_NE(sold, nullptr);
        EXPECT_EQ(sold->owner(), nullptr);
        EXPECT_EQ(r.lone, nullptr);
        // The offered ship was bought before, so the yard was empty and the sold ship must be the
        // single one in it.
        ASSERT_EQ(r.town0->shipYard->ships().size(), 1u);
        EXPECT_EQ(r.town0->shipYard->ships().front().get(), sold);
    });
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ConvoyDestroy), 1u);
    EXPECT_TRUE(game.clientAgrees());
}

// Requests naming the player's ships or the player as trader do nothing from the peer, who plays
// the second player.
TEST_F(ShipRequestsTest, APeerCannotUseThePlayersShipsOrMoney)
{
    ShipGame& game = start();
    const std::int32_t money = game.playerMoney();
    // These are proper requests that the player could send himself. They are turned into bytes
    // first and then sent under the peer's id, so the sender is what decides.
    const std::vector<ShipGame::Bytes> requests = {
        game.requestBytes([](Database::World& w) {
            const Records r = recordsOf(w);
            return Shared::ShipBuildRequest{.town = r.town0, .trader = r.player, .shipType = 0};
        }),
        game.requestBytes([](Database::World& w) {
            const Records r = recordsOf(w);
            return Shared::ShipBuyRequest{.ship = r.offered, .trader = r.player};
        }),
        game.requestBytes([](Database::World& w) { return Shared::ShipRepairRequest{.ship = recordsOf(w).laidUp}; }),
        game.requestBytes(
            [](Database::World& w) { return Shared::ShipSellRequest{.ship = recordsOf(w).lone->ships().at(0)}; }),
        game.requestBytes([](Database::World& w) {
            return Shared::ShipBattleShipRequest{.ship = recordsOf(w).lone->ships().at(0), .armed = false};
        }),
    };
    for (const ShipGame::Bytes& request : requests) {
        game.sendRaw(kPeerGuid, request);
    }
    // Checked once after all five requests: no order, purchase or repair was charged to the
    // player, and no sale paid him.
    EXPECT_EQ(game.playerMoney(), money);
    game.run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_TRUE(r.town0->shipYard->orders().empty());
        EXPECT_EQ(r.offered->owner(), nullptr);
        // Zero means that the ship is not busy, so no repair was started, not even an unpaid one.
        EXPECT_EQ(r.laidUp->valueQ(), 0u);
        EXPECT_NE(r.lone, nullptr);
    });
}

// ---- 100: battle ships ----

TEST_F(ShipRequestsTest, ArmingAndDisarmingFollowTheArmingRules)
{
    // The first four fields behind the name set up the pair and the request; the last three are
    // what must be found afterwards.
    struct Case {
        const char* name;
        std::uint32_t order;     // the pair's order
        bool flagWordBit;        // bit 0 of the pair's flag word
        bool armFirst;           // the first ship armed before (the second never is)
        std::uint8_t armed;      // the request's byte: 0 and 1 go as the payload, any other raw
        bool firstAfter;
        std::uint32_t orderAfter;
        bool flagWordBitAfter;
    };
    // Disarming the last battle ship clears bit 0 of the flag word, except under order 8, the
    // escort, which refuses and keeps ship, order and bit. Arming leaves the bit as it was,
    // whether it was set or not.
    const std::vector<Case> cases = {
        {"arming", 0, false, false, 1, true, 0, false},
        {"any byte but 1 disarms", 0, true, true, 7, false, 0, false},
        {"the last battle ship of an escort stays armed", 8, true, true, 0, true, 8, true},
        {"arming an armed ship changes nothing", 0, true, true, 1, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipGame& game = start();
        // Sets the state directly and not by requests, so that a case can start from combinations
        // of order, bit and armed ship of its own choice.
        game.run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            r.pair->setState(c.order);
            r.pair->setFlags(Database::Convoy::kStateFlag, c.flagWordBit);
            r.pair->ships().at(0)->setFlag(c.armFirst);
        });
        // Compared before the request as well, so that a difference found at the end comes from
        // the request.
        EXPECT_TRUE(game.clientAgrees());
        // The payload holds a bool and can write just 0 or 1. The byte 7 has to be sent by hand,
        // behind the type byte 100 and the ship's id.
        if (c.armed <= 1) {
            game.fromHost([&](Database::World& w) {
                return Shared::ShipBattleShipRequest{.ship = recordsOf(w).pair->ships().at(0), .armed = c.armed == 1};
            });
        } else {
            const std::uint32_t ship =
                game.id([](Database::World& w) { return recordsOf(w).pair->ships().at(0).get(); });
            game.sendRaw(ShipGame::kFromHost, TestSupport::Bytes().u8(100).u32(ship).u8(c.armed));
        }
        game.run([&](Server::ServerData&, Database::World& w) {
            const Records r = recordsOf(w);
            EXPECT_EQ(r.pair->ships().at(0)->flag(), c.firstAfter);
            EXPECT_EQ(r.pair->state(), c.orderAfter);
            EXPECT_EQ((r.pair->flagWord() & Database::Convoy::kStateFlag) != 0, c.flagWordBitAfter);
        });
        EXPECT_TRUE(game.clientAgrees());
    }
}

// The missing sailors come from the other ship of the convoy. The first has 2 of 20 and needs 18;
// the second gives them and keeps 2, so the total of 22 does not change.
TEST_F(ShipRequestsTest, AnArmedShipShortOfCrewIsMannedFirst)
{
    ShipGame& game = start();
    game.run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        // Two sailors on the ship to be armed and a full crew on the other: enough to fill one of
        // them but not both.
        r.pair->ships().at(0)->setValueR(2000);
        r.pair->ships().at(1)->setValueR(kFullCrew);
    });
    game.fromHost([](Database::World& w) {
        return Shared::ShipBattleShipRequest{.ship = recordsOf(w).pair->ships().at(0), .armed = true};
    });
    game.run([](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        EXPECT_TRUE(r.pair->ships().at(0)->flag());
        EXPECT_EQ(r.pair->ships().at(0)->valueR(), kFullCrew);
        EXPECT_EQ(r.pair->ships().at(1)->valueR(), 2000u);
    });
    EXPECT_TRUE(game.clientAgrees());
}

// ---- 101: cancelling an order ----

TEST_F(ShipRequestsTest, OnlyTheSendersWaitingOrderAsHeSawItIsCancelled)
{
    ShipGame& game = start();
    // Takes a function that finds the trader instead of the trader itself, because the record has
    // to be looked up in the world at the moment of sending.
    const auto order = [](Database::Trader* (*trader)(Database::World&)) {
        return [trader](Database::World& w) {
            return Shared::ShipBuildRequest{.town = recordsOf(w).town0, .trader = trader(w), .shipType = 0};
        };
    };
    // Orders 0 and 1 the player's, 2 the second player's.
    game.fromHost(order(ShipGame::player));
    game.fromHost(order(ShipGame::player));
    // The peer orders for itself, which is allowed. This third order shows later that the host
    // cannot cancel what belongs to another.
    game.fromPeer(kPeerGuid, order(ShipGame::lastTrader));
    const std::uint32_t value = game.look([](Server::ServerData&, Database::World& w) -> std::uint32_t {
        const Records r = recordsOf(w);
        EXPECT_EQ(r.town0->shipYard->orders().size(), 3u);
        // The check above does not end the run when it fails, so the size is tested again before
        // order 1 is read. The 0 returned instead stops the test at the ASSERT below.
        return r.town0->shipYard->orders().size() > 1 ? r.town0->shipYard->orders()[1]->value : 0;
    });
    ASSERT_GT(value, 0u) << "an order keeps what its materials cost";
    EXPECT_TRUE(game.clientAgrees());

    // The request repeats what the player saw on the screen: the order's value, its place in the
    // queue and the ship type. The server compares them with the order it finds at that place.
    const auto cancel = [](Database::Trader* (*trader)(Database::World&), std::uint32_t amount, std::uint16_t index,
                           std::uint8_t type) {
        // Captures by value, as the returned function is used after the arguments of this call are
        // gone.
        return [=](Database::World& w) {
            return Shared::ShipCancelRequest{.yard = recordsOf(w).town0->shipYard,
                                             .trader = trader(w),
                                             .orderValue = amount,
                                             .orderIndex = index,
                                             .orderFlag = type};
        };
    };
    const auto player = ShipGame::player;
    const auto second = ShipGame::lastTrader;
    const std::int32_t money = game.playerMoney();
    // Against the valid cancellation at the end, these requests are wrong in the place, the
    // trader, the value, the type or the sender. They run first, so order 1 must have survived
    // them for the last one to work.
    game.fromHost(cancel(player, value, 0, 0));     // on the slipway
    game.fromHost(cancel(player, value, 2, 0));     // the second player's
    game.fromHost(cancel(second, value, 2, 0));     // the host naming another trader
    game.fromHost(cancel(player, value + 1, 1, 0)); // not as the player saw it
    game.fromHost(cancel(player, value, 1, 3));     // another type
    game.fromHost(cancel(player, value, 3, 0));     // beyond the queue
    game.fromPeer(kPeerGuid, cancel(player, value, 1, 0)); // a peer for the player
    // Neither a refund nor a cancellation may come from any of the seven requests above.
    EXPECT_EQ(game.playerMoney(), money);
    EXPECT_EQ(game.toldSinceStart(Shared::Sv2ClActionType::ShipCancel), 0u);

    game.fromHost(cancel(player, value, 1, 0));
    // The refund is the value stored in the order and no more. The value is unsigned and the
    // balance signed, hence the cast.
    EXPECT_EQ(game.playerMoney(), money + static_cast<std::int32_t>(value));
    game.run([&](Server::ServerData&, Database::World& w) {
        const Records r = recordsOf(w);
        const auto& orders = r.town0->shipYard->orders();
        // Order 1 is gone and the second player's moved up from place 2 to 1. The places behind a
        // cancelled order shift, which is why a request also has to name the value and the type.
        ASSERT_EQ(orders.size(), 2u);
        EXPECT_EQ(orders[0]->orderer.get(), r.player);
        EXPECT_EQ(orders[1]->orderer.get(), r.second);
    });
    EXPECT_TRUE(game.clientAgrees());
}

} // namespace
