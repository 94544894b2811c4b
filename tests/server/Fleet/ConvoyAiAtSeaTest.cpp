// The convoys' orders at sea: who may fight whom, the pursuit's meeting point along the followed
// convoy's route, the pursuit itself (lost off the map, fought or broken off alongside, given up out
// of sight), sending a convoy to a cell, the escort's patrol (prey by the piracy flag, in the sea
// map's order, never one sailing away) and chase, and the repair at sea of a nearly wrecked convoy;
// then the three events that run them on a running world. Every rule that changes the world leaves
// the client with the server's world.
#include "database/Battles/SeaBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ConvoyAiAtSea.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Map/NavMapCreator.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using Database::Convoy;
using Database::SeaMapCell;
using Database::Trader;
using Server::DbAccess::MeetingPoint;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;
using Type = Shared::Sv2ClActionType;

// Activity states (the convoy's mode word).
constexpr std::uint32_t kUnderOrder = 7;
constexpr std::uint32_t kRepairingAtSea = 9;

constexpr float kSpeed = 4.0f;
constexpr std::uint32_t kHull = 400000; // 400 whole hit points, in thousandths
constexpr std::uint32_t kWrecked = kHull / 25; // 4 %
constexpr std::uint32_t kDamaged = kHull / 2;
// The sea map's speed factor of the bundled rules: their "SpeedFactor" 0.1, negated.
constexpr float kSpeedFactor = -0.1f;

// An open sea of 1024 by 512 cells, the navigation map of every test here; rivers are added where
// a test needs one.
class OpenSea {
public:
    OpenSea() { TestSupport::SeaMapWorld::draw(*m_nav, TestSupport::SeaMapWorld::openSea(1024, 512)); }
    Shared::NavMapCreator& nav() { return *m_nav; }
    const Shared::NavMapCreator& nav() const { return *m_nav; }

private:
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
};

// ---- Who may fight whom ----

TEST(ConvoyAiAtSeaAttackTest, OwnersMayFightByTheirKindsAndThePlayersPiracyFlag)
{
    TestSupport::FreshSingletons singletons;
    Database::registerDatabaseTypes(singletons.library());
    // Rows: the attacker's owner kind (5 twice: without and with the piracy flag; 6 stands for any
    // kind the rules do not know); columns: the defender's owner kind 0 to 5.
    struct Row {
        std::uint32_t attacker;
        bool piracy;
        const char* defenders;
    };
    const Row rows[] = {
        {0, false, "111111"}, {0, true, "111111"},  {1, false, "111111"}, {2, false, "001110"},
        {3, false, "111110"}, {4, false, "001110"}, {5, false, "001110"}, {5, true, "111111"},
        {6, false, "000000"},
    };
    const auto convoyOf = [](std::uint32_t kind, bool piracy) {
        auto trader = Core::makeRef<Trader>();
        trader->kind = kind;
        auto convoy = Core::makeRef<Convoy>();
        convoy->initialize(trader.get(), nullptr, 0);
        convoy->setFlags(Convoy::kStateFlag, piracy);
        return convoy;
    };
    for (const Row& row : rows) {
        const auto attacker = convoyOf(row.attacker, row.piracy);
        for (std::uint32_t kind = 0; kind < 6; ++kind) {
            EXPECT_EQ(Server::DbAccess::canAttack(*attacker, *convoyOf(kind, false)), row.defenders[kind] == '1')
                << "kind " << row.attacker << (row.piracy ? " under the piracy flag" : "") << " against kind " << kind;
        }
    }

    const auto pirate = convoyOf(2, false);
    const auto ownerless = Core::makeRef<Convoy>();
    EXPECT_FALSE(Server::DbAccess::canAttack(*pirate, *ownerless)) << "no defender's owner";
    EXPECT_FALSE(Server::DbAccess::canAttack(*ownerless, *pirate)) << "no attacker's owner";
    auto second = Core::makeRef<Convoy>();
    second->initialize(pirate->owner(), nullptr, 0);
    EXPECT_FALSE(Server::DbAccess::canAttack(*pirate, *second)) << "one owner's two convoys";
}

// ---- The pursuit's meeting point ----

