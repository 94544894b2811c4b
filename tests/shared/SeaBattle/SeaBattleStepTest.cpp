// The real-time battle step and the ships' movement: placement of both fleets, set-up, speeds
// from damage, the rudder, slowing, sinking, collisions, targets and headings, the retreat level,
// and what the server's authoritative step does beyond the client's.
#include "BattleFixture.h"

#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"
#include "shared/SeaBattle/SeaBattleStep.h"

#include <cmath>

namespace {

using BattleTest::BattleFixture;
using BattleTest::kMaxHull;
using BattleTest::kMaxSails;
using Database::SeaBattleShip;
using Database::Vector4;
using Shared::kBattlePi;

// Absolute tolerance for positions. Floats near 150 lie about 1.5e-5 apart, so rounding from the
// square root and the trigonometry stays well inside it.
constexpr float kNear = 1e-3f;

// The player's ships join convoyB and the pirate's convoyA. Unless a test initializes the battle
// again with the convoys swapped, the player is therefore on side B, which the retreat rules
// depend on.
class StepTest : public BattleFixture {
protected:
    // The default heading pi points along +z, heading 0 along -z, pi/2 along -x and 3/2 pi along
    // +x. A ship made without a heading therefore sails towards greater z.
    SeaBattleShip& playerShip(float x, float z, float heading = kBattlePi)
    {
        return battleShip(*convoyB, x, z, heading);
    }
    SeaBattleShip& pirateShip(float x, float z, float heading = kBattlePi)
    {
        return battleShip(*convoyA, x, z, heading);
    }

    // Runs one whole step, as the server with true and as a client with false. The three shot
    // lists outlive the call, so a test can fill them beforehand and read them afterwards.
    void step(bool authoritative = true)
    {
        Shared::seaBattleStep(*tables, *battle, authoritative, launched, finished, cleared, random);
    }

