// The battle, siege, upgrade and mission requests as the server reads them from a client's stream:
// a player's orders to his battle ships, broadsides that fire only loaded sides, which seat
// commands which ship, the battle's retreat and next state, a tower's volley, the mayor's tower
// and building upgrades, the answers to a mission, and what a sender may not order.
#include "server/ServerFixture.h"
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
#include "server/Battles/BattleRequests.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerMessages.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/Request/BattleRequests.h"
#include "shared/Request/MissionRequests.h"
#include "shared/Request/ObserveRequests.h"
#include "shared/Request/UpgradeRequests.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "shared/SeaBattle/SeaBattleStep.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Database::SeaBattleShip;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;

// The guids tell the senders apart: the fixture seats one peer under each, and a test passes the
// same value again as the sender of a request. They must differ from each other and from the
// stranger's guid in the tower test, which stands for a peer without a seat.
constexpr std::uint64_t kSecondSeatGuid = 0xA0A0; // the player's second seat
constexpr std::uint64_t kRivalGuid = 0xB0B0;      // another player's seat
// The stages decide which upgrade levels the tests expect to pass: 1 or 2 for a tower at stage 0,
// 4 or 5 for one at stage 3.
constexpr std::uint8_t kSentryTower = 42;         // stages 0 to 2
constexpr std::uint8_t kFortifiedTower = 44;      // stages 3 to 5
constexpr std::uint32_t kMissionState = 3;

// The records the tests name, found on the server thread.
struct Records {
    Database::Trader* player = nullptr; // seats 0 (the host) and 1
    Database::Trader* rival = nullptr;  // seat 2
    // Null once the battle has been wound up, and the three ships below are then null with it, so
    // a test that ends the battle may look only at this field afterwards.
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
    // The first mission in the world's list, or null when the list is empty, which is how a test
    // sees that the mission has ended.
    Database::Mission* mission = nullptr;      // the player's
};
using Ship = SeaBattleShip* Records::*;
using TraderOf = Database::Trader* Records::*;
using BuildingOf = Database::Building* Records::*;