TEST(ConvoyAiAtSeaMeetingTest, TheMeetingPointLiesOnTheFirstLegOnWhichThePursuerIsThereFirst)
{
    const OpenSea sea;
    struct Case {
        const char* what;
        SeaMapCell pursuer;
        float pursuerSpeed;
        SeaMapCell followed;
        float followedSpeed;
        std::vector<SeaMapCell> route;
        MeetingPoint expected;
    };
    const SeaMapCell f{100, 100};
    const std::vector<SeaMapCell> east{{140, 100}};
    const std::vector<SeaMapCell> eastThenSouth{{110, 100}, {110, 140}};
    const Case cases[] = {
        {"no route point left", {300, 60}, 1.0f, f, 1.0f, {}, {f, 10}},
        // U = sqrt 500, c = 20 / U, g = U / 3: the followed convoy's cell moves by trunc(8.33) cells.
        {"on the first leg", {120, 110}, 2.0f, f, 1.0f, east, {{108, 100}, 10}},
        // g / c = 0.12 cells; the pursuer, sqrt 125 cells off, is within (2 x 0.1 x 100) cells:
        // it aims four times as far again, beyond.
        {"on the first leg, close", {110, 105}, 100.0f, f, 1.0f, east, {{60, 80}, 1}},
        // The followed convoy reaches the route point first, but not the foot point 10 cells along.
        {"at the foot point of the first leg", {110, 103}, 0.5f, f, 1.0f, east, {{110, 100}, 8}},
        {"at the foot point, far ahead", {110, 103}, 0.125f, f, 0.25f, east, {{110, 100}, 10}},
        {"at the foot point, soon", {110, 103}, 2.5f, f, 5.0f, east, {{110, 100}, 1}},
        // Second leg: U = sqrt 1300, c = 30 / U, g = (U - 10) / 2: 15.66 cells along it.
        {"on a later leg", {130, 130}, 1.0f, f, 1.0f, eastThenSouth, {{110, 115}, 1}},
        // Second leg, the pursuer behind its start (c = -1): 6.67 cells back, far from the pursuer.
        {"on a later leg, behind", {110, 60}, 2.0f, f, 1.0f, eastThenSouth, {{110, 94}, 4}},
        {"on no leg", {110, 60}, 1.0f, f, 1.0f, eastThenSouth, {{110, 140}, 10}},
        // Off the map's edge the course is kept on the map.
        {"close, aiming beyond the west edge", {20, 105}, 100.0f, {10, 100}, 1.0f, {{50, 100}}, {{0, 80}, 1}},
        {"close, aiming beyond the east edge", {1010, 105}, 100.0f, {1020, 100}, 1.0f, {{980, 100}}, {{1023, 80}, 1}},
    };
    for (const Case& c : cases) {
        const MeetingPoint meeting = Server::DbAccess::predictMeeting(sea.nav(), c.pursuer, c.pursuerSpeed, c.followed,
                                                                      c.followedSpeed, c.route, kSpeedFactor);
        EXPECT_EQ(meeting.cell, c.expected.cell) << c.what << ": " << meeting.cell.x << "," << meeting.cell.y;
        EXPECT_EQ(meeting.delay, c.expected.delay) << c.what;
    }
}

// Where the geometry gives no way along a leg (the pursuer on the leg's start, square to the leg,
// or a speed of 0), the course is the leg's start and the pursuer looks again in a step, rather
// than a division by 0 whose infinity would be made a whole number of cells.
TEST(ConvoyAiAtSeaMeetingTest, AGeometryWithoutAWayAlongTheLegKeepsTheLegsStart)
{
    const OpenSea sea;
    const SeaMapCell f{100, 100};
    const std::vector<SeaMapCell> east{{140, 100}};
    struct Case {
        const char* what;
        SeaMapCell pursuer;
        float pursuerSpeed;
        float followedSpeed;
        std::vector<SeaMapCell> route;
    };
    const Case cases[] = {
        {"the pursuer on the leg's start", f, 2.0f, 1.0f, east},
        {"the pursuer square to the leg's start", {100, 105}, 2.0f, 1.0f, {{120, 100}}},
        {"a pursuer without speed", {120, 110}, 0.0f, 1.0f, east},
        {"a followed convoy without speed", {120, 110}, 2.0f, 0.0f, east},
    };
    for (const Case& c : cases) {
        const MeetingPoint meeting =
            Server::DbAccess::predictMeeting(sea.nav(), c.pursuer, c.pursuerSpeed, f, c.followedSpeed, c.route,
                                             kSpeedFactor);
        EXPECT_EQ(meeting.cell, f) << c.what;
        EXPECT_EQ(meeting.delay, 1) << c.what;
    }
}

// ---- On the rule world ----

// A convoy of sound armed ships added at sea: the owner's kind, the cell, the flag-word bits it
// starts with (the piracy flag; a ship that cannot sail rivers bars the convoy from them) and its
// number of ships.
struct AtSea {
    Role owner;
    SeaMapCell cell;
    bool piracy = false;
    bool barredFromRivers = false;
    std::uint32_t ships = 1;
};

std::size_t planIndexOf(Role role)
{
    switch (role) {
    case Role::TownTrader:
        return 0;
    case Role::Merchant:
        return 1;
    case Role::Pirate:
        return 2;
    case Role::Player:
        return 3;
    }
    return 0;
}

// The convoys by owner, as the world lists them. The rule world's own: the player's 0 in town 0
// and 1 at sea at (20, 20), the merchant's 0 in town 1, the pirate's 0 at sea at (30, 24); the
// convoys a test adds follow in its order, each owner's after his own.
Convoy& convoyOf(Database::World& w, Role role, std::size_t i)
{
    return *RuleWorld::trader(w, role).convoys.at(i);
}

class ConvoyAiAtSeaTest : public ::testing::Test {
protected:
    // The first of the convoys a test adds, in each owner's list.
    static constexpr std::size_t kFirstPlayers = 2;
    static constexpr std::size_t kFirstMerchants = 1;
    static constexpr std::size_t kFirstPirates = 1;
    static constexpr std::size_t kFirstTownTraders = 0;

