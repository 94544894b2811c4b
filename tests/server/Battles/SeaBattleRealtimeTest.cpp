// The computer's seamanship in a real-time sea battle: orders by tactic, escorts and leaders,
// attack slots, broadside runs, flight, the side's planning, avoidance and opportunistic fire,
// and a whole battle stepped alike on two servers and on the client.
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "server/Battles/SeaBattleRealtime.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Request/BattleRequests.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "shared/SeaBattle/SeaBattleStep.h"
#include "support/Bytes.h"
#include "support/DataSetTownMaps.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Database::SeaBattleShip;
using Database::Vector4;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;
namespace Rules = Server::DbAccess;

constexpr float kPi = Shared::kBattlePi;
constexpr float kLength = 20.0f;         // every ship's length value
constexpr float kReach = 40.0f;          // every ship's avoidance radius
constexpr std::size_t kMerchantConvoy = 4; // side A: three ships
constexpr std::size_t kPlayerConvoy = 0;   // side B: two ships

// The heading of a ship whose bow points along (x, z).
float headingAlong(float x, float z) { return Shared::headingAngle({x, 0.0f, z, 0.0f}); }

// The battle and its ships: a0..a2 the merchant's (side A), b0 and b1 the player's (side B).
struct Battle {
    Database::SeaBattle* battle = nullptr;
    SeaBattleShip* a0 = nullptr;
    SeaBattleShip* a1 = nullptr;
    SeaBattleShip* a2 = nullptr;
    SeaBattleShip* b0 = nullptr;
    SeaBattleShip* b1 = nullptr;
};

// Every ship of the battles here is whole and alike: 100 hull points, ten guns, one value.
void fitForBattle(Database::Ship& ship)
{
    ship.setMaximumHitPoints(100);
    ship.setHitPoints(100);
    ship.applyUpgrade(0, 10, 100, ship.capacity(), 10);
    ship.setValueR(20000);
}

Battle battleOf(Database::World& w)
{
    Battle b;
    b.battle = w.seaBattles().front().get();
    auto& ships = b.battle->ships();
    b.a0 = ships.at(0).get();
    b.a1 = ships.at(1).get();
    b.a2 = ships.at(2).get();
    b.b0 = ships.at(3).get();
    b.b1 = ships.at(4).get();
    return b;
}

void place(SeaBattleShip& ship, float x, float z, float heading)
{
    ship.setPosition({x, 0.0f, z, 0.0f});
    ship.setHeading(heading);
}

// The merchant's three ships against the player's two, authored in the rule world: every ship
// sound (100 hull points, 10 guns, 20 sailors). The battle is fought in real time; its ships lie
// far apart facing north until a test places them.
std::unique_ptr<RuleWorld> battleWorld()
{
    return std::make_unique<RuleWorld>([](TestSupport::TestWorld& plan) {
        Database::World& world = plan.world();
        plan.convoy({.owner = 1, .cell = {40, 40}, .ships = 3});
        Database::Convoy& sideA = plan.convoyAt(kMerchantConvoy);
        Database::Convoy& sideB = plan.convoyAt(kPlayerConvoy);
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(&world, &sideA, &sideB, 0, Database::SeaBattle::kUndecided);
        float x = 0.0f;
        for (Database::Convoy* convoy : {&sideA, &sideB}) {
            for (const auto& ship : convoy->ships()) {
                fitForBattle(*ship);
                auto fighting = Core::makeRef<SeaBattleShip>();
                fighting->initialize(battle.get(), ship.get());
                fighting->pose().shape.lengths = {-kLength, 0.0f, kLength};
                fighting->pose().reachSquared = kReach * kReach;
                fighting->setTypeFigures(50, 50);
                fighting->guns().sideReload = {1.0f, 1.0f};
                place(*fighting, x, 0.0f, kPi);
                x += 5000.0f;
                battle->ships().push_back(fighting);
            }
        }
        world.seaBattles().push_back(battle);
    }, RuleWorld::kNoRunAhead);
}

class SeaBattleRealtimeTest : public ::testing::Test {
protected:
    SeaBattleRealtimeTest() : m_world(battleWorld()) {}