// Returns the first building of the type in the town's list order, or null if there is none. Each
// tower type stands only once in a town here, so the first match is the right one.
Database::Building* buildingOf(Database::Town& town, std::uint8_t type)
{
    for (const auto& building : town.buildings) {
        // An empty slot in the list is passed over instead of being dereferenced.
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

// A town the trader has no entry for counts as 0, so a missing entry and an entry of value 0
// compare as equal.
std::int32_t reputationIn(const Database::Trader& trader, const Database::Town& town)
{
    const Database::ReputationEntry* entry = trader.findReputationEntry(&town);
    return entry != nullptr ? entry->value : 0;
}

// The fixture takes this function as its template argument and looks the records up again for each
// use. A record destroyed by a request therefore shows up as null in the next look instead of as a
// dangling pointer.
Records recordsOf(Database::World& w)
{
    Records r;
    r.player = &RuleWorld::trader(w, RuleWorld::Role::Player);
    // The rival is known only by being the last trader, so a trader added to the plan after him
    // would silently take his place.
    r.rival = w.traders().back().get();
    // The ships are found by position: the constructor adds the attacking convoy's two ships
    // first, so 0 and 1 are the player's and 2 is the merchant's. Without a battle all four
    // pointers stay null.
    if (!w.seaBattles().empty()) {
        r.battle = w.seaBattles().front().get();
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
    r.mission = missions.empty() ? nullptr : missions.front().get();
    return r;
}

// ---- the requests, made over the records ----

// The ship attacks (an enemy) or follows (an own ship) the target.
auto target(Ship ship, Ship target)
{
    // The lambda keeps member pointers, not ships, because the test body has no records at hand.
    // They are resolved against the Records passed in when the request is built, and the other
    // builders below work the same way.
    return [=](const Records& r) {
        return Shared::SeaBattleShipTargetRequest{.ship = r.*ship, .hasTarget = true, .target = r.*target};
    };
}
// The ship sails for the point.
auto steerTo(Ship ship, Database::Vector4 point)
{
    // Without hasTarget the request is a course to the point, and the server is expected to clear
    // the ship's target and set the tactic kSteerToPoint.
    return [=](const Records& r) { return Shared::SeaBattleShipTargetRequest{.ship = r.*ship, .point = point}; };
}
// The ship's tactic, with its leader (none: nullptr).
auto tactic(Ship ship, Ship leader, std::uint32_t tactic, std::uint8_t seat = 0)
{
    return [=](const Records& r) {
        // The leader is compared with null before it is applied, since applying a null member
        // pointer is undefined behaviour.
        return Shared::SeaBattleShipTacticRequest{
            .ship = r.*ship, .leader = leader != nullptr ? r.*leader : nullptr, .tactic = tactic, .seat = seat};
    };
}
auto leader(Ship ship, Ship leader, std::uint8_t seat = 0)
{
    return [=](const Records& r) {
        // Unlike the tactic request, this one has no form without a leader: the member pointer is
        // applied unchecked and must not be null.
        return Shared::SeaBattleShipLeaderRequest{.ship = r.*ship, .leader = r.*leader, .seat = seat};
    };
}
auto ammunition(Ship ship, std::uint8_t ammunition, std::uint8_t seat = 0)
{
    return [=](const Records& r) {
        return Shared::SeaBattleShipAmmoRequest{.ship = r.*ship, .ammunition = ammunition, .seat = seat};
    };
}
// The player's seat takes command of the ship.
auto selection(Ship ship, std::uint8_t seat)
{
    return [=](const Records& r) {
        // Trader and seat are only what the message claims. The trader is the player even when the
        // rival sends it, and the seat may be another peer's, so the tests can show that the
        // server goes by the sender.
        return Shared::SeaBattleShipSelectionRequest{.trader = r.player, .ship = r.*ship, .seat = seat};
    };
}
auto battleState(std::uint32_t state, bool flag)
{
    return [=](const Records& r) {
        return Shared::SeaBattleStateRequest{.battle = r.battle, .state = state, .flag = flag};
    };
}
auto retreat()
{
    return [](const Records& r) { return Shared::SeaBattleAbortRequest{.battle = r.battle}; };
}
auto haste(BuildingOf tower)
{
    return [=](const Records& r) { return Shared::TownBattleTowerHasteRequest{.tower = r.*tower}; };
}
auto missionAnswer(std::int32_t action, std::int32_t value, std::uint8_t flag)
{
    return [=](const Records& r) {
        return Shared::MissionUserActionRequest{.mission = r.mission, .action = action, .value = value, .flag = flag};
    };
}

// The rule world with a second human player (seat 2), a sea battle of the player's first convoy
// (two ships) against the merchant's convoy, a sentry and a fortified tower in town 0 whose mayor the player is
// (the tower research done), town 1, also his, besieged with a sentry and a fortified tower, and a running
// mission of the player. The player plays seats 0 and 1.
class BattleRequestsTest : public ::testing::Test, protected TestSupport::RecordRequestFixture<&recordsOf> {
protected:
    // The plan lambda fills the world first; only then are the host and the two peers seated, the
    // records checked and one pass run. Each test starts from this state, with no orders given.
    BattleRequestsTest()
        : RecordRequestFixture(
              [](TestSupport::TestWorld& plan) {
                  Database::World& world = plan.world();
                  // This trader becomes the rival. He has to remain the last one created, as
                  // recordsOf finds him at the end of the list.
                  plan.trader({.home = 1, .player = true, .money = 1000});
                  Database::Trader& player = plan.traderAt(3);
                  // The player's pair attacks the merchant's convoy.
                  auto battle = Core::makeRef<Database::SeaBattle>();
                  battle->initialize(&world, &plan.convoyAt(0), &plan.convoyAt(2), 0, Database::SeaBattle::kNoOutcome);
                  // The order of the convoys fixes the ship indices used in recordsOf and for the
                  // reload values below: the player's pair comes first, then the merchant's.
                  for (Database::Convoy* convoy : {&plan.convoyAt(0), &plan.convoyAt(2)}) {
                      for (const auto& ship : convoy->ships()) {
                          auto fighting = Core::makeRef<SeaBattleShip>();
                          fighting->initialize(battle.get(), ship.get());
                          battle->ships().push_back(fighting);
                      }
                  }
                  // Index 0 is the left side and 1 the right. A value of 1.0 is a loaded side, so
                  // the first ship can fire both and the second, at 0.5 on the right, only its
                  // left.
                  battle->ships()[0]->guns().sideReload = {1.0f, 1.0f};
                  battle->ships()[1]->guns().sideReload = {1.0f, 0.5f};
                  world.seaBattles().push_back(battle);
                  // Towers, and a siege of town 1.
                  plan.building({.town = 0, .type = kSentryTower})
                      .building({.town = 0, .type = kFortifiedTower})
                      .building({.town = 1, .type = kSentryTower})
                      .building({.town = 1, .type = kFortifiedTower});
                  Database::Town& besieged = plan.townAt(1);
                  // The towers must already stand in the town, or buildingOf would put null
                  // pointers into the siege. Their order here becomes the siege's tower index: 0
                  // is the sentry, 1 the fortified tower.
                  std::vector<Database::Building*> towers = {buildingOf(besieged, kSentryTower),
                                                             buildingOf(besieged, kFortifiedTower)};
                  auto siege = Core::makeRef<Database::TownBattle>();
                  siege->setTowerCount(static_cast<std::uint32_t>(towers.size()));
                  siege->initialize(&besieged, nullptr, towers, 20, 15, true);
                  besieged.setTownBattle(siege.get());
                  // The siege counts as running only while this flag is set. The tower test clears
                  // it, with the battle object still in place, and expects an order to be refused.
                  besieged.status.flagWord |= Database::Town::kStatusBattle;
                  // The player governs towns 0 and 1; the world knows the towers' upgrades.
                  plan.townAt(0).setResidentTrader(&player, 0);
                  // The player must be mayor here too, so that the upgrade of a tower in this town
                  // can fail only because of the siege and not for want of the office.
                  plan.townAt(1).setResidentTrader(&player, 0);
                  // The bit is added with OR to leave the other research flags in the word as they
                  // are.
                  world.research().valueC |= Server::ServerActionUpgradeTower::kTowerResearch;
                  auto mission = Core::makeRef<Database::Mission>();
                  mission->assign(1, &player, &plan.townAt(0), kMissionState, {});
                  world.missionBlock().missions.push_back(mission);
              },
              RuleWorld::kNoRunAhead)
    {
        // The host is seated first and takes seat 0; the two peers then get 1 and 2. The tests
        // write these seat numbers as literals, so the expectations below fail at once if the
        // numbering changes.
        seatHost();
        EXPECT_EQ(seatPeer(kSecondSeatGuid, player), 1);
        EXPECT_EQ(seatPeer(kRivalGuid, lastTrader), 2);
        // A fatal assertion returns from the function it stands in and cannot be used directly in
        // a constructor, so the checks sit in a lambda. They catch a changed rule world here,
        // before a test reads through a null record.
        withRecords([](Server::ServerData&, Records& r) {
            ASSERT_NE(r.battle, nullptr);
            ASSERT_NE(r.rival, r.player);
            ASSERT_NE(r.church, nullptr);
            ASSERT_NE(r.freeTower, nullptr);
            ASSERT_NE(r.freeFortified, nullptr);
            ASSERT_NE(r.sentry, nullptr);
            ASSERT_NE(r.fortified, nullptr);
            ASSERT_NE(r.mission, nullptr);
        });
        runPasses(1);
    }
};

// ---- ship orders ----

// The ship's broadsides at the enemy: the sides ordered to fire.
auto broadside(Ship ship, bool left, bool right)
{
    return [=](const Records& r) {
        Shared::SeaBattleShipFireRequest request;
        request.fire->ship = r.*ship;
        // A side that is not ordered names no target. An ordered side names the enemy even when it
        // is unloaded, which lets the test see that the server drops that target.
        request.fire->leftTarget = left ? r.enemy : nullptr;
        request.fire->rightTarget = right ? r.enemy : nullptr;
        request.fire->leftFired = left;
        request.fire->rightFired = right;
        return request;
    };
}

TEST_F(BattleRequestsTest, ABroadsideFiresOnlyLoadedSidesAndIsToldOnlyWhenOneFired)
{
    constexpr std::uint8_t kIdle = Database::ShipGuns::kNotFiring;
    struct Case {
        const char* name;
        Sender from;
        bool first; // own0, else own1
        bool left;
        bool right;
        // A firing side holds its own index and an idle one kNotFiring, so {0, kIdle} means that
        // the left side fires and the right does not.
        std::array<std::uint8_t, 2> firing; // of the ship afterwards
        bool leftAtEnemy;
        // A running total since the start of the test, not the number for this case alone.
        std::size_t toldAfter;
    };
    // The order matters, because a side that has fired stays marked in the ship. The refused
    // orders come first, while own1 is still idle; then own1 fires its left side, and own0,
    // untouched until then, fires both. The totals therefore run 0, 0, 0, 1, 2.
    const Case cases[] = {
        {"an unloaded side alone", kFromHost, false, false, true, {kIdle, kIdle}, false, 0},
        {"no side ordered", kFromHost, false, false, false, {kIdle, kIdle}, false, 0},
        {"another player's ship", kRivalGuid, true, true, true, {kIdle, kIdle}, false, 0},
        {"the loaded side of two", kFromHost, false, true, true, {0, kIdle}, true, 1},
        {"both loaded sides, from the second seat", kSecondSeatGuid, true, true, true, {0, 1}, true, 2},
    };
    // Marks the point from which told() counts, so messages sent while the fixture was being
    // seated do not enter the numbers.
    const Figures start = figures();
    for (const Case& c : cases) {
        request(c.from, broadside(c.first ? &Records::own0 : &Records::own1, c.left, c.right));
        withRecords([&](Server::ServerData&, Records& r) {
            const SeaBattleShip& ship = c.first ? *r.own0 : *r.own1;
            EXPECT_EQ(ship.guns().sideFiring, c.firing) << c.name;
            EXPECT_EQ(ship.guns().sideTargets[0].get(), c.leftAtEnemy ? r.enemy : nullptr) << c.name;
            // The right side's expected target follows from its firing mark. For own1, ordered to
            // fire both sides, the mark stays idle on the right, so the target must be null
            // although the request named the enemy.
            EXPECT_EQ(ship.guns().sideTargets[1].get(), c.firing[1] == 1 ? r.enemy : nullptr)
                << c.name << ": an unloaded side keeps no target";
        });
        EXPECT_EQ(told(Sv2ClActionType::SeaBattleReceiveShipFire, start).size(), c.toldAfter) << c.name;
    }
    EXPECT_TRUE(clientAgrees()) << "the clients fire the same broadsides";
}

TEST_F(BattleRequestsTest, TargetSailsTacticAndLeaderOrdersSteerTheShip)
{
    // Hands own0 and the records to a check on the server's side, since every order in this test
    // goes to that one ship.
    const auto state = [&](auto check) { withRecords([&](Server::ServerData&, Records& r) { check(*r.own0, r); }); };

    request(kFromHost, target(&Records::own0, &Records::enemy));
    state([](const SeaBattleShip& s, Records& r) {
        EXPECT_EQ(s.target(), r.enemy);
        EXPECT_EQ(s.tactic(), Shared::kAttackMode);
        EXPECT_TRUE(s.autoSteering());
    });
    // The request has the same form as the attack before it. Only the owner of the target differs,
    // and the server picks the tactic from that.
    request(kFromHost, target(&Records::own0, &Records::own1));
    state([](const SeaBattleShip& s, Records&) { EXPECT_EQ(s.tactic(), Shared::kFollowMode) << "an own ship is followed"; });
    EXPECT_TRUE(clientAgrees());
    // To a point: no target, tactic 5, the player steers. The course is the server's alone.
    const float before = [&] {
        float course = 0.0f;
        state([&](const SeaBattleShip& s, Records&) { course = s.course(); });
        return course;
    }();
    // The test compares with the earlier course and not with an exact angle, which would depend on
    // where the ship happens to lie.
    request(kFromHost, steerTo(&Records::own0, {.x = 100, .y = 0, .z = -100}));
    state([&](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.target(), nullptr);
        EXPECT_EQ(s.tactic(), Shared::SeaBattleShipTargetRequest::kSteerToPoint);
        EXPECT_FALSE(s.autoSteering());
        EXPECT_NE(s.course(), before);
    });

    // Sails: full sail cannot rise; a change hands the steering to the player.
    request(kFromHost, tactic(&Records::own0, nullptr, 1)); // tactic 1 steers again
    // Any value but 0 raises: a byte 2, written by hand (a bool holds no 2).
    sendRaw(kFromHost, TestSupport::Bytes().u8(104).u32(idOf(&Records::own0)).u8(2).get());
    state([](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.sailLevel(), SeaBattleShip::kFullSail);
        EXPECT_TRUE(s.autoSteering()) << "no change, no hand-over";
    });
    // The request leaves out the raising flag and so lowers the sails by one level, from kFullSail
    // to kFullSail - 1. As a real change, it also takes the steering from the battle.
    request(kFromHost, [](const Records& r) { return Shared::SeaBattleShipSailsRequest{.ship = r.own0}; });
    state([](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.sailLevel(), SeaBattleShip::kFullSail - 1);
        EXPECT_FALSE(s.autoSteering());
    });

    // Tactic with a leader: the followed ship goes, the leader comes; from tactic 5 on the
    // player steers.
    request(kFromHost, target(&Records::own0, &Records::enemy));
    request(kFromHost, tactic(&Records::own0, &Records::own1, 2));
    state([](const SeaBattleShip& s, Records& r) {
        EXPECT_EQ(s.tactic(), 2u);
        EXPECT_EQ(s.target(), nullptr);
        EXPECT_EQ(s.leader(), r.own1);
        EXPECT_TRUE(s.autoSteering());
    });
    // Without a leader in the request, the one set just before is removed. Tactic 2 kept the
    // battle steering, while 5 hands the ship to the player.
    request(kFromHost, tactic(&Records::own0, nullptr, 5));
    state([](const SeaBattleShip& s, Records&) {
        EXPECT_EQ(s.leader(), nullptr);
        EXPECT_FALSE(s.autoSteering());
    });
    // The ship has no leader at this point, so finding own1 there afterwards can only come from
    // this order.
    request(kFromHost, leader(&Records::own0, &Records::own1));
    state([](const SeaBattleShip& s, Records& r) { EXPECT_EQ(s.leader(), r.own1); });
    request(kFromHost, ammunition(&Records::own0, 2));
    state([](const SeaBattleShip& s, Records&) { EXPECT_EQ(s.guns().ammunition, 2); });
}