    void makeWorld(std::vector<AtSea> convoys)
    {
        m_world = std::make_unique<RuleWorld>(
            [convoys](TestSupport::TestWorld& plan) {
                std::size_t index = 4;
                for (const AtSea& c : convoys) {
                    plan.convoy({.owner = planIndexOf(c.owner), .cell = c.cell, .cargo = true, .ships = c.ships});
                    Convoy& convoy = plan.convoyAt(index++);
                    for (const auto& ship : convoy.ships()) {
                        ship->setSpeed(kSpeed);
                        ship->setMaximumHitPoints(kHull);
                        ship->setHitPoints(kHull);
                        ship->setValueByte(6);
                        ship->setFlag(true);
                        ship->setFlagByte(c.barredFromRivers ? 0 : Database::Ship::kFlagByteBit);
                    }
                    convoy.recalculate();
                    convoy.updateCondition();
                    convoy.setFlags(Convoy::kStateFlag, c.piracy);
                }
            },
            RuleWorld::kNoRunAhead, TestSupport::HarnessMaps{.navMap = &m_sea.nav()});
    }

    RuleWorld& world() { return *m_world; }
    void run(const RuleWorld::Rule& rule) { m_world->run(rule); }
    template <class F>
    auto look(F&& read)
    {
        return m_world->look(std::forward<F>(read));
    }

    // The server runs, unpaused, pass by pass until a sea battle begins (at most 200 passes).
    bool runUntilBattle()
    {
        world().harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });
        for (int pass = 0; pass < 200; ++pass) {
            world().harness().runPasses(1);
            if (look([](Server::ServerData&, Database::World& w) { return !w.seaBattles().empty(); })) {
                return true;
            }
        }
        return false;
    }

    // The action numbers the client read since the last call.
    std::vector<Type> actionsRead()
    {
        std::vector<Type> types;
        const auto& read = m_world->harness().client().actionsRead();
        for (std::size_t i = m_seen; i < read.size(); ++i) {
            types.push_back(static_cast<Type>(read[i].type));
        }
        m_seen = read.size();
        return types;
    }
    // The client agrees with the server; the convoy actions it read meanwhile (moves, follows,
    // stops and battles), in order.
    std::vector<Type> agreedConvoyActions()
    {
        EXPECT_TRUE(m_world->clientAgrees());
        std::vector<Type> types = actionsRead();
        std::erase_if(types, [](Type type) {
            return type != Type::ConvoyMove && type != Type::FollowConvoy && type != Type::ConvoyStop &&
                   type != Type::SeaBattleCreate;
        });
        return types;
    }

    static std::uint32_t now(Server::ServerData& server) { return server.simulation().currentStep(); }

    static void follow(Server::ServerData& server, Convoy& convoy, Convoy& target)
    {
        Server::queueAction(server, new Server::ServerActionConvoyFollow(server, &convoy, &target));
    }
    static void sail(Server::ServerData& server, Convoy& convoy, SeaMapCell cell)
    {
        Server::queueAction(server, new Server::ServerActionConvoyMove(server, &convoy, nullptr, cell));
    }

    OpenSea m_sea;
    std::unique_ptr<RuleWorld> m_world;
    std::size_t m_seen = 0;
};

// ---- Pursuit ----

TEST_F(ConvoyAiAtSeaTest, APursuitOfAConvoyOffTheMapEndsAndAPlayersPursuerStops)
{
    // A river's trigger around (330, 100), its redirect to (330, 120).
    m_sea.nav().redirectAreas.push_back({320, 340, 90, 110, 320, 340, 90, 110, 330, 120});
    makeWorld({{Role::Player, {300, 60}},
               {Role::Player, {300, 100}, false, true},
               {Role::Player, {322, 101}},
               {Role::Merchant, {300, 200}},
               {Role::Pirate, {330, 100}}});
    constexpr std::size_t kPlayer = kFirstPlayers;
    constexpr std::size_t kBarred = kFirstPlayers + 1;
    constexpr std::size_t kFree = kFirstPlayers + 2;
    constexpr std::size_t kMerchant = kFirstMerchants;
    constexpr std::size_t kInRiver = kFirstPirates;
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& inPort = convoyOf(w, Role::Merchant, 0);
        follow(server, convoyOf(w, Role::Player, kPlayer), inPort);
        follow(server, convoyOf(w, Role::Merchant, kMerchant), inPort);
        follow(server, convoyOf(w, Role::Player, kBarred), convoyOf(w, Role::Pirate, kInRiver));
        follow(server, convoyOf(w, Role::Player, kFree), convoyOf(w, Role::Pirate, kInRiver));
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>(4, Type::FollowConvoy));

    run([](Server::ServerData& server, Database::World& w) {
        Convoy& player = convoyOf(w, Role::Player, kPlayer);
        Convoy& merchant = convoyOf(w, Role::Merchant, kMerchant);
        Convoy& barred = convoyOf(w, Role::Player, kBarred);
        ASSERT_EQ(player.state(), Shared::kOrderFollowing);
        EXPECT_LE(Server::DbAccess::pursueConvoy(server, player), 0) << "a convoy in port is off the map";
        EXPECT_EQ(player.state(), Shared::kOrderNone);
        EXPECT_LE(Server::DbAccess::pursueConvoy(server, merchant), 0);
        EXPECT_EQ(merchant.state(), Shared::kOrderFollowing) << "the computer's pursuer keeps its order";
        EXPECT_LE(Server::DbAccess::pursueConvoy(server, barred), 0) << "a river is out of a barred pursuer's reach";
        EXPECT_EQ(barred.state(), Shared::kOrderNone);
        EXPECT_GT(Server::DbAccess::pursueConvoy(server, convoyOf(w, Role::Player, kFree)), 0)
            << "but not out of another's";
        EXPECT_EQ(convoyOf(w, Role::Player, kFree).state(), Shared::kOrderFollowing);
        EXPECT_LE(Server::DbAccess::pursueConvoy(server, player), 0) << "without its order it pursues nobody";
    });
    EXPECT_EQ(agreedConvoyActions(), (std::vector<Type>{Type::ConvoyStop, Type::ConvoyStop, Type::ConvoyMove}));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kFree).targetCell(), (SeaMapCell{330, 100}));
    });
}