    Shared::ShotList launched;
    // Holds the shots that ended in the latest step alone, because the next step empties it. A
    // test that wants a total has to add up the sizes after each call.
    Shared::ShotList finished;
    Shared::ShotList cleared;
};

TEST_F(StepTest, FleetsAtOnePointSpreadAlongTheirHeadingsAndExtraShipsShareTheThirdSlot)
{
    // Five ships are more than the formation has places for. They get indices 0 to 4 in the
    // battle's list and the player's ship index 5, and the checks below rely on that order.
    openBattle();
    for (int i = 0; i < 5; ++i) {
        pirateShip(0.0f, 0.0f);
    }
    playerShip(0.0f, 0.0f);
    auto& ships = battle->ships();

    // Headings 0 and pi/2: u = ((1 - 0) x 100, (0 - 1) x 100), scaled to the offset 150.
    Shared::seaBattlePlaceFleets(*tables, {10.0f, 10.0f}, {10.0f, 10.0f}, *battle, 0.0f, kBattlePi / 2.0f);
    // The vector (100, -100) scaled to length 150 is (106.07, -106.07). Side A's leader stands at
    // minus this vector and side B's at plus it, so the two end up 300 apart.
    const float v = 150.0f / std::sqrt(2.0f);
    const Vector4 sideA[] = {
        {-v, 0.0f, v, 0.0f},                  // the leader's slot
        {-60.0f - v, 0.0f, -80.0f + v, 0.0f}, // (-formationX, formationZ)
        {60.0f - v, 0.0f, -80.0f + v, 0.0f},
        {60.0f - v, 0.0f, -80.0f + v, 0.0f},
        {60.0f - v, 0.0f, -80.0f + v, 0.0f},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(ships[i]->pose().position.x, sideA[i].x, kNear) << i;
        EXPECT_NEAR(ships[i]->pose().position.z, sideA[i].z, kNear) << i;
        EXPECT_EQ(ships[i]->pose().heading, 0.0f);
        // The course is set together with the heading. If it kept an older value, the ship would
        // start turning in the first step.
        EXPECT_EQ(ships[i]->course(), 0.0f);
    }
    EXPECT_NEAR(ships[5]->pose().position.x, v, kNear);
    EXPECT_NEAR(ships[5]->pose().position.z, -v, kNear);
    EXPECT_EQ(ships[5]->pose().heading, kBattlePi / 2.0f);

    // Opposite headings: the difference is (0, -200), the sum is 0 in x.
    Shared::seaBattlePlaceFleets(*tables, {10.0f, 10.0f}, {10.0f, 10.0f}, *battle, 0.0f, kBattlePi);
    EXPECT_NEAR(ships[0]->pose().position.x, 0.0f, kNear);
    EXPECT_NEAR(ships[0]->pose().position.z, 150.0f, kNear);

    // Apart: along (A.x - B.x, B.y - A.y).
    Shared::seaBattlePlaceFleets(*tables, {0.0f, 0.0f}, {30.0f, 40.0f}, *battle, 0.0f, kBattlePi);
    // The difference is (-30, 40) with length 50, and scaling to 150 makes it (-90, 120). Side A
    // again takes the negated vector, and side B in index 5 takes the vector itself.
    EXPECT_NEAR(ships[0]->pose().position.x, 90.0f, kNear);
    EXPECT_NEAR(ships[0]->pose().position.z, -120.0f, kNear);
    EXPECT_NEAR(ships[5]->pose().position.x, -90.0f, kNear);
    EXPECT_NEAR(ships[5]->pose().position.z, 120.0f, kNear);
}

TEST_F(StepTest, ASetUpShipHasItsTypesSailsSpeedsTurnRateHullAndGuns)
{
    SeaBattleShip& ship = playerShip(5.0f, 6.0f, 1.0f);
    EXPECT_EQ(ship.typeFigure(), kMaxSails);
    EXPECT_EQ(ship.typeFigureMax(), kMaxSails);
    EXPECT_FLOAT_EQ(ship.manoeuvrability(), 0.5f);
    EXPECT_FLOAT_EQ(ship.acceleration(), 0.25f);
    // The turn rate is held in radians: 5 degrees become about 0.0873.
    EXPECT_FLOAT_EQ(ship.turnRate(), 5.0f * kBattlePi / 180.0f);
    EXPECT_FLOAT_EQ(ship.upwindSpeed(), 2.5f);
    EXPECT_FLOAT_EQ(ship.downwindSpeed(), 3.5f);
    // A ship enters the battle already moving at its upwind speed, not from rest.
    EXPECT_FLOAT_EQ(ship.currentSpeed(), 2.5f);
    EXPECT_EQ(ship.pose().shape.deckHeight, 4.0f);
    EXPECT_EQ(ship.pose().shape.topHeight, 20.0f);
    EXPECT_EQ(ship.guns().gunPoints.size(), 6u);
    EXPECT_EQ(ship.guns().sideReload[0], 1.0f);

    // Upgrade level 1 takes the guns of group 1.
    auto other = Core::makeRef<SeaBattleShip>();
    // Both battle ships share this one record. Changing it does not alter the guns already set up
    // in the first ship, so a second battle ship is needed to see the other gun group.
    Database::Ship* record = ship.ship();
    record->setByteT(1);
    other->initialize(battle.get(), record);
    Shared::seaBattleInitShip(*tables, *other, {}, 0.0f);
    ASSERT_EQ(other->guns().gunPoints.size(), 2u);
    EXPECT_EQ(other->guns().gunPoints[0].z, 5.0f);
    // This ship was made by the test itself and not through battleShip, so the test also has to
    // release its references before the pointer goes out of scope.
    other->releaseReferences();
}

TEST_F(StepTest, SpeedsFollowTheWorseDamageStageAndThePlayersBonus)
{
    struct Case {
        std::uint32_t hull;
        std::uint32_t sails;
        std::uint8_t hullStage;
        std::uint8_t sailStage;
        float factor;
    };
    // Hull and sails each have a stage, and the lower of their two factors applies to both speeds.
    // At 500 hull and 20 sails the hull's 0.75 counts rather than the sails' 0.875, and upwind
    // speed falls from 2.5 to 1.875.
    const Case cases[] = {
        {1000, 40, 0, 0, 1.0f},
        {1000, 20, 0, 1, 0.875f}, // a half reaches the first stage
        {500, 20, 1, 1, 0.75f},
        {200, 20, 2, 1, 0.5f},
        {200, 0, 2, 2, 0.25f}, // no sails: the last sail stage
    };
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    for (const Case& c : cases) {
        // The hull lives in the ship's record and the sails in the battle ship, so both must be
        // set before the speeds are worked out again.
        ship.ship()->setHitPoints(c.hull);
        ship.setTypeFigures(c.sails, kMaxSails);
        Shared::seaBattleUpdateShipSpeeds(*tables, ship);
        EXPECT_EQ(ship.byteA(), c.hullStage) << c.hull << " " << c.sails;
        EXPECT_EQ(ship.byteB(), c.sailStage) << c.hull << " " << c.sails;
        EXPECT_FLOAT_EQ(ship.upwindSpeed(), c.factor * 2.5f) << c.hull << " " << c.sails;
        EXPECT_FLOAT_EQ(ship.downwindSpeed(), c.factor * 3.5f) << c.hull << " " << c.sails;
    }
    // The damage of the last case, factor 0.25, stays in force. With the bits cleared, the exact
    // comparison below shows that the bonus marks the speeds as changed and nothing else.
    ship.clearChangeBits();
    world->research().valueC = Shared::kBattleSpeedBonusBit;
    Shared::seaBattleUpdateShipSpeeds(*tables, ship);
    EXPECT_FLOAT_EQ(ship.downwindSpeed(), 0.25f * 3.5f * 1.1f);
    EXPECT_EQ(ship.changeBits(), SeaBattleShip::kChangeSpeeds);
}

TEST_F(StepTest, TheRudderTurnsTowardsTheWantedHeadingAndALeftRudderComesBackToZero)
{
    openBattle();
    battle->setWind(kBattlePi); // from astern of a ship heading pi
    SeaBattleShip& steady = playerShip(0.0f, 0.0f);
    Shared::seaBattleSteerShip(*tables, steady);
    EXPECT_EQ(steady.pose().heading, kBattlePi);
    EXPECT_EQ(steady.turnSteps(), 0);

    SeaBattleShip& left = playerShip(200.0f, 0.0f);
    // The rudder starts two notches over although the ship is on its course. It comes back one
    // notch per call, 1 and then 0, while the ship drifts off and has to correct itself.
    left.setTurnSteps(2);
    std::vector<int> rudders;
    for (int i = 0; i < 6; ++i) {
        Shared::seaBattleSteerShip(*tables, left);
        rudders.push_back(left.turnSteps());
    }
    EXPECT_EQ(rudders.front(), 1) << "turned by a notch";
    EXPECT_EQ(rudders[1], 0);
    EXPECT_EQ(rudders.back(), 0);
    EXPECT_EQ(rudders[4], 0) << "settled";
    // The ship need not return to the exact angle it left; within one call's turn rate is enough.
    EXPECT_NEAR(left.pose().heading, kBattlePi, left.turnRate());

    SeaBattleShip& turning = playerShip(400.0f, 0.0f);
    // The wanted heading, about 4.14, is still below 2 pi, so the loop can compare course and
    // heading by plain subtraction without wrapping.
    turning.setCourse(kBattlePi + 1.0f);
    turning.clearChangeBits();
    int steps = 0;
    // One radian is about 11.5 times the turn rate of 5 degrees. The limit of 200 turns a ship
    // that circles for ever into a failed test instead of a hang.
    while (std::fabs(turning.course() - turning.pose().heading) > 1e-6f && steps < 200) {
        Shared::seaBattleSteerShip(*tables, turning);
        // The rudder stays within four notches to either side.
        EXPECT_LE(std::abs(turning.turnSteps()), 4);
        ++steps;
    }
    EXPECT_LT(steps, 200) << "reaches the wanted heading";
    EXPECT_NE(turning.changeBits() & SeaBattleShip::kChangeHeading, 0u);
}

TEST_F(StepTest, WithSailsDownAMovingShipSlowsToItsTargetSpeed)
{
    openBattle();
    battle->setWind(0.0f); // against a ship heading pi: the target speed is the minimum
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    ship.setSailLevel(0);
    // This sets the value that currentSpeed() returns. Starting at 3, between the minimum 2.5 and
    // the maximum 3.5, makes the ship's own speed the larger term, and the first step takes off
    // about 0.214.
    ship.setDecayingValue(3.0f);
    Shared::seaBattleSteerShip(*tables, ship);
    // max(minimum 2.5, speed 3) / maximum 3.5 x acceleration 0.25
    EXPECT_FLOAT_EQ(ship.currentSpeed(), 3.0f - (3.0f / 3.5f) * 0.25f);
    EXPECT_NEAR(ship.pose().position.z, ship.currentSpeed(), kNear) << "moved by the new speed";
    // Below 2.5 the minimum takes over in the formula and each step takes off about 0.179. The
    // ship stops after roughly 16 more steps, and the rest show that it stays at exactly 0.
    for (int i = 0; i < 40; ++i) {
        Shared::seaBattleSteerShip(*tables, ship);
    }
    EXPECT_FLOAT_EQ(ship.currentSpeed(), 0.0f) << "the target of sails down";
}

TEST_F(StepTest, ASinkingShipKeeps975ThousandthsOfItsSpeedAndSinksFasterEachStep)
{
    openBattle();
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    SeaBattleShip& enemy = pirateShip(100.0f, 0.0f);
    // The ship gets both a target and a firing side first, so that the checks at the end can show
    // sinking takes them away.
    Shared::seaBattleSetTarget(ship, &enemy);
    ship.setFiring(1, &enemy);
    ship.setState(SeaBattleShip::kStateSinking);
    ship.setRatedValue(0.0f);
    ship.setDecayingValue(2.0f);
    std::vector<float> depths;
    float speed = 2.0f;
    for (int i = 0; i < 3; ++i) {
        Shared::seaBattleSteerShip(*tables, ship);
        // The expected speed is multiplied up step by step like the ship's own, 2 to 1.95 to
        // 1.90125, so both pick up the same rounding.
        speed *= 0.975f;
        EXPECT_FLOAT_EQ(ship.currentSpeed(), speed);
        depths.push_back(ship.pose().position.y);
    }
    // Each step sinks 0.25 further than the one before: drops of 0.25, 0.5 and 0.75 add up to 1.5.
    EXPECT_FLOAT_EQ(depths[0], -0.25f);
    EXPECT_FLOAT_EQ(depths[1], -0.75f);
    EXPECT_FLOAT_EQ(depths[2], -1.5f);
    EXPECT_EQ(ship.target(), nullptr);
    // Without gun points, side target or firing mark, a sinking ship has nothing left to shoot
    // with.
    EXPECT_TRUE(ship.guns().gunPoints.empty());
    EXPECT_EQ(ship.guns().sideTargets[1], nullptr);
    EXPECT_EQ(ship.guns().sideFiring[1], Database::ShipGuns::kNotFiring);
}

TEST_F(StepTest, CollidingShipsArePushedApartAndDoNotSteerForTenSteps)
{
    openBattle();
    SeaBattleShip& a = playerShip(0.0f, 0.0f);
    SeaBattleShip& b = pirateShip(25.0f, 0.0f, kBattlePi / 2.0f); // its bow in a's side
    const Vector4 before = a.pose().position;
    Shared::seaBattleCollideShips(a, b);
    EXPECT_FALSE(a.pose().position == before);
    EXPECT_EQ(a.pose().collisionCounter, Shared::kCollisionSteerDelay);
    EXPECT_EQ(b.pose().collisionCounter, Shared::kCollisionSteerDelay);
    EXPECT_NE(a.changeBits() & SeaBattleShip::kChangePosition, 0u);

    // The ship must want to turn, or an unchanged heading would prove nothing about the delay.
    a.setCourse(kBattlePi + 1.0f);
    const float heading = a.pose().heading;
    for (int i = 0; i < 10; ++i) {
        Shared::seaBattleSteerShip(*tables, a);
        EXPECT_EQ(a.pose().heading, heading) << i;
    }
    // The eleventh call is the first in which the rudder works again.
    Shared::seaBattleSteerShip(*tables, a);
    EXPECT_NE(a.pose().heading, heading);

    // A ship below the water takes no part.
    SeaBattleShip& sunk = pirateShip(300.0f, 0.0f);
    // Five units apart the hulls would overlap on the surface, so the counter staying at 0 comes
    // from the depth set in the next line.
    SeaBattleShip& over = playerShip(305.0f, 0.0f);
    sunk.setPosition({300.0f, -13.0f, 0.0f, 0.0f});
    Shared::seaBattleCollideShips(over, sunk);
    EXPECT_EQ(over.pose().collisionCounter, 0);
}

TEST_F(StepTest, ShipsWithoutSpeedLimitsNeitherTurnNorBecomeNotANumber)
{
    openBattle();
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    ship.setCourse(kBattlePi + 1.0f);
    ship.setRatedValue(0.0f);
    ship.setTopSpeed(0.0f);
    // Slowing divides by the maximum speed, here 0. Unguarded, speed 0 would give 0/0, which is
    // not a number, and 1.5 would give infinity; either would then spread into the position.
    for (const float speed : {0.0f, 1.5f}) {
        ship.setDecayingValue(speed);
        Shared::seaBattleSteerShip(*tables, ship);
        EXPECT_EQ(ship.pose().heading, kBattlePi) << speed;
        EXPECT_FLOAT_EQ(ship.currentSpeed(), 0.001f) << "straight to the target speed " << speed;
        EXPECT_FALSE(std::isnan(ship.pose().position.z)) << speed;
    }
}

TEST_F(StepTest, TargetsSetTheModeAndFacingATargetSetsTheWantedHeading)
{
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    SeaBattleShip& friendly = playerShip(50.0f, 0.0f);
    SeaBattleShip& enemy = pirateShip(-50.0f, 0.0f);
    // The mode follows from whose ship the target is: one of the other convoy is attacked, one of
    // the ship's own is followed.
    Shared::seaBattleSetTarget(ship, &enemy);
    EXPECT_EQ(ship.target(), &enemy);
    EXPECT_EQ(ship.tactic(), Shared::kAttackMode);
    EXPECT_EQ(ship.changeBits(), SeaBattleShip::kChangeTarget | SeaBattleShip::kChangeOrders);
    Shared::seaBattleSetTarget(ship, &friendly);
    EXPECT_EQ(ship.tactic(), Shared::kFollowMode);

    struct Case {
        Vector4 point;
        float heading;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 10.0f, 0.0f}, kBattlePi},         // ahead along +z
        {{0.0f, 0.0f, -10.0f, 0.0f}, 0.0f},             // -z
        {{10.0f, 0.0f, 0.0f, 0.0f}, 1.5f * kBattlePi},  // +x
        {{-10.0f, 0.0f, 0.0f, 0.0f}, 0.5f * kBattlePi}, // -x
    };
    for (const Case& c : cases) {
        Shared::seaBattleFaceTarget(c.point, ship);
        EXPECT_NEAR(ship.course(), c.heading, 1e-5f) << c.point.x << " " << c.point.z;
    }
    // Rounding can push a ratio slightly past 1, where std::asin returns not-a-number. Clamping
    // turns such input into a right angle instead.
    EXPECT_FLOAT_EQ(Shared::asinClamped(2.0f), kBattlePi / 2.0f);
    EXPECT_FLOAT_EQ(Shared::asinClamped(-1.0f), -kBattlePi / 2.0f);
    EXPECT_FLOAT_EQ(Shared::asinClamped(0.5f), std::asin(0.5f));
}

