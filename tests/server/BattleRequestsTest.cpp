// The battle, siege, upgrade and mission requests as the server reads them from a client's stream:
// a player's orders to his battle ships, broadsides that fire only loaded sides, which seat
// commands which ship, the battle's retreat and next state, a tower's volley, the mayor's tower
// and building upgrades, the answers to a mission, and what a sender may not order.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Mission.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "server/BattleRequests.h"
#include "server/ClientList.h"
#include "server/SeaBattleRules.h"
#include "server/ServerMessages.h"
#include "server/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "shared/SeaBattle/SeaBattleStep.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Database::SeaBattleShip;
using Shared::Sv2ClActionType;
using TestSupport::Bytes;
using TestSupport::RuleWorld;

// Sends requests as raw bytes to a server running on its own thread and checks the records, the
// messages told to the clients and the client's copy of the world. A test first turns records into
// network ids with id(), packs a request with Bytes, and sends it from the host or a named peer;
// one server pass handles it. Records are then read through onServer(), which looks them up afresh
// on the server thread. Who may order what hangs on the seats the fixture sets up: 0 and 1 belong
// to one player, 2 to his rival. The volley arithmetic and the lifting of a blockade are checked
// by direct calls instead.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kSecondSeatGuid = 0xA0A0; // the player's second seat
constexpr std::uint64_t kRivalGuid = 0xB0B0;      // another player's seat
constexpr std::uint8_t kSentryTower = 42;         // stages 0 to 2
constexpr std::uint8_t kFortifiedTower = 44;      // stages 3 to 5
constexpr std::uint32_t kMissionState = 3;

Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// The records the tests name, found on the server thread.
struct Records {
    Database::Trader* player = nullptr; // seats 0 (the host) and 1
    Database::Trader* rival = nullptr;  // seat 2
    Database::SeaBattle* battle = nullptr;
    SeaBattleShip* own0 = nullptr; // the player's, both sides loaded
    SeaBattleShip* own1 = nullptr; // the player's, side 1 half loaded
    SeaBattleShip* enemy = nullptr; // the merchant's
    Database::Town* town0 = nullptr; // the player is its mayor
    Database::Town* town1 = nullptr; // besieged
    Database::Building* church = nullptr;      // town 0
    Database::Building* freeTower = nullptr;   // town 0, stage 0
    Database::Building* freeFortified = nullptr; // town 0, stage 3
    Database::Building* sentry = nullptr;      // town 1, stage 0, the siege's first tower
    Database::Building* fortified = nullptr;   // town 1, stage 3, the siege's second tower
    Database::Mission* mission = nullptr;      // the player's
};