TEST_F(ConvoyAiAtSeaTest, APursuerAlongsideFightsOnlyAConvoyItMayAttack)
{
    makeWorld({{Role::Player, {300, 60}},
               {Role::Player, {300, 100}},
               {Role::Merchant, {301, 60}},
               {Role::Pirate, {301, 101}}});
    constexpr std::size_t kSpared = kFirstPlayers;
    constexpr std::size_t kFighter = kFirstPlayers + 1;
    run([](Server::ServerData& server, Database::World& w) {
        follow(server, convoyOf(w, Role::Player, kSpared), convoyOf(w, Role::Merchant, kFirstMerchants));
        follow(server, convoyOf(w, Role::Player, kFighter), convoyOf(w, Role::Pirate, kFirstPirates));
        follow(server, convoyOf(w, Role::Pirate, kFirstPirates), convoyOf(w, Role::Player, kFighter));
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    run([](Server::ServerData& server, Database::World& w) {
        Convoy& spared = convoyOf(w, Role::Player, kSpared);
        EXPECT_LE(Server::DbAccess::pursueConvoy(server, spared), 0);
        EXPECT_EQ(spared.state(), Shared::kOrderNone);
        EXPECT_TRUE(w.seaBattles().empty()) << "a player without the piracy flag spares a merchant";
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::FollowConvoy});
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kSpared).followTarget(), nullptr);
    });

    run([](Server::ServerData& server, Database::World& w) {
        Convoy& fighter = convoyOf(w, Role::Player, kFighter);
        Convoy& pirate = convoyOf(w, Role::Pirate, kFirstPirates);
        EXPECT_LE(Server::DbAccess::pursueConvoy(server, fighter), 0);
        ASSERT_EQ(w.seaBattles().size(), 1u);
        EXPECT_EQ(w.seaBattles().front()->firstParty(), &fighter) << "the pursuer attacks";
        EXPECT_EQ(w.seaBattles().front()->secondParty(), &pirate);
    });
    // The battle begins at once; the follow orders on both sides end after it, and the pursuer stops.
    EXPECT_EQ(agreedConvoyActions(), (std::vector<Type>{Type::SeaBattleCreate, Type::FollowConvoy, Type::FollowConvoy,
                                                        Type::FollowConvoy, Type::ConvoyStop}));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kFighter).followTarget(), nullptr);
        EXPECT_EQ(convoyOf(w, Role::Pirate, kFirstPirates).followTarget(), nullptr);
        EXPECT_EQ(convoyOf(w, Role::Player, kFighter).state(), Shared::kOrderNone);
    });
}

TEST_F(ConvoyAiAtSeaTest, APursuerOutOfSightGivesUpUnlessAConvoyOfItsOwnerSeesItsQuarry)
{
    // Three pursuers 30 cells west of a pirate each: the first alone, the second with a convoy of
    // its owner 5 cells from its quarry, the third already under way.
    makeWorld({{Role::Player, {300, 60}},
               {Role::Player, {300, 200}},
               {Role::Player, {335, 202}},
               {Role::Player, {300, 300}},
               {Role::Pirate, {330, 60}},
               {Role::Pirate, {330, 200}},
               {Role::Pirate, {330, 300}}});
    constexpr std::size_t kAlone = kFirstPlayers;
    constexpr std::size_t kWatched = kFirstPlayers + 1;
    constexpr std::size_t kUnderWay = kFirstPlayers + 3;
    run([](Server::ServerData& server, Database::World& w) {
        const std::size_t pursuers[] = {kAlone, kWatched, kUnderWay};
        for (std::size_t i = 0; i < 3; ++i) {
            follow(server, convoyOf(w, Role::Player, pursuers[i]), convoyOf(w, Role::Pirate, kFirstPirates + i));
        }
        sail(server, convoyOf(w, Role::Player, kUnderWay), {300, 340});
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    run([](Server::ServerData& server, Database::World& w) {
        Convoy& alone = convoyOf(w, Role::Player, kAlone);
        EXPECT_EQ(Server::DbAccess::pursueConvoy(server, alone), 0);
        EXPECT_EQ(alone.state(), Shared::kOrderNone);
    });
    EXPECT_EQ(agreedConvoyActions(), (std::vector<Type>{Type::FollowConvoy, Type::ConvoyStop}));

    run([](Server::ServerData& server, Database::World& w) {
        Convoy& watched = convoyOf(w, Role::Player, kWatched);
        EXPECT_EQ(Server::DbAccess::pursueConvoy(server, watched), 8);
        EXPECT_EQ(watched.state(), Shared::kOrderFollowing);
        Convoy& underWay = convoyOf(w, Role::Player, kUnderWay);
        EXPECT_EQ(Server::DbAccess::pursueConvoy(server, underWay), 8);
        EXPECT_EQ(underWay.state(), Shared::kOrderFollowing);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove}) << "only the watched one sails";
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kWatched).targetCell(), (SeaMapCell{330, 200}));
        EXPECT_EQ(convoyOf(w, Role::Player, kUnderWay).targetCell(), (SeaMapCell{300, 340}));
    });
}