TEST_F(StepTest, TheRetreatLevelFollowsTheOpponentsLossesUnlessThePlayerMayNotRetreat)
{
    openBattle();
    SeaBattleShip& first = pirateShip(0.0f, 0.0f);
    SeaBattleShip& second = pirateShip(100.0f, 0.0f);
    // If the player's own hull counted, this wreck would already raise the level in the first
    // case.
    playerShip(0.0f, 300.0f).ship()->setHitPoints(0); // the player's own losses do not count
    struct Case {
        std::uint32_t firstHull;
        std::uint32_t secondHull;
        std::uint32_t level;
    };
    // The level looks at the opponents' summed hull out of 2000, not at single ships. A sum of 801
    // still gives 1, while 800, which is 40 percent, gives 2.
    const Case cases[] = {{1000, 1000, 0}, {1000, 801, 0}, {1000, 700, 1}, {400, 401, 1}, {400, 400, 2}};
    for (const Case& c : cases) {
        first.ship()->setHitPoints(c.firstHull);
        second.ship()->setHitPoints(c.secondHull);
        EXPECT_EQ(Shared::seaBattleRetreatLevel(*battle), c.level) << c.firstHull << " " << c.secondHull;
    }
    // With full hulls the losses give level 0, so each 2 below comes from the rule under test.
    // Every condition is undone before the next one for the same reason.
    first.ship()->setHitPoints(kMaxHull);
    second.ship()->setHitPoints(kMaxHull);
    convoyB->setFlags(1, true);
    EXPECT_EQ(Shared::seaBattleRetreatLevel(*battle), 2u);
    convoyB->setFlags(1, false);
    convoyB->setState(5);
    EXPECT_EQ(Shared::seaBattleRetreatLevel(*battle), 2u) << "guarding a town";
    convoyB->setState(0);
    pirate->kind = Database::Trader::kTownTrader;
    convoyA->setState(6);
    EXPECT_EQ(Shared::seaBattleRetreatLevel(*battle), 2u);
    convoyA->setState(0);
    // The pirate is still a town trader here, so that kind alone does not block the retreat; the
    // convoy's state matters too.
    EXPECT_EQ(Shared::seaBattleRetreatLevel(*battle), 0u);

    // The player on side A.
    battle->initialize(world.get(), convoyB.get(), convoyA.get(), 0, 0);
    EXPECT_EQ(Shared::seaBattleRetreatLevel(*battle), 2u);
}