TEST_F(BattleRequestsTest, NoOrderReachesAnotherPlayersShipOrBattle)
{
    // The standing is read before the orders because one of them, state 4 without the flag, costs
    // 100 when the player himself gives it. An unchanged value shows that the rival's order had no
    // such effect on the player.
    const std::int32_t reputation = [&] {
        std::int32_t value = 0;
        withRecords([&](Server::ServerData&, Records& r) { value = reputationIn(*r.player, *r.town0); });
        return value;
    }();
    const Figures start = figures();
    request(kRivalGuid, steerTo(&Records::own0, {}));
    request(kRivalGuid, target(&Records::enemy, &Records::own0)); // a ship of the merchant's
    // Where a seat is named here, it is the rival's real one, 2. The refusal then rests on the
    // ship belonging to someone else and not on a wrong seat.
    request(kRivalGuid, leader(&Records::own0, &Records::enemy, 2));
    request(kRivalGuid, [](const Records& r) { return Shared::SeaBattleShipSailsRequest{.ship = r.own0}; });
    request(kRivalGuid, ammunition(&Records::own0, 3, 2));
    request(kRivalGuid, tactic(&Records::own0, nullptr, 4, 2));
    request(kRivalGuid, retreat());
    request(kRivalGuid, battleState(4, false));
    request(kRivalGuid, selection(&Records::own0, 2));
    request(kRivalGuid, missionAnswer(Shared::MissionUserActionRequest::kGiveUp, 0, 0));
    // The expected values are those the ship and the battle start with, as no permitted order
    // comes before this in the test.
    withRecords([&](Server::ServerData& server, Records& r) {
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
        EXPECT_EQ(server.clients().at(2)->battleShip.get(), nullptr);
        EXPECT_NE(r.mission, nullptr);
    });
    EXPECT_TRUE(told(Sv2ClActionType::SeaBattleSelectShip, start).empty());
    // An order to a foreign ship is passed over in silence. The failure message is for two seats
    // of one player wanting the same ship, as the next test shows.
    EXPECT_TRUE(told(Sv2ClActionType::MessageSelectionFailed, start).empty());
}