TEST_F(ConvoyAiAtSeaTest, APursuerSailsForAConvoyAtRestAndAheadOfOneUnderWay)
{
    makeWorld({{Role::Player, {300, 60}}, {Role::Merchant, {306, 60}}});
    constexpr std::size_t kPursuer = kFirstPlayers;
    run([](Server::ServerData& server, Database::World& w) {
        follow(server, convoyOf(w, Role::Player, kPursuer), convoyOf(w, Role::Merchant, kFirstMerchants));
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(Server::DbAccess::pursueConvoy(server, convoyOf(w, Role::Player, kPursuer)), 3);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});
    run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kPursuer).targetCell(), (SeaMapCell{306, 60}));
        // Once the pursuer sails for it, it is not sent again.
        EXPECT_EQ(Server::DbAccess::pursueConvoy(server, convoyOf(w, Role::Player, kPursuer)), 3);
        // The quarry sets out south; its cell moves a step.
        sail(server, convoyOf(w, Role::Merchant, kFirstMerchants), {306, 160});
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});

    MeetingPoint expected;
    run([&expected](Server::ServerData& server, Database::World& w) {
        Convoy& pursuer = convoyOf(w, Role::Player, kPursuer);
        const Convoy& quarry = convoyOf(w, Role::Merchant, kFirstMerchants);
        const auto& points = quarry.mover().route()->points();
        expected = Server::DbAccess::predictMeeting(server.context().navMap(), pursuer.mover().cell(),
                                                    pursuer.mover().speed(), quarry.mover().cell(),
                                                    quarry.mover().speed(),
                                                    std::span(points).subspan(quarry.mover().routeIndex()), kSpeedFactor);
        EXPECT_NE(expected.cell, quarry.mover().cell()) << "the meeting lies ahead of the quarry";
        EXPECT_EQ(Server::DbAccess::pursueConvoy(server, pursuer), expected.delay);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});
    run([&expected](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kPursuer).targetCell(), expected.cell);
    });
}

// ---- Sending a convoy to a cell ----

TEST_F(ConvoyAiAtSeaTest, AConvoyIsSentToACellUnlessItIsBoundForOneBesideItAlready)
{
    m_sea.nav().redirectAreas.push_back({320, 340, 290, 310, 320, 340, 290, 310, 330, 320});
    makeWorld({{Role::Player, {300, 60}},
               {Role::Player, {300, 200}},
               {Role::Player, {300, 300}, false, true},
               {Role::Player, {300, 400}}});
    constexpr std::size_t kResting = kFirstPlayers;
    constexpr std::size_t kUnderWay = kFirstPlayers + 1;
    constexpr std::size_t kBarred = kFirstPlayers + 2;
    constexpr std::size_t kFree = kFirstPlayers + 3;
    run([](Server::ServerData& server, Database::World& w) {
        sail(server, convoyOf(w, Role::Player, kUnderWay), {340, 200});
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    struct Case {
        const char* what;
        std::size_t convoy;
        SeaMapCell target;
        SeaMapCell expected;
    };
    const Case cases[] = {
        {"beside a convoy at rest", kResting, {301, 61}, {0, 0}},
        {"two cells from a convoy at rest", kResting, {302, 60}, {302, 60}},
        {"beside the end of the route", kUnderWay, {341, 201}, {0, 0}},
        {"two cells from the end of the route", kUnderWay, {340, 202}, {340, 202}},
        {"up a river, barred", kBarred, {330, 300}, {330, 320}},
        {"up a river, free to sail it", kFree, {330, 300}, {330, 300}},
    };
    for (const Case& c : cases) {
        run([&c](Server::ServerData& server, Database::World& w) {
            Server::DbAccess::moveConvoyToCell(server, convoyOf(w, Role::Player, c.convoy), c.target);
        });
        const bool moves = c.expected != SeaMapCell{0, 0};
        EXPECT_EQ(agreedConvoyActions(), moves ? std::vector<Type>{Type::ConvoyMove} : std::vector<Type>{}) << c.what;
        if (moves) {
            run([&c](Server::ServerData&, Database::World& w) {
                EXPECT_EQ(convoyOf(w, Role::Player, c.convoy).targetCell(), c.expected) << c.what;
            });
        }
    }
}

// ---- Escort and patrol ----

TEST_F(ConvoyAiAtSeaTest, APatrolChasesTheFirstPreyComingItsWayInTheSeaMapsOrder)
{
    // West of the escort (the forward walk): one pirate sailing away, nearer, and one coming its
    // way; east of it (the backward walk) another coming its way.
    makeWorld({{Role::Player, {300, 60}},
               {Role::Pirate, {297, 60}},
               {Role::Pirate, {296, 61}},
               {Role::Pirate, {304, 60}}});
    constexpr std::size_t kEscort = kFirstPlayers;
    constexpr std::size_t kAway = kFirstPirates;
    constexpr std::size_t kComing = kFirstPirates + 1;
    run([](Server::ServerData& server, Database::World& w) {
        sail(server, convoyOf(w, Role::Pirate, kAway), {200, 60});
        sail(server, convoyOf(w, Role::Pirate, kComing), {380, 61});
        sail(server, convoyOf(w, Role::Pirate, kComing + 1), {220, 60});
        convoyOf(w, Role::Player, kEscort).setState(Shared::kOrderEscort);
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    run([](Server::ServerData& server, Database::World& w) {
        Convoy& escort = convoyOf(w, Role::Player, kEscort);
        EXPECT_FALSE(Server::DbAccess::followIfApproaching(escort, server.context(), convoyOf(w, Role::Pirate, kAway)))
            << "sailing away";
        EXPECT_EQ(Server::DbAccess::escortStep(escort, server), now(server) + 4);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::FollowConvoy});
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& escort = convoyOf(w, Role::Player, kEscort);
        EXPECT_EQ(escort.followTarget(), &convoyOf(w, Role::Pirate, kComing));
        EXPECT_EQ(escort.state(), Shared::kOrderEscort) << "the escort keeps its duty while it chases";
        // The chase: the pirate comes on past the escort, which sails for the pirate's next route
        // point to meet it there.
        EXPECT_EQ(Server::DbAccess::escortStep(escort, server), now(server) + 1 + 2);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kEscort).targetCell(), (SeaMapCell{380, 61}));
    });
}