Database::Building* buildingOf(Database::Town& town, std::uint8_t type)
{
    // Takes the first match and skips empty slots; a town without the type gives null, which the
    // fixture's asserts catch.
    for (const auto& building : town.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

std::int32_t reputationIn(const Database::Trader& trader, const Database::Town& town)
{
    const Database::ReputationEntry* entry = trader.findReputationEntry(&town);
    // A trader without an entry for the town counts as 0, so before and after can be compared even
    // if the first change creates the entry.
    return entry != nullptr ? entry->value : 0;
}

Records recordsOf(Database::World& w)
{
    Records r;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The rival is found by position: he must stay the last trader added to the plan.
    r.rival = w.traders().back().get();
    // A battle that was wound up leaves the battle and its three ships null here, and tests check
    // for exactly that.
    if (!w.seaBattles().empty()) {
        r.battle = w.seaBattles().front().get();
        // Relies on the order in which the fixture adds ships: the two of the player's convoy
        // first, then the merchant's at index 2.
        r.own0 = r.battle->ships().at(0).get();
        r.own1 = r.battle->ships().at(1).get();
        r.enemy = r.battle->ships().at(2).get();
    }
    r.town0 = &RuleWorld::town(w, 0);
    r.town1 = &RuleWorld::town(w, 1);
    r.church = buildingOf(*r.town0, RuleWorld::kChurch);
    r.freeTower = buildingOf(*r.town0, kSentryTower);
    r.freeFortified = buildingOf(*r.town0, kFortifiedTower);
    r.sentry = buildingOf(*r.town1, kSentryTower);
    r.fortified = buildingOf(*r.town1, kFortifiedTower);
    const auto& missions = w.missionBlock().missions;
    // Null once the mission has ended; the mission test reads its end from this.
    r.mission = missions.empty() ? nullptr : missions.front().get();
    return r;
}

// The rule world with a second human player (seat 2), a sea battle of the player's first convoy
// (two ships) against the merchant's convoy, a sentry and a fortified tower in town 0 whose mayor the player is
// (the tower research done), town 1, also his, besieged with a sentry and a fortified tower, and a running
// mission of the player. The player plays seats 0 and 1.
class BattleRequestsTest : public ::testing::Test {
protected:
    BattleRequestsTest()
    {
        m_world = std::make_unique<RuleWorld>([](TestSupport::TestWorld& plan) {
            Database::World& world = plan.world();
            plan.trader({.home = 1, .player = true, .money = 1000});
            // Index 3 is the player the rule world brings along, not the trader added just above,
            // who is the rival.
            Database::Trader& player = plan.traderAt(3);
            // The player's pair attacks the merchant's convoy.
            auto battle = Core::makeRef<Database::SeaBattle>();
            battle->initialize(&world, &plan.convoyAt(0), &plan.convoyAt(2), 0, Database::SeaBattle::kNoOutcome);
            // The attacker's ships go in first, which gives them the indices 0 and 1 that
            // recordsOf() uses.
            for (Database::Convoy* convoy : {&plan.convoyAt(0), &plan.convoyAt(2)}) {
                for (const auto& ship : convoy->ships()) {
                    auto fighting = Core::makeRef<SeaBattleShip>();
                    fighting->initialize(battle.get(), ship.get());
                    battle->ships().push_back(fighting);
                }
            }
            // A reload of 1.0 is a loaded side. The second ship's right side stands at 0.5, so the
            // broadside test has a ship of which only the left side can fire.
            battle->ships()[0]->guns().sideReload = {1.0f, 1.0f};
            battle->ships()[1]->guns().sideReload = {1.0f, 0.5f};
            world.seaBattles().push_back(battle);
            // Towers, and a siege of town 1.
            plan.building({.town = 0, .type = kSentryTower})
                .building({.town = 0, .type = kFortifiedTower})
                .building({.town = 1, .type = kSentryTower})
                .building({.town = 1, .type = kFortifiedTower});
            Database::Town& besieged = plan.townAt(1);
            // The order here becomes the tower index in the siege: 0 is the sentry, 1 the
            // fortified tower.
            std::vector<Database::Building*> towers = {buildingOf(besieged, kSentryTower),
                                                       buildingOf(besieged, kFortifiedTower)};
            auto siege = Core::makeRef<Database::TownBattle>();
            siege->setTowerCount(static_cast<std::uint32_t>(towers.size()));
            siege->initialize(&besieged, nullptr, towers, 20, 15, true);
            besieged.setTownBattle(siege.get());
            // A tower order needs this flag as well as the battle record: the siege test clears it
            // and the order is then ignored although the battle is still attached.
            besieged.status.flagWord |= Database::Town::kStatusBattle;
            // The player governs towns 0 and 1; the world knows the towers' upgrades.
            plan.townAt(0).setResidentTrader(&player, 0);
            plan.townAt(1).setResidentTrader(&player, 0);
            // Only the one bit is added. The upgrade test switches research on and off in this
            // same word.
            world.research().valueC |= Server::ServerActionUpgradeTower::kTowerResearch;
            auto mission = Core::makeRef<Database::Mission>();
            mission->assign(1, &player, &plan.townAt(0), kMissionState, {});
            world.missionBlock().missions.push_back(mission);
        }, RuleWorld::kNoRunAhead);
        m_world->run([](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            // The seat numbers come from the order of adding, and the tests name seats by number
            // in the bytes they send, so these three lines must not be swapped. An ASSERT that
            // fails leaves only this lambda: the traders are then not linked, yet the constructor
            // goes on.
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(clients.add(clientInfo(kSecondSeatGuid)), 1);
            ASSERT_EQ(clients.add(clientInfo(kRivalGuid)), 2);
            const Records r = recordsOf(w);
            ASSERT_NE(r.battle, nullptr);
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.church, nullptr);
            ASSERT_NE(r.freeTower, nullptr);
            ASSERT_NE(r.freeFortified, nullptr);
            ASSERT_NE(r.sentry, nullptr);
            ASSERT_NE(r.fortified, nullptr);
            ASSERT_NE(r.mission, nullptr);
            // Two seats share one trader, so a request can come from the right player and still
            // from the wrong seat.
            clients.linkTrader(0, r.player);
            clients.linkTrader(1, r.player);
            clients.linkTrader(2, r.rival);
        });
        // One pass runs before any test sends, so the setup is worked through first.
        harness().runPasses(1);
    }

    TestSupport::ServerThreadHarness& harness() { return m_world->harness(); }

    template <class F>
    void onServer(F&& f)
    {
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            // The records are gathered anew for each call, since a request in between may have
            // destroyed the battle or the mission. Callers read captured locals right after the
            // call and so rely on run() returning only when the function is done.
            Records r = recordsOf(w);
            f(server, r);
        });
    }
    // The network id of the record the pick names.
    template <class F>
    std::uint32_t id(F&& pick)
    {
        std::uint32_t found = 0;
        onServer([&](Server::ServerData& server, Records& r) {
            const Database::Data* record = pick(r);
            // Id 0 stands for no record; the same 0 is sent in requests to mean no target or no
            // leader.
            found = record != nullptr ? server.translation().idOf(*record) : 0;
        });
        return found;
    }

    void send(std::optional<std::uint64_t> peer, const Bytes& bytes)
    {
        // Without a peer the request comes from the host, who holds seat 0.
        if (peer) {
            harness().sendFromPeer(*peer, bytes.get());
        } else {
            harness().sendFromHost(bytes.get());
        }
        // One pass lets the server handle the request before the caller looks at the result.
        // Several sends are thus handled one after the other, in the order written.
        harness().runPasses(1);
    }
    void fromHost(const Bytes& bytes) { send(std::nullopt, bytes); }

    // Counts everything told since the world was built and is not reset between cases, so expected
    // numbers in the tables are running totals.
    std::size_t told(Sv2ClActionType type) const { return harness().client().fieldsOf(type).size(); }
    std::vector<std::string> fieldsOf(Sv2ClActionType type) const { return harness().client().fieldsOf(type); }

    TestSupport::ServerThreadHarness& harness() const { return m_world->harness(); }

    std::unique_ptr<RuleWorld> m_world;
};

// ---- ship orders ----