TEST_F(StepTest, OnlyARunningBattleStepsButEveryCallCountsAStep)
{
    openBattle();
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    battle->setOutcome(Database::SeaBattle::kUndecided);
    step();
    // The counter goes up although the battle is not running, while the ship stays where it was.
    EXPECT_EQ(battle->battleStep(), 1u);
    EXPECT_EQ(ship.pose().position.z, 0.0f);
    battle->setOutcome(Database::SeaBattle::kRealTimeRunning);
    step();
    EXPECT_EQ(battle->battleStep(), 2u);
    EXPECT_GT(ship.pose().position.z, 0.0f);

    std::vector<Core::RefPtr<Database::SeaBattle>> battles{battle};
    EXPECT_TRUE(Shared::anySeaBattleRealTime(battles));
    // The list holds a reference to this same battle, so initializing it again is seen through the
    // list without rebuilding it.
    battle->initialize(world.get(), convoyA.get(), convoyB.get(), 0, 6);
    EXPECT_FALSE(Shared::anySeaBattleRealTime(battles));
}

TEST_F(StepTest, TheClientsStepFliesShotsAndReloadsButNeitherSteersNorCollides)
{
    openBattle();
    SeaBattleShip& shooter = playerShip(0.0f, 0.0f);
    SeaBattleShip& target = pirateShip(60.0f, 0.0f);
    // This ship points along +x with its bow at the shooter, close enough to collide. It shows
    // that the client's step leaves even touching ships alone.
    SeaBattleShip& rammed = pirateShip(-25.0f, 0.0f, 1.5f * kBattlePi);
    shooter.setFiring(1, &target);
    target.guns().sideReload[0] = 0.5f;
    const Vector4 at = target.pose().position;
    std::size_t shots = 0;
    for (int i = 0; i < 3; ++i) {
        step(false);
        // A shot is either still in flight or was finished in one of the steps, so adding each
        // step's finished ones to the flying ones counts all that were fired.
        shots += finished.size();
    }
    EXPECT_EQ(target.pose().position, at);
    EXPECT_EQ(rammed.pose().collisionCounter, 0);
    EXPECT_GT(target.guns().sideReload[0], 0.5f);
    EXPECT_EQ(battle->projectiles().size() + shots, 3u) << "three guns fired";
    EXPECT_EQ(shooter.guns().sideFiring[1], Database::ShipGuns::kNotFiring);

    // The same scene under the server's step moves the target and sets off the collision, so the
    // earlier stillness was due to the flag.
    for (int i = 0; i < 5; ++i) {
        step(true);
    }
    EXPECT_NE(target.pose().position, at);
    EXPECT_NE(rammed.pose().collisionCounter, 0);
}