TEST_F(ConvoyAiAtSeaTest, APatrolUnderThePiracyFlagHuntsTradersAndOnlyWithinItsRadius)
{
    // East of the first escort, which sails under the piracy flag: a pirate, a trading convoy on a
    // trade route and a computer trading convoy, all at rest. The second escort has a pirate a
    // little beyond its radius to the west and one just on it to the east.
    makeWorld({{Role::Player, {300, 60}, true},
               {Role::Pirate, {302, 60}},
               {Role::Merchant, {304, 60}},
               {Role::TownTrader, {306, 60}},
               {Role::Player, {300, 300}},
               {Role::Pirate, {292, 301}},
               {Role::Pirate, {308, 300}}});
    constexpr std::size_t kRaider = kFirstPlayers;
    constexpr std::size_t kWatch = kFirstPlayers + 1;
    run([](Server::ServerData&, Database::World& w) {
        convoyOf(w, Role::Player, kRaider).setState(Shared::kOrderEscort);
        convoyOf(w, Role::Player, kWatch).setState(Shared::kOrderEscort);
        convoyOf(w, Role::Merchant, kFirstMerchants).setState(Shared::kOrderTradeRoute);
        convoyOf(w, Role::TownTrader, kFirstTownTraders).setState(Shared::kOrderTradingB);
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    run([](Server::ServerData& server, Database::World& w) {
        EXPECT_TRUE(Server::DbAccess::patrolScan(convoyOf(w, Role::Player, kRaider), server));
        EXPECT_TRUE(Server::DbAccess::patrolScan(convoyOf(w, Role::Player, kWatch), server));
    });
    EXPECT_EQ(agreedConvoyActions(), (std::vector<Type>{Type::FollowConvoy, Type::FollowConvoy}));
    run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kRaider).followTarget(),
                  &convoyOf(w, Role::TownTrader, kFirstTownTraders));
        EXPECT_EQ(convoyOf(w, Role::Player, kWatch).followTarget(), &convoyOf(w, Role::Pirate, kFirstPirates + 2));
    });
}

TEST_F(ConvoyAiAtSeaTest, TheEscortsStepsAreDueByWhatItIsDoing)
{
    makeWorld({{Role::Player, {300, 60}}, {Role::Player, {300, 200}}, {Role::Pirate, {305, 200}}});
    constexpr std::size_t kIdle = kFirstPlayers;
    constexpr std::size_t kChaser = kFirstPlayers + 1;
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& inPort = convoyOf(w, Role::Player, 0);
        Convoy& idle = convoyOf(w, Role::Player, kIdle);
        const std::uint32_t t = now(server);
        EXPECT_EQ(Server::DbAccess::escortStep(idle, server), 0u) << "no escort order";
        inPort.setState(Shared::kOrderEscort);
        idle.setState(Shared::kOrderEscort);
        convoyOf(w, Role::Player, kChaser).setState(Shared::kOrderEscort);
        EXPECT_EQ(Server::DbAccess::escortStep(inPort, server), t + 1) << "off the map";
        EXPECT_EQ(Server::DbAccess::escortStep(idle, server), t + 2) << "nothing in sight";
        EXPECT_EQ(Server::DbAccess::escortStep(convoyOf(w, Role::Player, kChaser), server), t + 4) << "prey found";
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::FollowConvoy});
    run([](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        // The pirate rests: the escort sails for it, then keeps its course.
        EXPECT_EQ(Server::DbAccess::escortStep(convoyOf(w, Role::Player, kChaser), server), t + 1 + 2);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});
    run([](Server::ServerData& server, Database::World& w) {
        const std::uint32_t t = now(server);
        EXPECT_EQ(Server::DbAccess::escortStep(convoyOf(w, Role::Player, kChaser), server), t + 1 + 1);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{});
}