Bytes fireBytes(std::uint32_t ship, std::uint32_t target, bool left, bool right)
{
    // A side that is not ordered carries target 0 as well as flag 0. For ship 9 firing only left
    // at ship 12 the fields after the ship are 12, 0, 1, 0.
    return Bytes().u8(105).u32(0xFFFFFFFF).u32(ship).u32(left ? target : 0).u32(right ? target : 0).u8(left ? 1 : 0).u8(
        right ? 1 : 0);
}

TEST_F(BattleRequestsTest, ABroadsideFiresOnlyLoadedSidesAndIsToldOnlyWhenOneFired)
{
    const std::uint32_t own0 = id([](Records& r) { return r.own0; });
    const std::uint32_t own1 = id([](Records& r) { return r.own1; });
    const std::uint32_t enemy = id([](Records& r) { return r.enemy; });
    constexpr std::uint8_t kIdle = Database::ShipGuns::kNotFiring;
    struct Case {
        const char* name;
        std::optional<std::uint64_t> peer;
        bool first; // own0, else own1
        bool left;
        bool right;
        // A firing side holds its own index, 0 for left and 1 for right; an idle one holds
        // kNotFiring.
        std::array<std::uint8_t, 2> firing; // of the ship afterwards
        bool leftAtEnemy;
        // A running total over the table: the three refused orders leave it at 0, then each
        // broadside adds one, even when two sides fire together.
        std::size_t toldAfter;
    };
    // The refused orders come first, while both ships are still idle. In the fourth case both
    // sides are ordered but only the left is loaded, so the result is 0 and idle with one message.
    const Case cases[] = {
        {"an unloaded side alone", std::nullopt, false, false, true, {kIdle, kIdle}, false, 0},
        {"no side ordered", std::nullopt, false, false, false, {kIdle, kIdle}, false, 0},
        {"another player's ship", kRivalGuid, true, true, true, {kIdle, kIdle}, false, 0},
        {"the loaded side of two", std::nullopt, false, true, true, {0, kIdle}, true, 1},
        {"both loaded sides, from the second seat", kSecondSeatGuid, true, true, true, {0, 1}, true, 2},
    };
    for (const Case& c : cases) {
        send(c.peer, fireBytes(c.first ? own0 : own1, enemy, c.left, c.right));
        onServer([&](Server::ServerData&, Records& r) {
            const SeaBattleShip& ship = c.first ? *r.own0 : *r.own1;
            EXPECT_EQ(ship.guns().sideFiring, c.firing) << c.name;
            EXPECT_EQ(ship.guns().sideTargets[0].get(), c.leftAtEnemy ? r.enemy : nullptr) << c.name;
            // The right side is expected to have a target only where it fires, although the
            // request named the enemy for it too.
            EXPECT_EQ(ship.guns().sideTargets[1].get(), c.firing[1] == 1 ? r.enemy : nullptr)
                << c.name << ": an unloaded side keeps no target";
        });
        EXPECT_EQ(told(Sv2ClActionType::SeaBattleReceiveShipFire), c.toldAfter) << c.name;
    }
    EXPECT_TRUE(m_world->clientAgrees()) << "the clients fire the same broadsides";
}

TEST_F(BattleRequestsTest, TargetSailsTacticAndLeaderOrdersSteerTheShip)
{
    const std::uint32_t own0 = id([](Records& r) { return r.own0; });
    const std::uint32_t own1 = id([](Records& r) { return r.own1; });
    const std::uint32_t enemy = id([](Records& r) { return r.enemy; });
    // Hands every check the first ship, which all orders in this test are addressed to.
    const auto state = [&](auto check) { onServer([&](Server::ServerData&, Records& r) { check(*r.own0, r); }); };

    // The byte after the ship chooses the form: 0 is followed by a point as three floats, while 1
    // and 7 are followed by the id of a ship.
    fromHost(Bytes().u8(102).u32(own0).u8(1).u32(enemy));
    state([](const SeaBattleShip& s, Records& r) {
        EXPECT_EQ(s.target(), r.enemy);
        EXPECT_EQ(s.tactic(), Shared::kAttackMode);
        EXPECT_TRUE(s.autoSteering());
    });
    fromHost(Bytes().u8(102).u32(own0).u8(7).u32(own1));
    state([](const SeaBattleShip& s, Records&) { EXPECT_EQ(s.tactic(), Shared::kFollowMode) << "an own ship is followed"; });
    // Compared at this place because the order to a point, which follows, changes the course on
    // the server alone.
    EXPECT_TRUE(m_world->clientAgrees());
    // To a point: no target, tactic 5, the player steers. The course is the server's alone.
    const float before = [&] {
        float course = 0.0f;
        state([&](const SeaBattleShip& s, Records&) { course = s.course(); });
        return course;
    }();
    // The stream carries the raw bits of 32-bit floats: 0x42C80000 is 1.5625 times 64, so 100, and
    // the same bits with the sign set, 0xC2C80000, are -100.
    fromHost(Bytes().u8(102).u32(own0).u8(0).u32(0x42C80000).u32(0).u32(0xC2C80000)); // 100, 0, -100
    state([&](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.target(), nullptr);
        EXPECT_EQ(s.tactic(), Shared::SeaBattleShipTargetRequest::kSteerToPoint);
        EXPECT_FALSE(s.autoSteering());
        EXPECT_NE(s.course(), before);
    });

    // Sails: full sail cannot rise; a change hands the steering to the player.
    fromHost(Bytes().u8(107).u32(own0).u32(0).u32(1).u8(0)); // tactic 1 steers again
    // The last byte gives the direction: 2 asks for more sail, 0 for less. At full sail the 2 has
    // no effect, and the steering set just before must survive it.
    fromHost(Bytes().u8(104).u32(own0).u8(2));
    state([](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.sailLevel(), SeaBattleShip::kFullSail);
        EXPECT_TRUE(s.autoSteering()) << "no change, no hand-over";
    });
    // One step down is a real change, so it takes the steering from the battle and gives it to the
    // player.
    fromHost(Bytes().u8(104).u32(own0).u8(0));
    state([](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.sailLevel(), SeaBattleShip::kFullSail - 1);
        EXPECT_FALSE(s.autoSteering());
    });

    // Tactic with a leader: the followed ship goes, the leader comes; from tactic 5 on the
    // player steers.
    fromHost(Bytes().u8(102).u32(own0).u8(1).u32(enemy));
    // The target set by the order before has to be gone afterwards; without it the null check
    // would prove nothing. The fields after the ship are leader, tactic and seat.
    fromHost(Bytes().u8(107).u32(own0).u32(own1).u32(2).u8(0));
    state([](const SeaBattleShip& s, Records& r) {
        EXPECT_EQ(s.tactic(), 2u);
        EXPECT_EQ(s.target(), nullptr);
        EXPECT_EQ(s.leader(), r.own1);
        EXPECT_TRUE(s.autoSteering());
    });
    // Leader 0 takes the leader away, and tactic 5 is the first that leaves the steering to the
    // player.
    fromHost(Bytes().u8(107).u32(own0).u32(0).u32(5).u8(0));
    state([](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.leader(), nullptr);
        EXPECT_FALSE(s.autoSteering());
    });
    // This request names a leader without a tactic, so here the leader alone is checked.
    fromHost(Bytes().u8(103).u32(own0).u32(own1).u8(0));
    state([](const SeaBattleShip& s, Records& r) { EXPECT_EQ(s.leader(), r.own1); });
    fromHost(Bytes().u8(106).u32(own0).u8(2).u8(0));
    state([](const SeaBattleShip& s, Records&) { EXPECT_EQ(s.guns().ammunition, 2); });
}