TEST_F(StepTest, FinishedShotsLeaveTheBattleAndTheServerAppliesTheirHits)
{
    openBattle();
    SeaBattleShip& shooter = playerShip(0.0f, 0.0f);
    SeaBattleShip& target = pirateShip(60.0f, 0.0f);
    auto shot = Core::makeRef<Database::Projectile>();
    // At 20 a step the shot goes from x = 30 to 50 in the first step and passes the target at 60
    // in the second, which is why it finishes there.
    shot->initialize({30.0f, 0.0f, 0.0f, 0.0f}, &shooter, 0, {20.0f, 2.0f, 0.0f, 0.0f});
    battle->projectiles().push_back(shot);
    // A leftover entry, put in to show that the step empties this list before a caller can take
    // old shots for new ones.
    cleared.push_back(shot);
    step(false);
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(finished.empty());
    step(false);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], shot);
    EXPECT_TRUE(battle->projectiles().empty());
    EXPECT_EQ(target.ship()->hitPoints(), kMaxHull) << "the client does no damage";
    // Damage is a separate pass over the finished list. It has to run before the next step, which
    // empties that list.
    Shared::seaBattleApplyFinishedShots(*tables, finished);
    EXPECT_EQ(target.ship()->hitPoints(), kMaxHull - 100);
    step(false);
    EXPECT_TRUE(finished.empty());
}

} // namespace