TEST_F(ConvoyAiAtSeaTest, AChaseMeetsAConvoyUnderWayAndFightsItAlongside)
{
    // Escorts chasing: a pirate ahead of them on its way east, one sailing away from them, one in
    // port, and one alongside that follows its escort.
    makeWorld({{Role::Player, {320, 62}},
               {Role::Player, {300, 200}},
               {Role::Player, {300, 300}},
               {Role::Player, {300, 400}},
               {Role::Pirate, {310, 60}},
               {Role::Pirate, {310, 200}},
               {Role::Pirate, {301, 400}}});
    constexpr std::size_t kAhead = kFirstPlayers;
    constexpr std::size_t kBehind = kFirstPlayers + 1;
    constexpr std::size_t kPortWatcher = kFirstPlayers + 2;
    constexpr std::size_t kAlongside = kFirstPlayers + 3;
    run([](Server::ServerData& server, Database::World& w) {
        sail(server, convoyOf(w, Role::Pirate, kFirstPirates), {400, 60});
        sail(server, convoyOf(w, Role::Pirate, kFirstPirates + 1), {400, 200});
        const auto chase = [&](std::size_t escort, Convoy& prey) {
            Convoy& convoy = convoyOf(w, Role::Player, escort);
            convoy.setState(Shared::kOrderEscort);
            server.sendQueue().push(new Shared::DbActionFollowConvoy(&convoy, &prey));
        };
        chase(kAhead, convoyOf(w, Role::Pirate, kFirstPirates));
        chase(kBehind, convoyOf(w, Role::Pirate, kFirstPirates + 1));
        chase(kPortWatcher, convoyOf(w, Role::Merchant, 0));
        chase(kAlongside, convoyOf(w, Role::Pirate, kFirstPirates + 2));
        follow(server, convoyOf(w, Role::Pirate, kFirstPirates + 2), convoyOf(w, Role::Player, kAlongside));
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(Server::DbAccess::chaseFollowedConvoy(server, convoyOf(w, Role::Player, kAhead)), 2);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& ahead = convoyOf(w, Role::Player, kAhead);
        EXPECT_EQ(ahead.targetCell(), (SeaMapCell{400, 60})) << "the pirate's next route point";
        EXPECT_EQ(Server::DbAccess::chaseFollowedConvoy(server, ahead), 1) << "on course";
        EXPECT_EQ(Server::DbAccess::chaseFollowedConvoy(server, convoyOf(w, Role::Player, kBehind)), 4);
        EXPECT_EQ(Server::DbAccess::chaseFollowedConvoy(server, convoyOf(w, Role::Player, kPortWatcher)), 4);
    });
    EXPECT_EQ(agreedConvoyActions(), (std::vector<Type>{Type::FollowConvoy, Type::ConvoyStop, Type::ConvoyStop,
                                                        Type::FollowConvoy}));

    run([](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Player, kBehind).followTarget(), nullptr);
        EXPECT_EQ(convoyOf(w, Role::Player, kPortWatcher).followTarget(), nullptr);
        Convoy& escort = convoyOf(w, Role::Player, kAlongside);
        Convoy& pirate = convoyOf(w, Role::Pirate, kFirstPirates + 2);
        EXPECT_EQ(Server::DbAccess::chaseFollowedConvoy(server, escort), 8);
        ASSERT_EQ(w.seaBattles().size(), 1u);
        EXPECT_EQ(w.seaBattles().front()->firstParty(), &escort);
        EXPECT_EQ(pirate.followTarget(), nullptr) << "the pirate stops following";
    });
    EXPECT_EQ(agreedConvoyActions(), (std::vector<Type>{Type::SeaBattleCreate, Type::FollowConvoy,
                                                        Type::FollowConvoy, Type::ConvoyStop}));
}

// ---- Repair at sea ----

TEST_F(ConvoyAiAtSeaTest, ARepairAtSeaPatchesTheWreckedShipsThenTheConvoySailsOn)
{
    makeWorld({{.owner = Role::Player, .cell = {300, 60}, .ships = 2}});
    constexpr std::size_t kRepairing = kFirstPlayers;
    SeaMapCell home;
    run([&home](Server::ServerData& server, Database::World& w) {
        // The first ship is nearly lost, the second half wrecked.
        Convoy& convoy = convoyOf(w, Role::Player, kRepairing);
        convoy.ships().at(0)->setHitPoints(kWrecked);
        convoy.ships().at(1)->setHitPoints(kDamaged);
        convoy.setMode(kRepairingAtSea);
        home = RuleWorld::town(w, 2).mapNode.cell();
        Server::queueAction(server,
                            new Server::ServerActionDbUpdate<Shared::DbActionConvoyTargetPos>(server, &convoy, home));
    });
    ASSERT_TRUE(world().clientAgrees());
    actionsRead();

    int steps = 0;
    std::int32_t delay = 0;
    do {
        run([&delay](Server::ServerData& server, Database::World& w) {
            delay = Server::DbAccess::repairAtSea(server, convoyOf(w, Role::Player, kRepairing));
        });
        ++steps;
        if (steps == 1) {
            EXPECT_TRUE(world().clientAgrees()) << "after the first repair step";
            run([](Server::ServerData&, Database::World& w) {
                const Convoy& convoy = convoyOf(w, Role::Player, kRepairing);
                EXPECT_GT(convoy.ships().at(0)->hitPoints(), kWrecked);
                EXPECT_EQ(convoy.ships().at(1)->hitPoints(), kDamaged) << "above 5 %: not patched at sea";
            });
        }
        if (delay > 0) {
            EXPECT_EQ(delay, 8);
        }
    } while (delay > 0 && steps < 100);
    EXPECT_EQ(delay, 0);
    EXPECT_GT(steps, 2);
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{Type::ConvoyMove});
    run([home](Server::ServerData&, Database::World& w) {
        const Convoy& convoy = convoyOf(w, Role::Player, kRepairing);
        EXPECT_GT(std::uint64_t{convoy.ships().at(0)->hitPoints()} * 100, std::uint64_t{kHull} * 5);
        EXPECT_EQ(convoy.ships().at(1)->hitPoints(), kDamaged);
        EXPECT_EQ(convoy.mode(), kUnderOrder);
        EXPECT_EQ(convoy.targetCell(), home);
        EXPECT_EQ(convoy.targetTown(), &RuleWorld::town(w, 2)) << "the town at the stored cell is its target";
    });

    // A convoy no longer repairing (a battle has begun, say) is left as it is.
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = convoyOf(w, Role::Player, kRepairing);
        convoy.ships().at(0)->setHitPoints(kWrecked);
        EXPECT_EQ(Server::DbAccess::repairAtSea(server, convoy), 0);
        EXPECT_EQ(convoy.ships().at(0)->hitPoints(), kWrecked);
        EXPECT_EQ(convoy.mode(), kUnderOrder);
    });
    EXPECT_EQ(agreedConvoyActions(), std::vector<Type>{});
}