TEST_F(BattleRequestsTest, NoOrderReachesAnotherPlayersShipOrBattle)
{
    const std::uint32_t own0 = id([](Records& r) { return r.own0; });
    const std::uint32_t enemy = id([](Records& r) { return r.enemy; });
    const std::uint32_t battle = id([](Records& r) { return r.battle; });
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t mission = id([](Records& r) { return r.mission; });
    // The standing is noted beforehand because the battle order in the list below would cost the
    // player 100 if it were accepted.
    const std::int32_t reputation = [&] {
        std::int32_t value = 0;
        onServer([&](Server::ServerData&, Records& r) { value = reputationIn(*r.player, *r.town0); });
        return value;
    }();
    // Each order would leave a trace if it got through: a point clears the automatic steering, a
    // sail order lowers the level, ammunition becomes 3, and answer 7 ends the mission. Several
    // name the rival's own seat 2, so the refusal cannot rest on a wrong seat number.
    const Bytes orders[] = {
        Bytes().u8(102).u32(own0).u8(0).u32(0).u32(0).u32(0),
        Bytes().u8(102).u32(enemy).u8(1).u32(own0), // a ship of the merchant's
        Bytes().u8(103).u32(own0).u32(enemy).u8(2),
        Bytes().u8(104).u32(own0).u8(0),
        Bytes().u8(106).u32(own0).u8(3).u8(2),
        Bytes().u8(107).u32(own0).u32(0).u32(4).u8(2),
        Bytes().u8(108).u32(battle),
        Bytes().u8(109).u32(battle).u32(4).u8(0),
        Bytes().u8(110).u32(player).u32(own0).u8(2),
        Bytes().u8(115).u32(mission).u32(7).u32(0).u8(0),
    };
    // All orders go out before a single check, which works because the ship is expected to be
    // exactly as the fixture left it.
    for (const Bytes& order : orders) {
        send(kRivalGuid, order);
    }
    onServer([&](Server::ServerData& server, Records& r) {
        const SeaBattleShip& s = *r.own0;
        EXPECT_EQ(s.tactic(), SeaBattleShip::kPlayerTactic);
        EXPECT_EQ(s.target(), nullptr);
        EXPECT_EQ(s.leader(), nullptr);
        EXPECT_EQ(s.sailLevel(), SeaBattleShip::kFullSail);
        EXPECT_EQ(s.guns().ammunition, 0);
        EXPECT_TRUE(s.autoSteering());
        EXPECT_EQ(r.enemy->target(), nullptr);
        EXPECT_EQ(r.battle->state(), Database::SeaBattle::kInitialState);
        EXPECT_EQ(reputationIn(*r.player, *r.town0), reputation);
        // The attempt to take the player's ship must not leave it with seat 2.
        EXPECT_EQ(server.clients().at(2)->battleShip.get(), nullptr);
        EXPECT_NE(r.mission, nullptr);
    });
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleSelectShip), 0u);
    // A stranger is refused in silence; the failure message is kept for two seats of one player
    // that want the same ship.
    EXPECT_EQ(told(Sv2ClActionType::MessageSelectionFailed), 0u);
}

// ---- seats and ships ----