    template <class F>
    void onServer(F&& f)
    {
        m_world->run([&](Server::ServerData& server, Database::World& w) {
            Battle b = battleOf(w);
            f(server, b);
        });
    }
    const Shared::SeaBattleData& data() const { return m_world->rules().seaBattle; }
    std::size_t toldFires() const
    {
        return m_world->harness().client().fieldsOf(Sv2ClActionType::SeaBattleReceiveShipFire).size();
    }

    std::unique_ptr<RuleWorld> m_world;
};

// ---- orders by tactic ----

TEST_F(SeaBattleRealtimeTest, AnEscortWhoseLeaderSankAttacksFreelyAndItsSidePlansInTheSameStep)
{
    onServer([&](Server::ServerData& server, Battle& b) {
        b.battle->setBattleStep(100);
        b.battle->setPartiesDue(1000, 1000);
        place(*b.a1, 0.0f, 0.0f, kPi);
        place(*b.b0, 0.0f, 300.0f, 0.0f);
        b.a1->setTactic(Rules::kTacticEscort);
        b.a1->setLeader(b.a0);
        b.a0->ship()->setHitPoints(0);
        for (SeaBattleShip* other : {b.a0, b.a2, b.b0, b.b1}) {
            other->setAutoSteering(false);
        }
        Server::DbAccess::stepRealtimeSeaBattle(server.context(), *b.battle);
        EXPECT_EQ(b.a1->tactic(), Rules::kTacticFreeAttack);
        EXPECT_EQ(b.a1->leader(), nullptr);
        // Planned at once: the side's next planning is a whole period away, and the escort has an enemy.
        EXPECT_EQ(b.battle->firstPartyDue(), 100u + 30u * data().stepsPerSec);
        EXPECT_EQ(b.battle->secondPartyDue(), 1000u);
        EXPECT_EQ(b.a1->target(), b.b0);
    });
}