// ---- seats and ships ----

TEST_F(BattleRequestsTest, TwoSeatsOfOnePlayerNeverCommandOneShip)
{
    // The ids are taken once at the start and compared with whatever ship a seat holds later.
    const std::uint32_t first = idOf(&Records::own0);
    const std::uint32_t second = idOf(&Records::own1);
    // The id of the ship the seat commands; 0 for none.
    const auto observed = [&](std::uint8_t seat) {
        return look([&](Server::ServerData& server, Database::World&) -> std::uint32_t {
            const SeaBattleShip* ship = server.clients().at(seat)->battleShip.get();
            return ship != nullptr ? server.translation().idOf(*ship) : 0;
        });
    };
    const Figures start = figures();

    request(kFromHost, selection(&Records::own0, 0));
    EXPECT_EQ(observed(0), first);
    // The host hands own0 to the player for a point and moves on to own1: own0 goes back to the
    // battle's steering.
    request(kFromHost, steerTo(&Records::own0, {}));
    request(kFromHost, selection(&Records::own1, 0));
    EXPECT_EQ(observed(0), second);
    withRecords([](Server::ServerData&, Records& r) { EXPECT_TRUE(r.own0->autoSteering()); });
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleSelectShip, start).size(), 2u);

    // The second seat may not take own1, nor order it; it may take own0, whatever seat it names.
    request(kSecondSeatGuid, selection(&Records::own1, 1));
    request(kSecondSeatGuid, ammunition(&Records::own1, 3, 1));
    request(kSecondSeatGuid, selection(&Records::own0, 0));
    EXPECT_EQ(observed(1), first);
    EXPECT_EQ(observed(0), second) << "the named seat 0 is not the peer's";
    request(kSecondSeatGuid, ammunition(&Records::own0, 3, 0));
    // Now the host may not order own0.
    request(kFromHost, tactic(&Records::own0, nullptr, 1));
    withRecords([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.own1->guns().ammunition, 0);
        EXPECT_EQ(r.own0->guns().ammunition, 3);
        EXPECT_EQ(r.own0->tactic(), Shared::SeaBattleShipTargetRequest::kSteerToPoint) << "as the host left it";
    });
    // The first two entries come from the second seat's selection of own1 and its ammunition
    // order, the third from the host's tactic for own0. A refused order thus gets the same message
    // as a refused selection.
    EXPECT_EQ(told(Sv2ClActionType::MessageSelectionFailed, start),
              (std::vector<std::string>{"u8 1, u8 0", "u8 1, u8 0", "u8 0, u8 1"}))
        << "the requesting seat, then the seat that observes the ship";
    // Two selections by the host and one by the second seat; the refused one adds nothing.
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleSelectShip, start).size(), 3u);
}