TEST_F(BattleRequestsTest, TwoSeatsOfOnePlayerNeverCommandOneShip)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t own0 = id([](Records& r) { return r.own0; });
    const std::uint32_t own1 = id([](Records& r) { return r.own1; });
    // Reads which ship a seat commands; null means the seat has taken none.
    const auto observed = [&](std::uint8_t seat) {
        SeaBattleShip* ship = nullptr;
        onServer([&](Server::ServerData& server, Records&) { ship = server.clients().at(seat)->battleShip.get(); });
        return ship;
    };
    const auto ship = [&](auto pick) {
        SeaBattleShip* found = nullptr;
        onServer([&](Server::ServerData&, Records& r) { found = pick(r); });
        return found;
    };
    // These pointers serve only to be compared outside the server thread; they are not followed
    // there.
    SeaBattleShip* first = ship([](Records& r) { return r.own0; });
    SeaBattleShip* second = ship([](Records& r) { return r.own1; });

    fromHost(Bytes().u8(110).u32(player).u32(own0).u8(0));
    EXPECT_EQ(observed(0), first);
    // The host hands own0 to the player for a point and moves on to own1: own0 goes back to the
    // battle's steering.
    fromHost(Bytes().u8(102).u32(own0).u8(0).u32(0).u32(0).u32(0));
    // Moving to another ship releases the first one. The point order before had switched its
    // automatic steering off, so the check that it is on again shows the release at work.
    fromHost(Bytes().u8(110).u32(player).u32(own1).u8(0));
    EXPECT_EQ(observed(0), second);
    onServer([](Server::ServerData&, Records& r) { EXPECT_TRUE(r.own0->autoSteering()); });
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleSelectShip), 2u);

    // The second seat may not take own1, nor order it; it may take own0, whatever seat it names.
    send(kSecondSeatGuid, Bytes().u8(110).u32(player).u32(own1).u8(1));
    send(kSecondSeatGuid, Bytes().u8(106).u32(own1).u8(3).u8(1));
    // The request comes from seat 1 but names seat 0. The server goes by the peer, so seat 1 gets
    // the ship and seat 0 keeps its own.
    send(kSecondSeatGuid, Bytes().u8(110).u32(player).u32(own0).u8(0));
    EXPECT_EQ(observed(1), first);
    EXPECT_EQ(observed(0), second) << "the named seat 0 is not the peer's";
    send(kSecondSeatGuid, Bytes().u8(106).u32(own0).u8(3).u8(0));
    // Now the host may not order own0.
    fromHost(Bytes().u8(107).u32(own0).u32(0).u32(1).u8(0));
    // Each ship shows one accepted and one refused order: own0 took ammunition 3 from the second
    // seat, and own1 stayed at 0. The host's tactic 1 did not replace the steering to a point
    // either.
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.own1->guns().ammunition, 0);
        EXPECT_EQ(r.own0->guns().ammunition, 3);
        EXPECT_EQ(r.own0->tactic(), Shared::SeaBattleShipTargetRequest::kSteerToPoint) << "as the host left it";
    });
    // Three refusals in order: seat 1 selecting own1, seat 1 loading own1, both held by seat 0,
    // and then seat 0 ordering own0, which seat 1 now holds.
    EXPECT_EQ(fieldsOf(Sv2ClActionType::MessageSelectionFailed),
              (std::vector<std::string>{"u8 1, u8 0", "u8 1, u8 0", "u8 0, u8 1"}))
        << "the requesting seat, then the seat that observes the ship";
    // Two selections by the host and one by the second seat; the refused one is not told.
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleSelectShip), 3u);
}

// ---- the battle's course ----

TEST_F(BattleRequestsTest, RetreatTakesTheBattlesLevelAndAttackingAMerchantCostsStanding)
{
    const std::uint32_t battle = id([](Records& r) { return r.battle; });
    std::uint32_t level = 0;
    std::int32_t reputation = 0;
    onServer([&](Server::ServerData&, Records& r) {
        level = Shared::seaBattleRetreatLevel(*r.battle);
        reputation = reputationIn(*r.player, *r.town0);
    });
    // The retreat at the end is expected to set the battle's state to this level, so a battle that
    // allows no retreat would make that part meaningless.
    ASSERT_LT(level, Server::ServerActionSeaBattleAbort::kNoRetreat);
    // The battle waits for the player's decision, every ship afloat; the client's copy is set alike.
    m_world->run([this](Server::ServerData&, Database::World& w) {
        // The change is made by hand and no message carries it, so both worlds must get it;
        // otherwise the comparison at the end would find a difference that no request caused.
        for (Database::World* each : {&w, m_world->harness().client().world()}) {
            Database::SeaBattle& fight = *each->seaBattles().front();
            fight.setOutcome(Database::SeaBattle::kUndecided);
            for (const auto& ship : fight.ships()) {
                // The maximum goes up first so that the new hit points fit below it.
                ship->ship()->setMaximumHitPoints(100000);
                ship->ship()->setHitPoints(100000);
            }
        }
    });

    // Standing changes are told as user messages. The number is noted here so that earlier
    // messages do not count.
    const std::size_t toldBefore = told(Sv2ClActionType::MessageUserMessage);
    struct Case {
        std::uint32_t state;
        std::uint8_t flag;
        // The loss since the start of the test, not of the single case: the unflagged 4 costs 100,
        // and the 5 another 100, which makes 200.
        std::int32_t lost;
        std::uint32_t outcome; // of the battle afterwards
    };
    // Only a real-time or resolved fight counts as the attack, and the flag spares it. The battle
    // chosen for real time runs from the next decision on; a running battle takes no decision.
    const Case cases[] = {{1, 0, 0, 3}, {4, 1, 0, 4}, {8, 0, 0, 4}, {4, 0, 100, 4}, {5, 0, 200, 4}};
    // The cases build on each other. The first decision takes the battle to outcome 3 and the
    // second to 4, where it stays, so the order of the table must be kept.
    for (const Case& c : cases) {
        fromHost(Bytes().u8(109).u32(battle).u32(c.state).u8(c.flag));
        onServer([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(reputationIn(*r.player, *r.town0), reputation - c.lost) << c.state << "/" << +c.flag;
            EXPECT_EQ(r.battle->outcome(), c.outcome) << c.state << "/" << +c.flag;
        });
    }
    // The side a resolution found stays with the server until the wind-up tells the clients.
    EXPECT_EQ(told(Sv2ClActionType::MessageUserMessage), toldBefore + 2);

    // The retreat loses the running battle in its next update; the next decision winds it up.
    fromHost(Bytes().u8(108).u32(battle));
    // The state is checked before the update, because the request only marks the retreat and the
    // update turns it into a defeat. Calling the update directly fixes the moment at which that
    // happens.
    onServer([&](Server::ServerData& server, Records& r) {
        EXPECT_EQ(r.battle->state(), level);
        Server::DbAccess::updateSeaBattle(server, *r.battle);
        EXPECT_EQ(r.battle->outcome(), 7u) << "lost";
    });
    // The same kind of decision that started the fight now ends it: the battle has an outcome of
    // defeat, and the record is gone when it is looked up again.
    fromHost(Bytes().u8(109).u32(battle).u32(1).u8(0));
    onServer([](Server::ServerData&, Records& r) { EXPECT_EQ(r.battle, nullptr) << "wound up"; });
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleDestroy), 1u);
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- sieges ----