TEST_F(SeaBattleRealtimeTest, AttackingForTheLeaderTakesTheEnemyNearestTheLeaderAndLeavesIt)
{
    for (const std::uint32_t tactic : {Rules::kTacticLeaderAttack, Rules::kTacticLeaderAttackToo}) {
        onServer([&](Server::ServerData& server, Battle& b) {
            b.battle->setPartiesDue(1000, 1000);
            place(*b.a0, 0.0f, 0.0f, kPi);   // the leader
            place(*b.a1, 0.0f, 900.0f, kPi);
            place(*b.b0, 0.0f, 1000.0f, 0.0f); // nearest the attacker
            place(*b.b1, 0.0f, 300.0f, 0.0f);  // nearest the leader
            b.a1->setTarget(nullptr);
            b.a1->setTactic(tactic);
            b.a1->setLeader(b.a0);
            Server::DbAccess::stepRealtimeSeaBattle(server.context(), *b.battle);
            EXPECT_EQ(b.a1->target(), b.b1) << tactic;
            EXPECT_EQ(b.a1->leader(), nullptr) << tactic;
            EXPECT_EQ(b.a1->tactic(), tactic);
            // Without a target and without a leader the ship attacks freely.
            b.a1->setTarget(nullptr);
            Server::DbAccess::stepRealtimeSeaBattle(server.context(), *b.battle);
            EXPECT_EQ(b.a1->tactic(), Rules::kTacticFreeAttack) << tactic;
        });
    }
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(SeaBattleRealtimeTest, ResetDropsOrdersAndAShipSteeredByHandIsLeftAlone)
{
    onServer([&](Server::ServerData& server, Battle& b) {
        b.battle->setPartiesDue(1000, 1000);
        b.a2->setTactic(Rules::kTacticReset);
        b.a2->setTarget(b.b0);
        b.a2->setLeader(b.a0);
        b.b1->setTactic(Rules::kTacticFlee);
        b.b1->setAutoSteering(false);
        b.b1->setCourse(1.0f);
        Server::DbAccess::stepRealtimeSeaBattle(server.context(), *b.battle);
        EXPECT_EQ(b.a2->tactic(), Rules::kTacticFreeAttack);
        EXPECT_EQ(b.a2->leader(), nullptr);
        // Free attackers without targets bring their side's planning forward, to this step.
        EXPECT_EQ(b.battle->firstPartyDue(), 30u * data().stepsPerSec);
        EXPECT_FLOAT_EQ(b.b1->course(), 1.0f);
    });
    EXPECT_TRUE(m_world->clientAgrees());
}

TEST_F(SeaBattleRealtimeTest, AnEscortGuardsItsLeaderAgainstTheWorstThreatWithinTheProtectionRadius)
{
    onServer([&](Server::ServerData& server, Battle& b) {
        place(*b.a0, 0.0f, 0.0f, kPi); // the leader
        place(*b.a1, 0.0f, -200.0f, kPi);
        place(*b.b0, 100.0f, 0.0f, 0.0f);
        place(*b.b1, 0.0f, 130.0f, 0.0f); // farther, but it attacks the leader
        b.a1->setLeader(b.a0);
        b.b1->setTarget(b.a0);
        EXPECT_TRUE(Rules::pickEscortTarget(server.context(), *b.a1, 40));
        EXPECT_EQ(b.a1->target(), b.b1);
        EXPECT_EQ(b.a1->manoeuvreUntil(), 40u + 10u * data().stepsPerSec);
        // Enemies beyond the protection radius are no threat; the escort still succeeds.
        const float beyond = std::sqrt(data().protectionRadiusSq) * 2.0f;
        place(*b.b0, beyond, 0.0f, 0.0f);
        place(*b.b1, -beyond, 0.0f, 0.0f);
        EXPECT_TRUE(Rules::pickEscortTarget(server.context(), *b.a1, 41));
        EXPECT_EQ(b.a1->target(), nullptr);
        // A sunk leader ends the escort.
        b.a0->ship()->setHitPoints(0);
        EXPECT_FALSE(Rules::pickEscortTarget(server.context(), *b.a1, 42));
        EXPECT_EQ(b.a1->manoeuvreUntil(), 0u);
    });
}

// ---- attack slots and broadside runs ----

TEST_F(SeaBattleRealtimeTest, TheFiveAttackSlotsLieAboutTheShipInItsOwnFrame)
{
    onServer([&](Server::ServerData&, Battle& b) {
        place(*b.b0, 10.0f, 20.0f, headingAlong(1.0f, 0.0f)); // bow east: the ship's right is south
        const float bow = kLength + 24.0f;
        const Vector4 expected[] = {
            {10.0f - 40.0f, 0.0f, 20.0f - 68.8f, 0.0f}, {10.0f - 40.0f, 0.0f, 20.0f + 68.8f, 0.0f},
            {10.0f + bow, 0.0f, 20.0f + 75.2f, 0.0f},   {10.0f + 80.0f, 0.0f, 20.0f, 0.0f},
            {10.0f + bow, 0.0f, 20.0f - 75.2f, 0.0f},
        };
        for (std::uint32_t slot = 0; slot < 5; ++slot) {
            const Vector4 point = Shared::seaBattleShipPoint(*b.b0, slot);
            EXPECT_NEAR(point.x, expected[slot].x, 1e-3f) << slot;
            EXPECT_NEAR(point.z, expected[slot].z, 1e-3f) << slot;
        }
    });
}

TEST_F(SeaBattleRealtimeTest, AnAttackSlotIsFreeAheadAndCheapest)
{
    struct Case {
        const char* name;
        float x, z, heading;         // the attacker; the target lies at the origin, bow north
        std::optional<std::uint8_t> taken; // a slot another attacker of the target holds
        std::uint8_t before;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"head on: the slot ahead of the target", 0.0f, 300.0f, headingAlong(0.0f, -1.0f), std::nullopt, 0, 3},
        {"from astern on its port quarter: off the starboard bow", 10.0f, -200.0f, headingAlong(0.0f, 1.0f),
         std::nullopt, 0, 4},
        {"from astern, that slot taken: beside the stern", 10.0f, -200.0f, headingAlong(0.0f, 1.0f), 4, 0, 0},
        {"running away: nothing ahead, the slot stays", 0.0f, 300.0f, headingAlong(0.0f, 1.0f), std::nullopt, 2, 2},
    };
    for (const Case& c : cases) {
        onServer([&](Server::ServerData&, Battle& b) {
            place(*b.b0, 0.0f, 0.0f, headingAlong(0.0f, 1.0f));
            place(*b.a0, c.x, c.z, c.heading);
            b.a0->setTarget(b.b0);
            b.a0->setByteC(c.before);
            b.a1->setTarget(c.taken ? b.b0 : nullptr);
            b.a1->setByteC(c.taken.value_or(0));
            const Vector4 point = Rules::pickAttackSlot(*b.b0, *b.a0);
            EXPECT_EQ(b.a0->byteC(), c.expected) << c.name;
            const Vector4 slot = Shared::seaBattleShipPoint(*b.b0, c.expected);
            EXPECT_EQ(point.x, slot.x) << c.name;
            EXPECT_EQ(point.z, slot.z) << c.name;
        });
    }
}