// ---- the battle's course ----

TEST_F(BattleRequestsTest, RetreatTakesTheBattlesLevelAndAttackingAMerchantCostsStanding)
{
    std::uint32_t level = 0;
    std::int32_t reputation = 0;
    withRecords([&](Server::ServerData&, Records& r) {
        // Read before the battle is touched, because the retreat is later expected to put exactly
        // this level into the battle's state.
        level = Shared::seaBattleRetreatLevel(*r.battle);
        reputation = reputationIn(*r.player, *r.town0);
    });
    // Without a level below kNoRetreat there would be no retreat to test further down.
    ASSERT_LT(level, Server::ServerActionSeaBattleAbort::kNoRetreat);
    // The battle waits for the player's decision, every ship afloat; the client's copy is set alike.
    run([this](Server::ServerData&, Database::World& w) {
        // The values are written directly into the server's world and into the client's copy. Such
        // a write sends no message, so changing only one of them would make clientAgrees() at the
        // end fail.
        for (Database::World* each : {&w, harness().client().world()}) {
            Database::SeaBattle& fight = *each->seaBattles().front();
            fight.setOutcome(Database::SeaBattle::kUndecided);
            for (const auto& ship : fight.ships()) {
                ship->ship()->setMaximumHitPoints(100000);
                ship->ship()->setHitPoints(100000);
            }
        }
    });

    const Figures start = figures();
    struct Case {
        std::uint32_t state;
        bool flag;
        // The standing lost since the start of the test, so each case adds to the one before.
        std::int32_t lost;
        std::uint32_t outcome; // of the battle afterwards
    };
    // Only a real-time or resolved fight counts as the attack, and the flag spares it. The battle
    // chosen for real time runs from the next decision on; a running battle takes no decision.
    const Case cases[] = {{1, false, 0, 3}, {4, true, 0, 4}, {8, false, 0, 4}, {4, false, 100, 4}, {5, false, 200, 4}};
    for (const Case& c : cases) {
        request(kFromHost, battleState(c.state, c.flag));
        withRecords([&](Server::ServerData&, Records& r) {
            EXPECT_EQ(reputationIn(*r.player, *r.town0), reputation - c.lost) << c.state << "/" << c.flag;
            EXPECT_EQ(r.battle->outcome(), c.outcome) << c.state << "/" << c.flag;
        });
    }
    // The side a resolution found stays with the server until the wind-up tells the clients.
    EXPECT_EQ(told(Sv2ClActionType::MessageUserMessage, start).size(), 2u);

    // The retreat loses the running battle in its next update; the next decision winds it up.
    request(kFromHost, retreat());
    withRecords([&](Server::ServerData& server, Records& r) {
        EXPECT_EQ(r.battle->state(), level);
        // The request leaves its mark in the battle's state, and the update turns it into a loss.
        // The update is called by hand so that the outcome can be read before the next decision
        // removes the battle.
        Server::DbAccess::updateSeaBattle(server, *r.battle);
        EXPECT_EQ(r.battle->outcome(), 7u) << "lost";
    });
    // The same decision changed nothing at the start of the test. Now that the battle has been
    // lost, it destroys it, and the lookup finds none.
    request(kFromHost, battleState(1, false));
    withRecords([](Server::ServerData&, Records& r) { EXPECT_EQ(r.battle, nullptr) << "wound up"; });
    EXPECT_EQ(told(Sv2ClActionType::SeaBattleDestroy, start).size(), 1u);
    EXPECT_TRUE(clientAgrees());
}