TEST(TowerVolleyTest, TheVolleyCountsHalfIntervalShotsOverFourFifthsOfTheLongReload)
{
    using Haste = Server::ServerActionTownBattleTowerHaste;
    const std::uint32_t now = 1000;
    struct Case {
        std::uint8_t interval;
        std::uint8_t longReload;
        // A pointer, so that null can stand for a tower without a world to read the time from.
        const std::uint32_t* now;
        std::uint32_t due;
        std::uint8_t order;
        std::uint32_t next;
    };
    // Integer arithmetic throughout. For 10 and 60, four fifths of 60 are 48 and half of 10 is 5,
    // so the order is 2 + 9 = 11 and the next shot is due at 1005. For 255 and 255 it is 204 / 127
    // = 1, so 3, due at 1127. Half an interval is at least 1, which also keeps an interval of 0
    // from dividing by zero. An own shot that is due earlier, but after now, keeps its step.
    const Case cases[] = {
        {10, 60, &now, 0, 2 + 48 / 5, now + 5},        // the data set's defaults
        {10, 60, &now, now + 3, 2 + 48 / 5, now + 3},  // its own next shot comes sooner
        {10, 60, &now, now + 5, 2 + 48 / 5, now + 5},
        {10, 60, &now, now, 2 + 48 / 5, now + 5},      // due now is not after now
        {3, 20, &now, 0, 2 + 16, now + 1},             // an interval of 3 halves to 1
        {0, 0, &now, 0, 2, now + 1},
        {255, 255, &now, 0, 2 + 204 / 127, now + 127},
        {10, 60, nullptr, 77, 2 + 48 / 5, 77},         // without a world the due step stays
    };
    for (const Case& c : cases) {
        const Haste::Volley volley = Haste::volleyOf(c.interval, c.longReload, c.now, c.due);
        EXPECT_EQ(volley.order, c.order) << +c.interval << "/" << +c.longReload;
        EXPECT_EQ(volley.due, c.next) << +c.interval << "/" << +c.longReload << " due " << c.due;
    }
}

TEST_F(BattleRequestsTest, ATowerIsHastenedOnceAndOnlyInASiege)
{
    const std::uint32_t sentry = id([](Records& r) { return r.sentry; });
    const std::uint32_t fortified = id([](Records& r) { return r.fortified; });
    const std::uint32_t freeTower = id([](Records& r) { return r.freeTower; });
    Shared::TownBattleUnit unit;
    std::uint32_t now = 0;
    onServer([&](Server::ServerData& server, Records& r) {
        // The fortified tower takes its reload values from this row, and the expected volley is
        // worked out from the same rules the server holds, not from fixed numbers.
        unit = server.rules().townBattle.units[3];
        // Read before the request is sent, so the expected due step fits only if the request is
        // handled at this same world time.
        now = r.town1->getWorld()->worldTime();
    });
    const Server::ServerActionTownBattleTowerHaste::Volley expected =
        Server::ServerActionTownBattleTowerHaste::volleyOf(unit.reloadSteps, unit.longReloadSteps, &now, 0);

    // The sender is the rival, who is not the town's mayor, and the order still takes effect: what
    // counts here is the siege, not the seat.
    send(kRivalGuid, Bytes().u8(111).u32(fortified));
    send(kRivalGuid, Bytes().u8(111).u32(freeTower)); // town 0 is not besieged
    onServer([&](Server::ServerData&, Records& r) {
        // Index 1 is the fortified tower, the second in the list the fixture gave the siege.
        const Database::TowerEntry& tower = r.town1->townBattle->towers().at(1);
        EXPECT_EQ(tower.orderByte, expected.order);
        EXPECT_EQ(tower.order, expected.due);
        EXPECT_EQ(r.town1->townBattle->towers().at(0).orderByte, 0) << "untouched";
        // The tower fires its volley down to the counter's end.
        r.town1->townBattle->setTowerOrder(1, 3, now + 40);
    });
    send(kRivalGuid, Bytes().u8(111).u32(fortified));
    onServer([&](Server::ServerData&, Records& r) {
        const Database::TowerEntry& tower = r.town1->townBattle->towers().at(1);
        EXPECT_EQ(tower.orderByte, 3) << "a volley runs: the second order changes nothing";
        EXPECT_EQ(tower.order, now + 40);
    });
    // A siege that is over (the town's flag gone) takes no order.
    onServer([](Server::ServerData&, Records& r) { r.town1->status.flagWord &= ~Database::Town::kStatusBattle; });
    // Sent by the host for the sentry, which has had no order so far, so a running volley cannot
    // be the reason that nothing happens.
    send(std::nullopt, Bytes().u8(111).u32(sentry));
    onServer([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.town1->townBattle->towers().at(0).orderByte, 0);
        // The flag is put back so that the town again matches the battle it still holds.
        r.town1->status.flagWord |= Database::Town::kStatusBattle;
    });
}