TEST_F(SeaBattleRealtimeTest, CloseRangeNeedsTheTargetNearAndTheFacingBroadsideNearlyLoaded)
{
    struct Case {
        const char* name;
        float targetX;  // the target lies abeam, east; the ship's bow points north
        float starboard; // the facing side's readiness
        bool set;
    };
    const Case cases[] = {
        {"near, loaded", 60.0f, 0.96f, true},
        {"near, still loading", 60.0f, 0.9f, false},
        {"beyond 80", 90.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        onServer([&](Server::ServerData&, Battle& b) {
            place(*b.a0, 0.0f, 0.0f, headingAlong(0.0f, 1.0f));
            place(*b.b0, c.targetX, 0.0f, headingAlong(0.0f, 1.0f));
            b.a0->setTarget(b.b0);
            b.a0->setByteD(0);
            b.a0->guns().sideReload = {0.0f, c.starboard}; // port faces away
            Rules::checkCloseRange(*b.a0);
            EXPECT_EQ(b.a0->byteD() != 0, c.set) << c.name;
        });
    }
}

TEST_F(SeaBattleRealtimeTest, ABroadsideRunFiresOnlyLoadedAndAbeamAndIsGivenUpOutOfRange)
{
    struct Case {
        const char* name;
        float x, z;       // the target's place; the ship lies at the origin, bow north, target at rest
        float readiness;  // of both sides
        bool fires;
        bool closeRangeKept;
    };
    const Case cases[] = {
        {"abeam, loaded", 100.0f, 0.0f, 1.0f, true, true},
        {"abeam, loading", 100.0f, 0.0f, 0.5f, false, true},
        {"abeam, empty", 100.0f, 0.0f, 0.1f, false, false},
        {"well off the beam", 100.0f, 100.0f, 1.0f, false, true},
        {"no enemy within 150", 200.0f, 0.0f, 1.0f, false, false},
    };
    std::size_t fired = 0;
    for (const Case& c : cases) {
        onServer([&](Server::ServerData& server, Battle& b) {
            place(*b.a0, 0.0f, 0.0f, headingAlong(0.0f, 1.0f));
            place(*b.b0, c.x, c.z, headingAlong(0.0f, 1.0f));
            b.b0->setDecayingValue(0.0f);
            b.a0->setTarget(b.b0);
            b.a0->setByteD(1);
            b.a0->guns().sideReload = {c.readiness, c.readiness};
            b.a0->guns().sideFiring = {Database::ShipGuns::kNotFiring, Database::ShipGuns::kNotFiring};
            b.a0->guns().sideTargets = {};
            const Vector4 point = Rules::aimBroadside(*b.a0, server.context());
            EXPECT_EQ(b.a0->guns().sideFiring[1], c.fires ? 1 : Database::ShipGuns::kNotFiring) << c.name;
            EXPECT_EQ(b.a0->guns().sideTargets[1].get(), c.fires ? b.b0 : nullptr) << c.name;
            EXPECT_EQ(b.a0->byteD() != 0, c.closeRangeKept) << c.name;
            // The starboard broadside turns to the target: the steering point lies ahead for a target abeam.
            if (c.z == 0.0f) {
                EXPECT_NEAR(point.x, 0.0f, 1e-3f) << c.name;
                EXPECT_GT(point.z, 0.0f) << c.name;
            }
        });
        fired += c.fires ? 1 : 0;
        m_world->harness().runPasses(1);
        EXPECT_EQ(toldFires(), fired) << c.name;
    }
}

TEST_F(SeaBattleRealtimeTest, AComputerShipAtCloseRangeChoosesItsShotByTheSpeedItHasOverTheTarget)
{
    struct Case {
        float ownSpeed;
        std::uint8_t ammunition;
    };
    // Both ships handle alike (manoeuvrability 1); the target makes 1.0 a step.
    const Case cases[] = {{2.0f, 0}, {2.5f, 1}, {2.8f, 0}};
    for (const Case& c : cases) {
        onServer([&](Server::ServerData& server, Battle& b) {
            place(*b.a0, 0.0f, 0.0f, headingAlong(0.0f, 1.0f));
            place(*b.b0, 500.0f, 0.0f, headingAlong(0.0f, 1.0f));
            b.a0->setManoeuvrability(1.0f);
            b.b0->setManoeuvrability(1.0f);
            b.a0->setTopSpeed(c.ownSpeed);
            b.b0->setTopSpeed(1.0f);
            b.a0->setTarget(b.b0);
            b.a0->setByteD(1);
            Rules::steerToTarget(server.context(), *b.a0, 99);
            EXPECT_EQ(b.a0->guns().ammunition, c.ammunition) << c.ownSpeed;
            EXPECT_EQ(b.a0->sailLevel(), SeaBattleShip::kFullSail);
        });
    }
    // The player chooses his own shot.
    onServer([&](Server::ServerData& server, Battle& b) {
        b.b0->setAmmunition(2);
        b.b0->setTarget(b.a0);
        b.b0->setByteD(1);
        Rules::steerToTarget(server.context(), *b.b0, 99);
        EXPECT_EQ(b.b0->guns().ammunition, 2);
        // A sunk target is let go.
        b.a0->ship()->setHitPoints(0);
        Rules::steerToTarget(server.context(), *b.b0, 99);
        EXPECT_EQ(b.b0->target(), nullptr);
    });
}

// ---- flight ----

TEST_F(SeaBattleRealtimeTest, AFleeingShipRunsFromTheEnemyAndCirclesItsSideOnceTooFarFromIt)
{
    const float far = data().maxFleeDist + 100.0f;
    struct Case {
        const char* name;
        float referenceX, referenceZ; // the side's reference ship, steered by hand
        float x, z;                   // the expected course
    };
    // The fleeing ship lies at the origin, its one enemy south-west of it.
    const Case cases[] = {
        {"near its side: straight away from the enemy", 0.0f, 100.0f, 1.0f, 1.0f},
        {"too far, side to the north: across, the way it runs", 0.0f, far, 1.0f, 0.0f},
        {"too far, side to the east", far, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        onServer([&](Server::ServerData& server, Battle& b) {
            place(*b.b1, 0.0f, 0.0f, kPi);
            place(*b.b0, c.referenceX, c.referenceZ, kPi);
            b.b0->setAutoSteering(false);
            place(*b.a0, -300.0f, -300.0f, kPi);
            b.a1->ship()->setHitPoints(0);
            b.a2->ship()->setHitPoints(0);
            b.b1->setSailLevel(1);
            Rules::steerFlight(server.context(), *b.b1);
            EXPECT_NEAR(b.b1->course(), headingAlong(c.x, c.z), 1e-5f) << c.name;
            EXPECT_EQ(b.b1->sailLevel(), SeaBattleShip::kFullSail);
        });
    }
}

// ---- the side's planning ----

TEST_F(SeaBattleRealtimeTest, ThePlanningSharesOutTheEnemiesAndGivesNoTargetWithoutOne)
{
    onServer([&](Server::ServerData& server, Battle& b) {
        // Side B's two free attackers take the merchant's ships; one nearer a1, one nearer a0.
        place(*b.b0, 0.0f, 0.0f, kPi);
        place(*b.b1, 1000.0f, 0.0f, kPi);
        place(*b.a0, 1000.0f, 100.0f, kPi);
        place(*b.a1, 0.0f, 100.0f, kPi);
        place(*b.a2, 500.0f, 9000.0f, kPi);
        Rules::planSideTargets(server.context(), *b.battle, b.battle->secondParty());
        EXPECT_EQ(b.b0->target(), b.a1);
        EXPECT_EQ(b.b1->target(), b.a0);
        // A fleeing ship gives up its target; an escort keeps its own, which is then taken.
        b.b1->setTactic(Rules::kTacticFlee);
        b.a1->setTactic(Rules::kTacticEscort);
        b.a1->setTarget(b.b1);
        b.a0->setTarget(nullptr);
        b.a2->setTarget(nullptr);
        place(*b.a0, 0.0f, 200.0f, kPi);
        Rules::planSideTargets(server.context(), *b.battle, b.battle->secondParty());
        EXPECT_EQ(b.b1->target(), nullptr);
        Rules::planSideTargets(server.context(), *b.battle, b.battle->firstParty());
        EXPECT_EQ(b.a1->target(), b.b1);
        EXPECT_EQ(b.a0->target(), b.b0); // b1 was taken
        // With every enemy taken the last attacker still gets the first enemy.
        EXPECT_EQ(b.a2->target(), b.b0);
        // Without any enemy afloat nobody gets a target.
        b.b0->ship()->setHitPoints(0);
        b.b1->ship()->setHitPoints(0);
        b.a0->setTarget(nullptr);
        b.a2->setTarget(nullptr);
        Rules::planSideTargets(server.context(), *b.battle, b.battle->firstParty());
        EXPECT_EQ(b.a0->target(), nullptr);
        EXPECT_EQ(b.a2->target(), nullptr);
    });
}

// ---- avoidance and opportunistic fire ----

TEST_F(SeaBattleRealtimeTest, AShipTurnsAwayFromAShipHeadOnAndFiresAtAnEnemyAbeam)
{
    onServer([&](Server::ServerData& server, Battle& b) {
        // b0 comes straight at a0 from the north-north-east, within its avoidance radius.
        place(*b.a0, 0.0f, 0.0f, headingAlong(0.0f, 1.0f));
        place(*b.b0, 5.0f, 30.0f, headingAlong(0.0f, -1.0f));
        b.a0->guns().sideReload = {0.5f, 0.5f};
        b.a0->setCourse(0.3f);
        Rules::avoidAndFire(*b.a0, server.context());
        // e = (5, 30): turned to (-30, 5), away west of the oncoming ship.
        EXPECT_NEAR(b.a0->course(), headingAlong(-30.0f, 5.0f), 1e-5f);
        EXPECT_EQ(b.a0->guns().sideFiring[0], Database::ShipGuns::kNotFiring);

        // b1 lies abeam to port, outside the avoidance radius, and turns its bow towards a0's beam:
        // the loaded port side fires.
        place(*b.b0, 5000.0f, 0.0f, kPi);
        const float ahead = 30.0f * data().maxCorrectionSin;
        place(*b.b1, -60.0f, ahead, headingAlong(1.0f, -ahead / kLength));
        b.a0->guns().sideReload = {1.0f, 0.0f};
        b.a0->setCourse(0.3f);
        Rules::avoidAndFire(*b.a0, server.context());
        EXPECT_FLOAT_EQ(b.a0->course(), 0.3f);
        EXPECT_EQ(b.a0->guns().sideFiring[0], 0);
        EXPECT_EQ(b.a0->guns().sideTargets[0].get(), b.b1);

        // Not at the ship's own target, and not with an unloaded side.
        b.a0->guns().sideFiring = {Database::ShipGuns::kNotFiring, Database::ShipGuns::kNotFiring};
        b.a0->guns().sideTargets = {};
        b.a0->setTarget(b.b1);
        Rules::avoidAndFire(*b.a0, server.context());
        b.a0->setTarget(nullptr);
        b.a0->guns().sideReload = {0.0f, 1.0f};
        Rules::avoidAndFire(*b.a0, server.context());
        EXPECT_EQ(b.a0->guns().sideFiring[0], Database::ShipGuns::kNotFiring);
        EXPECT_EQ(b.a0->guns().sideFiring[1], Database::ShipGuns::kNotFiring);
    });
    m_world->harness().runPasses(1);
    EXPECT_EQ(toldFires(), 1u);
}

// ---- a whole battle ----

// The battle's save form after some steps of a battle that starts with the fleets placed as the
// battle's creation places them, the player lowering one ship's sails by request after a few
// steps; the client steps the same battle without steering after each server step.
// What the battle's step moves: the ships' poses, orders, speeds and guns, and the shots in flight.
std::vector<double> digest(const Database::SeaBattle& battle)
{
    std::vector<double> values;
    const auto shipIndex = [&battle](const SeaBattleShip* ship) {
        for (std::size_t i = 0; i < battle.ships().size(); ++i) {
            if (battle.ships()[i].get() == ship) {
                return static_cast<double>(i);
            }
        }
        return -1.0;
    };
    for (const auto& ship : battle.ships()) {
        const auto& pose = ship->pose();
        values.insert(values.end(), {pose.position.x, pose.position.y, pose.position.z, pose.heading, ship->course(),
                                     ship->currentSpeed(), ship->guns().sideReload[0], ship->guns().sideReload[1],
                                     static_cast<double>(ship->tactic()), static_cast<double>(ship->byteC()),
                                     static_cast<double>(ship->byteD()), shipIndex(ship->target()),
                                     static_cast<double>(ship->ship()->hitPoints())});
    }
    for (const auto& shot : battle.projectiles()) {
        values.insert(values.end(), {shot->position().x, shot->position().y, shot->position().z});
    }
    values.push_back(battle.battleStep());
    return values;
}

struct BattleRun {
    std::vector<double> serverBattle;
    std::size_t fires = 0;
    bool shotsFlew = false;
};

// The merchant's three ships (side A) meet the player's two (side B) at close quarters; the battle
// is set up with the given course.
auto closeQuarters(Core::RefPtr<Shared::DataMgr>& tables, std::uint32_t outcome)
{
    return [&tables, outcome](TestSupport::TestWorld& plan) {
        tables = Core::makeRef<Shared::DataMgr>();
        TestSupport::readDataSetRules(*tables);
        Database::World& w = plan.world();
        plan.convoy({.owner = 1, .cell = {40, 40}, .ships = 3});
        Database::Convoy& sideA = plan.convoyAt(kMerchantConvoy);
        Database::Convoy& sideB = plan.convoyAt(kPlayerConvoy);
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(&w, &sideA, &sideB, 0, Database::SeaBattle::kUndecided);
        battle->setOutcome(outcome);
        for (Database::Convoy* convoy : {&sideA, &sideB}) {
            for (const auto& ship : convoy->ships()) {
                fitForBattle(*ship);
                auto fighting = Core::makeRef<SeaBattleShip>();
                fighting->initialize(battle.get(), ship.get());
                battle->ships().push_back(fighting);
            }
        }
        Shared::seaBattlePlaceFleets(*tables, {40.0f, 40.0f}, {40.5f, 40.0f}, *battle, 0.0f, kPi);
        battle->setWind(1.0f);
        w.seaBattles().push_back(battle);
    };
}

// The player's client takes part in the battle.
void seatPlayer(RuleWorld& world)
{
    world.run([](Server::ServerData& server, Database::World& w) {
        server.clients().add({});
        server.clients().linkTrader(0, &RuleWorld::trader(w, RuleWorld::Role::Player));
    });
}

BattleRun runBattle(int steps)
{
    // The tables are read once the rule world's singletons stand.
    Core::RefPtr<Shared::DataMgr> tables;
    RuleWorld world(closeQuarters(tables, Database::SeaBattle::kRealTimeRunning), RuleWorld::kNoRunAhead);
    seatPlayer(world);
    world.run([](Server::ServerData& server, Database::World&) {
        server.random() = Core::MT19937(1234);
    });
    std::optional<Core::MT19937> clientRandom;
    world.run([&](Server::ServerData& server, Database::World&) { clientRandom = server.random(); });
    auto& harness = world.harness();
    BattleRun run;
    std::uint32_t lowered = 0;
    world.run([&](Server::ServerData& server, Database::World& w) {
        lowered = server.translation().idOf(*battleOf(w).b1);
    });
    for (int step = 0; step < steps; ++step) {
        if (step == 5) {
            harness.sendFromHost(TestSupport::Bytes().u8(104).u32(lowered).u8(0).get());
        }
        world.run([](Server::ServerData& server, Database::World&) { server.simulation().step(); });
        harness.forceSyncAll();
        harness.runPasses(1);
        world.run([&](Server::ServerData& server, Database::World&) {
            Database::World* client = harness.client().world();
            ASSERT_NE(client, nullptr);
            Shared::ShotList launched;
            Shared::ShotList finished;
            Shared::ShotList cleared;
            Shared::seaBattleStep(server.rules(), *client->seaBattles().front(), false, launched, finished, cleared,
                                  *clientRandom);
            run.shotsFlew = run.shotsFlew || !client->seaBattles().front()->projectiles().empty();
        });
    }
    run.fires = harness.client().fieldsOf(Sv2ClActionType::SeaBattleReceiveShipFire).size();
    world.run([&](Server::ServerData&, Database::World& w) { run.serverBattle = digest(*w.seaBattles().front()); });
    return run;
}

TEST(SeaBattleRealtimeRun, TwoServersFightOneBattleAlike)
{
    constexpr int kSteps = 120;
    const BattleRun first = runBattle(kSteps);
    const BattleRun second = runBattle(kSteps);
    EXPECT_GT(first.fires, 0u);
    EXPECT_TRUE(first.shotsFlew);
    EXPECT_EQ(first.fires, second.fires);
    EXPECT_EQ(first.serverBattle, second.serverBattle);
}

// The player chooses to fight, the merchant's ships go down, and the player's end of the battle
// winds it up: the battle steps from the decision on, ends when one side has no ship afloat, and
// leaves the client's world equal to the server's.
TEST(SeaBattleRealtimeRun, TheFightRunsFromTheDecisionToTheWindUp)
{
    Core::RefPtr<Shared::DataMgr> tables;
    RuleWorld world(closeQuarters(tables, Database::SeaBattle::kUndecided), RuleWorld::kNoRunAhead);
    seatPlayer(world);
    auto& harness = world.harness();
    std::uint32_t battleId = 0;
    Vector4 start;
    world.run([&](Server::ServerData& server, Database::World& w) {
        battleId = server.translation().idOf(*battleOf(w).battle);
        start = battleOf(w).b0->pose().position;
    });
    const auto stepOnce = [&world, &harness] {
        world.run([](Server::ServerData& server, Database::World&) { server.simulation().step(); });
        harness.forceSyncAll();
        harness.runPasses(1);
    };
    const auto outcome = [&world] {
        std::uint32_t value = Database::SeaBattle::kNoOutcome;
        world.run([&value](Server::ServerData&, Database::World& w) {
            if (!w.seaBattles().empty()) {
                value = w.seaBattles().front()->outcome();
            }
        });
        return value;
    };

    // Undecided, the battle waits: nothing moves.
    stepOnce();
    world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(battleOf(w).b0->pose().position.z, start.z);
    });
    harness.sendFromHost(TestSupport::Bytes()
                             .u8(109)
                             .u32(battleId)
                             .u32(Shared::SeaBattleStateRequest::kRealTime)
                             .u8(0)
                             .get());
    harness.runPasses(1);
    ASSERT_EQ(outcome(), Database::SeaBattle::kRealTimeRunning);
    for (int step = 0; step < 10; ++step) {
        stepOnce();
    }
    world.run([&](Server::ServerData&, Database::World& w) {
        const Vector4 now = battleOf(w).b0->pose().position;
        EXPECT_TRUE(now.x != start.x || now.z != start.z) << "the running battle moves its ships";
        const Battle b = battleOf(w);
        for (SeaBattleShip* ship : {b.a0, b.a1, b.a2}) {
            ship->ship()->setHitPoints(0);
            ship->setState(SeaBattleShip::kStateSinking);
        }
    });
    int steps = 0;
    while (outcome() == Database::SeaBattle::kRealTimeRunning && steps < 5000) {
        stepOnce();
        ++steps;
    }
    ASSERT_EQ(outcome(), Database::SeaBattle::kPlayerWon) << "after " << steps << " steps";
    Core::RefPtr<Database::Convoy> merchant;
    world.run([&merchant](Server::ServerData&, Database::World& w) { merchant = battleOf(w).battle->firstParty(); });
    harness.sendFromHost(TestSupport::Bytes()
                             .u8(109)
                             .u32(battleId)
                             .u32(Shared::SeaBattleStateRequest::kEnded)
                             .u8(0)
                             .get());
    harness.runPasses(1);
    world.run([&merchant](Server::ServerData& server, Database::World& w) {
        server.simulation().step();
        EXPECT_TRUE(w.seaBattles().empty());
        EXPECT_TRUE(merchant->ships().empty()) << "the sunk ships leave their convoy";
    });
    merchant = nullptr;
    harness.forceSyncAll();
    harness.runPasses(1);
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