// ---- sieges ----

TEST(TowerVolleyTest, TheVolleyCountsHalfIntervalShotsOverFourFifthsOfTheLongReload)
{
    using Haste = Server::ServerActionTownBattleTowerHaste;
    // Passed by address because volleyOf takes null to mean that there is no world and so no time.
    const std::uint32_t now = 1000;
    struct Case {
        std::uint8_t interval;
        std::uint8_t longReload;
        const std::uint32_t* now;
        std::uint32_t due;
        std::uint8_t order;
        std::uint32_t next;
    };
    // The shot interval is halved with a minimum of 1, and the order is 2 plus four fifths of the
    // long reload divided by it. For 10 and 60 that is 5, then 48 / 5 = 9, so 11. The next shot
    // comes after one half interval, at 1005, unless the tower's own due step lies between: 1003
    // is kept, while 0 and 1000 are not.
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
        // The unary plus turns the bytes into ints, so a failure prints numbers and not
        // characters.
        EXPECT_EQ(volley.order, c.order) << +c.interval << "/" << +c.longReload;
        EXPECT_EQ(volley.due, c.next) << +c.interval << "/" << +c.longReload << " due " << c.due;
    }
}

TEST_F(BattleRequestsTest, ATowerIsHastenedOnceAndOnlyInASiege)
{
    Shared::TownBattleUnit unit;
    std::uint32_t now = 0;
    // The reload figures come from the server's own rules, so the expectation follows the data set
    // in use.
    withRecords([&](Server::ServerData& server, Records& r) {
        unit = server.rules().townBattle.units[3];
        now = r.town1->getWorld()->worldTime();
    });
    // Worked out with a due step of 0, so the shot falls one half interval after now. The
    // comparison further down is exact and needs the world's time to stand still between this
    // reading and the order.
    const Server::ServerActionTownBattleTowerHaste::Volley expected =
        Server::ServerActionTownBattleTowerHaste::volleyOf(unit.reloadSteps, unit.longReloadSteps, &now, 0);

    // The order comes from a seat playing a trader that has the tower's town open.
    const auto openTown = [](Database::Town* Records::* town, std::uint8_t seat) {
        return [=](const Records& r) { return Shared::ObserveTownRequest{.seat = seat, .slot = 0, .town = r.*town}; };
    };
    constexpr std::uint64_t kStrangerGuid = 0xC0C0; // holds no seat
    // Three refusals, each one step closer to being allowed: a peer without a seat, a seated
    // player with no town open, and the same player with the wrong town open.
    request(kStrangerGuid, haste(&Records::fortified));
    request(kRivalGuid, haste(&Records::fortified));
    request(kRivalGuid, openTown(&Records::town0, 2));
    request(kRivalGuid, haste(&Records::fortified));
    withRecords([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.town1->townBattle->towers().at(1).orderByte, 0) << "nobody with the town open asked";
    });
    // Such orders are ignored, but the connections of those who sent them are kept.
    EXPECT_TRUE(harness().droppedPeers().empty());

    // Opening the town is enough. The rival is not its mayor, and his order is accepted all the
    // same.
    request(kRivalGuid, openTown(&Records::town1, 2));
    request(kRivalGuid, haste(&Records::fortified));
    request(kRivalGuid, haste(&Records::freeTower)); // town 0 is not besieged
    withRecords([&](Server::ServerData&, Records& r) {
        const Database::TowerEntry& tower = r.town1->townBattle->towers().at(1);
        EXPECT_EQ(tower.orderByte, expected.order);
        EXPECT_EQ(tower.order, expected.due);
        EXPECT_EQ(r.town1->townBattle->towers().at(0).orderByte, 0) << "untouched";
        // The tower fires its volley down to the counter's end.
        r.town1->townBattle->setTowerOrder(1, 3, now + 40);
    });
    request(kRivalGuid, haste(&Records::fortified));
    withRecords([&](Server::ServerData&, Records& r) {
        const Database::TowerEntry& tower = r.town1->townBattle->towers().at(1);
        EXPECT_EQ(tower.orderByte, 3) << "a volley runs: the second order changes nothing";
        EXPECT_EQ(tower.order, now + 40);
    });
    // A siege that is over (the town's flag gone) takes no order.
    withRecords([](Server::ServerData&, Records& r) { r.town1->status.flagWord &= ~Database::Town::kStatusBattle; });
    // The host opens the town and orders the sentry, which has no volley running. The cleared flag
    // is then the only thing left to refuse the order.
    request(kFromHost, openTown(&Records::town1, 0));
    request(kFromHost, haste(&Records::sentry));
    withRecords([](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.town1->townBattle->towers().at(0).orderByte, 0);
        // Puts the flag back so that the town and its battle agree again when the test ends.
        r.town1->status.flagWord |= Database::Town::kStatusBattle;
    });
}