// ---- The events that run them ----

TEST_F(ConvoyAiAtSeaTest, ThePursuitsEventCatchesUpWithAPirateAndFights)
{
    makeWorld({{Role::Player, {300, 60}}, {Role::Pirate, {304, 60}}});
    constexpr std::size_t kPursuer = kFirstPlayers;
    run([](Server::ServerData& server, Database::World& w) {
        follow(server, convoyOf(w, Role::Player, kPursuer), convoyOf(w, Role::Pirate, kFirstPirates));
    });
    ASSERT_TRUE(world().clientAgrees());
    EXPECT_TRUE(runUntilBattle()) << "the pursuer caught up with the pirate";
    run([](Server::ServerData&, Database::World& w) {
        ASSERT_EQ(w.seaBattles().size(), 1u);
        EXPECT_EQ(w.seaBattles().front()->firstParty(), &convoyOf(w, Role::Player, kPursuer));
    });
    EXPECT_TRUE(world().clientAgrees());
}

TEST_F(ConvoyAiAtSeaTest, TheWatchEventChasesAPirateIntoBattle)
{
    makeWorld({{Role::Player, {300, 300}}, {Role::Pirate, {305, 300}}});
    constexpr std::size_t kWatch = kFirstPlayers;
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& watch = convoyOf(w, Role::Player, kWatch);
        watch.setState(Shared::kOrderEscort);
        Server::insertEventIn<Server::LogicEvent<Convoy, Server::kConvoyEscort>>(server, 1, &watch);
    });
    ASSERT_TRUE(world().clientAgrees());
    EXPECT_TRUE(runUntilBattle()) << "the watch chased the pirate down";
    run([](Server::ServerData&, Database::World& w) {
        ASSERT_EQ(w.seaBattles().size(), 1u);
        EXPECT_EQ(w.seaBattles().front()->firstParty(), &convoyOf(w, Role::Player, kWatch));
    });
    EXPECT_TRUE(world().clientAgrees());
}

TEST_F(ConvoyAiAtSeaTest, ANearWreckStopsAtSeaIsPatchedByItsEventAndSailsOn)
{
    makeWorld({{Role::Player, {300, 60}}});
    constexpr std::size_t kConvoy = kFirstPlayers;
    run([](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = convoyOf(w, Role::Player, kConvoy);
        // Below a hundredth of its hull, and the next wear at sea costs it a part of a hit point
        // (the accumulator is the server's own).
        Database::Ship& ship = *convoy.ships().at(0);
        ship.setHitPoints(kHull / 100 - 1000);
        ship.setWear(Database::Ship::kWearUnit - 1);
        sail(server, convoy, {300, 400});
    });
    ASSERT_TRUE(world().clientAgrees());
    world().harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });
    const auto mode = [this] {
        return look([](Server::ServerData&, Database::World& w) { return convoyOf(w, Role::Player, kConvoy).mode(); });
    };
    for (int pass = 0; pass < 8 && mode() != kRepairingAtSea; ++pass) {
        world().harness().runPasses(1);
    }
    ASSERT_EQ(mode(), kRepairingAtSea) << "the wreck stopped for a repair at sea";
    EXPECT_TRUE(world().clientAgrees());
    // From under 1 % to over 5 % of the hull, at about 0.03 % a step every 8 steps.
    for (int pass = 0; pass < 100 && mode() == kRepairingAtSea; ++pass) {
        world().harness().runPasses(16);
    }
    EXPECT_EQ(mode(), kUnderOrder);
    EXPECT_EQ(mode(), kUnderOrder);
    run([](Server::ServerData&, Database::World& w) {
        const Convoy& convoy = convoyOf(w, Role::Player, kConvoy);
        EXPECT_GT(std::uint64_t{convoy.ships().at(0)->hitPoints()} * 100, std::uint64_t{kHull} * 5);
        EXPECT_EQ(convoy.targetCell(), (SeaMapCell{300, 400})) << "it sails on where it was bound";
        EXPECT_NE(convoy.mover().route(), nullptr);
    });
    EXPECT_TRUE(world().clientAgrees());
}

} // namespace