// ---- upgrades ----

TEST_F(BattleRequestsTest, TheMayorUpgradesAResearchedTowerOfStageZeroOrThreeByOneOrTwoLevels)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t rival = id([](Records& r) { return r.rival; });
    const std::uint32_t freeTower = id([](Records& r) { return r.freeTower; });
    const std::uint32_t fortified = id([](Records& r) { return r.fortified; });
    const std::uint32_t freeFortified = id([](Records& r) { return r.freeFortified; });
    const auto research = [&](bool done) {
        m_world->run([&](Server::ServerData&, Database::World& w) {
            auto& flags = w.research().valueC;
            // Only this bit is changed. The cast is needed because the bit operations are done in
            // int, which is wider than the 16-bit word.
            flags = static_cast<std::uint16_t>(done ? flags | 0x2 : flags & ~0x2);
        });
    };
    struct Case {
        const char* name;
        std::optional<std::uint64_t> peer;
        std::uint32_t trader;
        std::uint32_t tower;
        std::uint8_t level;
        bool researched;
        // A running total: an accepted upgrade adds one, a refused one leaves the number as it
        // was.
        std::size_t upgrades; // told so far
    };
    // A tower can go to one of the top two levels of its stage: 1 or 2 from stage 0, 4 or 5 from
    // stage 3. So 3 is too high for the free sentry tower and 0 too low. The refusals come first
    // because the accepted upgrade turns that tower into stage 2, from which the next case is
    // refused.
    const Case cases[] = {
        {"not the mayor", kRivalGuid, rival, freeTower, 2, true, 0},
        {"a mayor naming himself from another seat", kRivalGuid, player, freeTower, 2, true, 0},
        {"not researched", std::nullopt, player, freeTower, 2, false, 0},
        {"past the stage's top", std::nullopt, player, freeTower, 3, true, 0},
        {"below the stage's last two", std::nullopt, player, freeTower, 0, true, 0},
        {"a besieged town's tower", std::nullopt, player, fortified, 5, true, 0},
        {"the stage's top", std::nullopt, player, freeTower, 2, true, 1},
        {"the same tower, now of stage 2", std::nullopt, player, freeTower, 1, true, 1},
        {"one below a stage 3 tower's top", kSecondSeatGuid, player, freeFortified, 4, true, 2},
    };
    for (const Case& c : cases) {
        // Research is set anew for each case, so the one case without it does not spoil those
        // after it.
        research(c.researched);
        send(c.peer, Bytes().u8(113).u32(c.tower).u32(c.trader).u8(c.level));
        EXPECT_EQ(told(Sv2ClActionType::UpgradeTower), c.upgrades) << c.name;
        // One accepted upgrade is told in two messages, and both totals must move together.
        EXPECT_EQ(told(Sv2ClActionType::BuildingRebuild), c.upgrades) << c.name;
    }
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(BattleRequestsTest, AnUpgradedBuildingCostsWhatTheRulesSayNotWhatTheClientSays)
{
    const std::uint32_t player = id([](Records& r) { return r.player; });
    const std::uint32_t rival = id([](Records& r) { return r.rival; });
    const std::uint32_t church = id([](Records& r) { return r.church; });
    std::int32_t price = 0;
    std::int32_t before = 0;
    onServer([&](Server::ServerData& server, Records& r) {
        // The price is taken from the server's rules for this town, before the upgrade can change
        // anything.
        price = Shared::DbAccess::upgradeBuildingCost(server.rules(), RuleWorld::kChurch, *r.town0);
        before = r.player->money();
    });
    // The requests below name a price of 1. Only a real price above 1 can show which of the two
    // was charged.
    ASSERT_GT(price, 1);

    send(kRivalGuid, Bytes().u8(114).u32(church).u32(rival).u32(1).u8(0));
    // Naming the mayor does not help when the request comes from another player's seat; the line
    // before it fails because the rival, named as himself, does not govern the town.
    send(kRivalGuid, Bytes().u8(114).u32(church).u32(player).u32(1).u8(0));
    EXPECT_EQ(told(Sv2ClActionType::MessageBuildingUpgrade), 0u) << "only the town's mayor, only from his seats";
    fromHost(Bytes().u8(114).u32(church).u32(player).u32(1).u8(0));
    onServer([&](Server::ServerData&, Records& r) {
        // The full price is gone although the request said 1.
        EXPECT_EQ(r.player->money(), before - price);
        EXPECT_EQ(r.church->state, 1);
    });
    EXPECT_EQ(told(Sv2ClActionType::MessageBuildingUpgrade), 1u);
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- missions ----

TEST_F(BattleRequestsTest, GivingUpEndsTheMissionAndEveryOtherAnswerGoesToItsLogic)
{
    const std::uint32_t mission = id([](Records& r) { return r.mission; });
    // Listens in place of a mission's logic and writes down what it hears, in the order of
    // arrival.
    struct Heard {
        std::vector<std::uint32_t> ids;
        std::vector<std::int32_t> values;
        void on(const Core::Message& message)
        {
            // The cast holds because this handler is connected to the id of this one message type
            // only.
            const auto& answer = static_cast<const Server::MsgMissionUserAction&>(message);
            ids.push_back(message.id());
            values.insert(values.end(), {answer.first(), answer.second(), answer.third()});
        }
    } heard;
    // Declared out here so that the subscription outlives the lambda that makes it and is still
    // there when the answers arrive.
    Core::MessageQueue::ConnectionRef connection;
    onServer([&](Server::ServerData& server, Records&) {
        connection = server.messages().connect(Server::MsgMissionUserAction::idFor(0), &heard, &Heard::on);
    });
    // The middle number is sent unsigned and read as signed: 0xFFFFFFFE arrives as -2. The last
    // byte comes through as the third value, here 9.
    fromHost(Bytes().u8(115).u32(mission).u32(3).u32(0xFFFFFFFE).u8(9));
    // The player's second seat may answer as well, since the mission belongs to the trader and not
    // to a seat.
    send(kSecondSeatGuid, Bytes().u8(115).u32(mission).u32(8).u32(4).u8(1));
    onServer([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(heard.ids, (std::vector<std::uint32_t>{1289, 1289})) << "the first running mission's logic";
        // Three values per answer, one after the other: 3, -2, 9 from the host, then 8, 4, 1 from
        // the second seat.
        EXPECT_EQ(heard.values, (std::vector<std::int32_t>{3, -2, 9, 8, 4, 1}));
        EXPECT_NE(r.mission, nullptr);
        // The listener is taken off on the server thread, while the object it points to still
        // exists.
        connection = {};
    });
    // Answer 7 is the one that gives the mission up; its record is gone after the pass, and the
    // clients are told once.
    fromHost(Bytes().u8(115).u32(mission).u32(7).u32(0).u8(0));
    onServer([](Server::ServerData&, Records& r) { EXPECT_EQ(r.mission, nullptr); });
    EXPECT_EQ(told(Sv2ClActionType::MissionDestroy), 1u);
    EXPECT_TRUE(m_world->clientAgrees());
}

// ---- a hideout's blockade ----

class BlockadeTest : public ServerTest::ServerFixture {};

TEST_F(BlockadeTest, BeatingOffAHideoutsBlockadeLiftsItOnlyForThatBlockade)
{
    auto pirate = Core::makeRef<Database::Trader>();
    pirate->kind = Database::Trader::kFirstPirateKind;
    pirate->hideout = Core::makeRef<Database::Hideout>();
    pirate->hideout->dataPart = Core::makeRef<Database::HideoutData>();
    auto blockade = Core::makeRef<Database::Convoy>();
    auto other = Core::makeRef<Database::Convoy>();
    auto defending = Core::makeRef<Database::Convoy>();
    // The defender belongs to the pirate; through this convoy the rule gets from a battle to the
    // hideout.
    defending->initialize(pirate.get(), nullptr, 0);
    struct Case {
        Database::Convoy* attacking;
        std::uint32_t kind;
        bool lifted;
    };
    // Both conditions are needed: the attacker must be the very convoy that blockades, and the
    // pirate's kind must be below the last one. The first case fails on the convoy, the second on
    // the kind.
    const Case cases[] = {
        {other.get(), Database::Trader::kFirstPirateKind, false},
        {blockade.get(), Database::Trader::kLastPirateKind, false},
        {blockade.get(), Database::Trader::kFirstPirateKind + 1, true},
        {blockade.get(), Database::Trader::kFirstPirateKind, true},
    };
    for (const Case& c : cases) {
        pirate->kind = c.kind;
        // Set anew in each round, because a lifted blockade clears it.
        pirate->hideout->dataPart->blockade = blockade;
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(nullptr, c.attacking, defending.get(), 0, Database::SeaBattle::kNoOutcome);
        Server::ServerActionSeaBattleState::liftHideoutBlockade(m_server, *battle);
        const std::vector<std::uint8_t> written = flush();
        // The first byte written is the message type. The check for an empty result must stand
        // first, since front() on an empty vector is undefined.
        EXPECT_EQ(!written.empty() && written.front() == static_cast<std::uint8_t>(Sv2ClActionType::HideoutBlockade),
                  c.lifted)
            << c.kind;
        EXPECT_EQ(pirate->hideout->dataPart->blockade.get(), c.lifted ? nullptr : blockade.get());
        // The convoys are used again by the next case, so each battle is dissolved before another
        // is set up on them.
        battle->dissolve();
    }
    // The blockade is released first because it is reached through the hideout, which the next
    // line lets go.
    pirate->hideout->dataPart->blockade.reset();
    pirate->hideout.reset();
}

} // namespace