// ---- upgrades ----

TEST_F(BattleRequestsTest, TheMayorUpgradesAResearchedTowerOfStageZeroOrThreeByOneOrTwoLevels)
{
    // Sets or clears the tower research directly in the server's world. The cast is needed because
    // the bit operations yield an int, while the word has 16 bits.
    const auto research = [&](bool done) {
        run([&](Server::ServerData&, Database::World& w) {
            auto& flags = w.research().valueC;
            flags = static_cast<std::uint16_t>(done ? flags | 0x2 : flags & ~0x2);
        });
    };
    constexpr TraderOf player = &Records::player;
    constexpr TraderOf rival = &Records::rival;
    constexpr BuildingOf freeTower = &Records::freeTower;
    struct Case {
        const char* name;
        Sender from;
        TraderOf trader;
        BuildingOf tower;
        std::uint8_t level;
        bool researched;
        // A running total over the cases, which only the seventh and the ninth raise.
        std::size_t upgrades; // told so far
    };
    // The refusals come first so that the tower is still at stage 0 for each of them. Levels 3 and
    // 0 fail there, and 2 passes. That takes it to stage 2, from which no upgrade starts, so level
    // 1 is refused next. The fortified tower at stage 3 then takes 4, ordered from the mayor's
    // second seat.
    const Case cases[] = {
        {"not the mayor", kRivalGuid, rival, freeTower, 2, true, 0},
        {"a mayor naming himself from another seat", kRivalGuid, player, freeTower, 2, true, 0},
        {"not researched", kFromHost, player, freeTower, 2, false, 0},
        {"past the stage's top", kFromHost, player, freeTower, 3, true, 0},
        {"below the stage's last two", kFromHost, player, freeTower, 0, true, 0},
        {"a besieged town's tower", kFromHost, player, &Records::fortified, 5, true, 0},
        {"the stage's top", kFromHost, player, freeTower, 2, true, 1},
        {"the same tower, now of stage 2", kFromHost, player, freeTower, 1, true, 1},
        {"one below a stage 3 tower's top", kSecondSeatGuid, player, &Records::freeFortified, 4, true, 2},
    };
    const Figures start = figures();
    for (const Case& c : cases) {
        // Set anew for each case, because the case without the research would otherwise leave the
        // bit cleared for those after it.
        research(c.researched);
        request(c.from, [&](const Records& r) {
            return Shared::UpgradeTowerRequest{.tower = r.*c.tower, .trader = r.*c.trader, .level = c.level};
        });
        // Each upgrade is told in two messages, the upgrade itself and the rebuilding of the
        // tower, so both counts have to rise together.
        EXPECT_EQ(told(Sv2ClActionType::UpgradeTower, start).size(), c.upgrades) << c.name;
        EXPECT_EQ(told(Sv2ClActionType::BuildingRebuild, start).size(), c.upgrades) << c.name;
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(BattleRequestsTest, AnUpgradedBuildingCostsWhatTheRulesSayNotWhatTheClientSays)
{
    std::int32_t price = 0;
    std::int32_t before = 0;
    withRecords([&](Server::ServerData& server, Records& r) {
        // Taken before the upgrade, while the church is still at its old level, and from the same
        // rules the server uses.
        price = Shared::DbAccess::upgradeBuildingCost(server.rules(), RuleWorld::kChurch, *r.town0);
        before = r.player->money();
    });
    // The price must differ from the 1 the client names, or the test could not tell whose figure
    // was charged.
    ASSERT_GT(price, 1);
    // The church raised a level, at the price of 1 the client names.
    const auto upgrade = [](TraderOf trader) {
        return [=](const Records& r) {
            return Shared::UpgradeBuildingRequest{.building = r.church, .trader = r.*trader, .cost = 1};
        };
    };
    const Figures start = figures();

    // The rival tries first under his own name and then under the mayor's. The first fails on the
    // office, the second on the seat it comes from.
    request(kRivalGuid, upgrade(&Records::rival));
    request(kRivalGuid, upgrade(&Records::player));
    EXPECT_TRUE(told(Sv2ClActionType::MessageBuildingUpgrade, start).empty()) << "only the town's mayor, only from his seats";
    request(kFromHost, upgrade(&Records::player));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(r.player->money(), before - price);
        EXPECT_EQ(r.church->state(), 1);
    });
    EXPECT_EQ(told(Sv2ClActionType::MessageBuildingUpgrade, start).size(), 1u);
    EXPECT_TRUE(clientAgrees());
}

// ---- missions ----

TEST_F(BattleRequestsTest, GivingUpEndsTheMissionAndEveryOtherAnswerGoesToItsLogic)
{
    // Collects the answers in the order they arrive, three values for each message, so that one
    // comparison covers content and order.
    struct Heard {
        std::vector<std::uint32_t> ids;
        std::vector<std::int32_t> values;
        void on(const Core::Message& message)
        {
            // The cast holds because the object is connected to this one kind of message only.
            const auto& answer = static_cast<const Server::MsgMissionUserAction&>(message);
            ids.push_back(message.id());
            values.insert(values.end(), {answer.first(), answer.second(), answer.third()});
        }
    } heard;
    // Declared outside the server's run so that the connection lasts through the requests that
    // follow.
    Core::MessageQueue::ConnectionRef connection;
    run([&](Server::ServerData& server, Database::World&) {
        connection = server.messages().connect(Server::MsgMissionUserAction::idFor(0), &heard, &Heard::on);
    });
    const Figures start = figures();
    // A negative value and a flag above 1 show that the figures reach the logic as sent, with sign
    // and byte kept. The next answer comes from the second seat, which plays the same player.
    request(kFromHost, missionAnswer(3, -2, 9));
    request(kSecondSeatGuid, missionAnswer(8, 4, 1));
    withRecords([&](Server::ServerData&, Records& r) {
        EXPECT_EQ(heard.ids, (std::vector<std::uint32_t>{1289, 1289})) << "the first running mission's logic";
        EXPECT_EQ(heard.values, (std::vector<std::int32_t>{3, -2, 9, 8, 4, 1}));
        EXPECT_NE(r.mission, nullptr);
        // The connection refers to the local collector, so it is dropped here while that still
        // exists, and before the mission itself goes.
        connection = {};
    });
    // The one answer the server carries out itself: the mission is destroyed, and the clients are
    // told once.
    request(kFromHost, missionAnswer(Shared::MissionUserActionRequest::kGiveUp, 0, 0));
    withRecords([](Server::ServerData&, Records& r) { EXPECT_EQ(r.mission, nullptr); });
    EXPECT_EQ(told(Sv2ClActionType::MissionDestroy, start).size(), 1u);
    EXPECT_TRUE(clientAgrees());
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
    // The function under test is given only a battle, so the pirate and his hideout must be
    // reachable through the owner of the defending convoy.
    defending->initialize(pirate.get(), nullptr, 0);
    struct Case {
        Database::Convoy* attacking;
        std::uint32_t kind;
        bool lifted;
    };
    // The first case has the right pirate but a convoy that is not the blockade. The second has
    // the blockade but the last pirate kind, whose blockade stays. The other two kinds have it
    // lifted.
    const Case cases[] = {
        {other.get(), Database::Trader::kFirstPirateKind, false},
        {blockade.get(), Database::Trader::kLastPirateKind, false},
        {blockade.get(), Database::Trader::kFirstPirateKind + 1, true},
        {blockade.get(), Database::Trader::kFirstPirateKind, true},
    };
    for (const Case& c : cases) {
        pirate->kind = c.kind;
        // Set again in each round, as a round that lifts the blockade leaves this empty.
        pirate->hideout->dataPart->blockade = blockade;
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(nullptr, c.attacking, defending.get(), 0, Database::SeaBattle::kNoOutcome);
        Server::ServerActionSeaBattleState::liftHideoutBlockade(m_server, *battle);
        const std::vector<std::uint8_t> written = flush();
        // The first byte written is the message's type. The check for an empty buffer must come
        // first, since front() on an empty vector is undefined.
        EXPECT_EQ(!written.empty() && written.front() == static_cast<std::uint8_t>(Sv2ClActionType::HideoutBlockade),
                  c.lifted)
            << c.kind;
        EXPECT_EQ(pirate->hideout->dataPart->blockade.get(), c.lifted ? nullptr : blockade.get());
        // The next case puts the same defending convoy into a new battle, so this one is dissolved
        // before that.
        battle->dissolve();
    }
    // The blockade is released first because it is reached through the hideout, which the next
    // line lets go.
    pirate->hideout->dataPart->blockade.reset();
    pirate->hideout.reset();
}

} // namespace
