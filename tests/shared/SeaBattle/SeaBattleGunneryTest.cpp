// Broadsides, shots and hits of the real-time sea battle: reloading by crew, firing one gun per
// step, aiming with a lead and the correction limit, the flight with a firing delay, the hit test,
// the damage with captain and upgrades, the broadside reach and the reference points. A ship with
// heading pi faces +z with its starboard (side 1) towards +x, so its own axes are the battle's.
#include "BattleFixture.h"

#include "database/Fleet/Captain.h"
#include "database/Teardown.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/SeaBattle/SeaBattleGunnery.h"

#include <cmath>

namespace {

using BattleTest::BattleFixture;
using BattleTest::kMaxHull;
using BattleTest::kMaxSails;
using Database::Projectile;
using Database::SeaBattleShip;
using Database::ShipGuns;
using Database::Vector4;
using Shared::kBattlePi;

// Headings use a rounded pi, so turned coordinates carry small residues; this is the absolute
// tolerance for each component.
constexpr float kNear = 1e-3f;

// Placing the first ship opens the battle, so a test places a ship before it touches the battle or
// its projectiles. Player ships go into convoy B and pirates into convoy A, which makes them
// enemies.
class GunneryTest : public BattleFixture {
protected:
    SeaBattleShip& playerShip(float x, float z) { return battleShip(*convoyB, x, z, kBattlePi); }
    SeaBattleShip& pirateShip(float x, float z) { return battleShip(*convoyA, x, z, kBattlePi); }

    // Puts a projectile straight into the battle without going through the guns, so the shooter's
    // reload and firing state stay as they were. The battle's list keeps the projectile alive
    // after the local reference ends, so the returned reference stays usable.
    Projectile& shot(SeaBattleShip& shooter, const Vector4& position, const Vector4& velocity, float delay)
    {
        auto result = Core::makeRef<Projectile>();
        result->initialize(velocity, &shooter, 0, position);
        Shared::setShotDelay(*result, delay);
        battle->projectiles().push_back(result);
        return *result;
    }

    // The fourth component is not compared.
    static void expectNear(const Vector4& actual, const Vector4& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, kNear);
        EXPECT_NEAR(actual.y, expected.y, kNear);
        EXPECT_NEAR(actual.z, expected.z, kNear);
    }
};

TEST_F(GunneryTest, ReloadingFollowsTheShareOfTheRequiredCrew)
{
    struct Case {
        std::uint32_t crew; // thousandths
        std::uint16_t required;
        float factor;
    };
    // One sailor of 8 falls below the quarter (4 x 1 < 8), so the factor is 0.25 + 0.1875 / 8 =
    // 0.2734375. A required crew of 0 gives 0 whatever the crew, not a division by zero.
    const Case cases[] = {
        {0, 8, 0.25f},
        {1000, 8, 0.25f + 0.1875f / 8.0f},
        {1001, 8, 1.0f}, // rounds up to 2 sailors: 4 x 2 is not below 8
        {8000, 8, 1.0f},
        {5000, 0, 0.0f},
    };
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    for (const Case& c : cases) {
        ship.ship()->setValueR(c.crew);
        ship.ship()->setValueS(c.required);
        EXPECT_FLOAT_EQ(Shared::seaBattleReloadFactor(ship), c.factor) << c.crew << " of " << c.required;
    }

    // With no crew the factor is 0.25, so a step adds 0.25 x 0.125 = 0.03125. The first side goes
    // from 0.5 to 0.53125; the second would reach 1.02125 and is held at 1, the full charge.
    ship.ship()->setValueR(0);
    ship.ship()->setValueS(8);
    ship.guns().sideReload = {0.5f, 0.99f};
    Shared::seaBattleReload(*tables, ship);
    EXPECT_FLOAT_EQ(ship.guns().sideReload[0], 0.5f + 0.25f * 0.125f);
    EXPECT_FLOAT_EQ(ship.guns().sideReload[1], 1.0f);
}

TEST_F(GunneryTest, ABroadsideFiresEveryOtherGunOfItsSideOneStepEachThenStops)
{
    SeaBattleShip& ship = playerShip(100.0f, 200.0f);
    // The three positions of group 0 are entered once for each side, and the one of group 1 adds
    // none. Side 0 uses entries 0, 2 and 4, side 1 uses 1, 3 and 5, so the loop below runs three
    // steps.
    ASSERT_EQ(ship.guns().gunPoints.size(), 6u);
    ship.setFiring(0, nullptr);
    // Without a target the gun fires square to the ship at the greatest elevation: a velocity of
    // 20 at 10 degrees gives about 19.70 outwards and 3.47 up. Side 0 is port, towards -x here.
    const float out = 20.0f * std::cos(10.0f * kBattlePi / 180.0f);
    const float up = 20.0f * std::sin(10.0f * kBattlePi / 180.0f);
    const float gunZ[] = {-10.0f, 0.0f, 10.0f};
    for (std::size_t step = 0; step < 3; ++step) {
        // Filled before each step, so the 0 checked below is the work of that step's shot.
        ship.guns().sideReload[0] = 1.0f;
        Shared::seaBattleFireGuns(*tables, ship, random);
        // An assertion that stops the test, because taking the last projectile of an empty list
        // would be undefined.
        ASSERT_EQ(battle->projectiles().size(), step + 1);
        const Projectile& fired = *battle->projectiles().back();
        expectNear(fired.position(), {94.0f, 3.0f, 200.0f + gunZ[step], 0.0f});
        expectNear(fired.velocity(), {-out, up, 0.0f, 0.0f});
        EXPECT_EQ(fired.shooter(), &ship);
        // The delay is drawn at random from 0 up to the firing delay of 2 steps, so just its range
        // can be checked.
        EXPECT_GE(Shared::shotDelay(fired), 0.0f);
        EXPECT_LT(Shared::shotDelay(fired), 2.0f);
        EXPECT_EQ(ship.guns().sideReload[0], 0.0f);
        // The value is the next gun entry: 2 after the first shot, 4 after the second. After entry
        // 4 the next would be 6, past the six entries, so the side is marked as not firing.
        EXPECT_EQ(ship.guns().sideFiring[0], step < 2 ? 2 * step + 2 : ShipGuns::kNotFiring);
    }
    // One more step after the end must add no shot.
    Shared::seaBattleFireGuns(*tables, ship, random);
    EXPECT_EQ(battle->projectiles().size(), 3u);
}

TEST_F(GunneryTest, AShipWithoutGunsEndsItsBroadsideAtOnce)
{
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    ship.guns().gunPoints.clear();
    ship.setFiring(1, nullptr);
    Shared::seaBattleFireGuns(*tables, ship, random);
    EXPECT_EQ(ship.guns().sideFiring[1], ShipGuns::kNotFiring);
    EXPECT_TRUE(battle->projectiles().empty());
}

TEST_F(GunneryTest, ADelayedShotWaitsWholeStepsThenFliesThePartOfAStepLeft)
{
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    Projectile& fired = shot(ship, {0.0f, 10.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f, 0.0f}, 2.5f);
    // Starts as true to show that a waiting step clears it.
    bool launched = true;
    for (const float left : {1.5f, 0.5f}) {
        Shared::seaBattleMoveProjectile(fired, launched, 0.125f);
        EXPECT_FALSE(launched);
        EXPECT_EQ(Shared::shotDelay(fired), left);
        expectNear(fired.position(), {0.0f, 10.0f, 0.0f, 0.0f});
    }
    // The half step of delay runs out within this step, so the shot flies for the other half.
    // Gravity comes before the move: the vertical velocity drops by 0.5 x 0.125 to 1.9375, and
    // that new value lifts the shot by 0.96875.
    Shared::seaBattleMoveProjectile(fired, launched, 0.125f);
    EXPECT_TRUE(launched);
    EXPECT_EQ(Shared::shotDelay(fired), 0.0f);
    EXPECT_FLOAT_EQ(fired.velocity().y, 2.0f - 0.5f * 0.125f);
    expectNear(fired.position(), {0.5f, 10.0f + 0.5f * 1.9375f, 1.5f, 0.0f});

    // The flag marks just the step in which the shot leaves the gun, so it is false again here. A
    // whole step now takes the full 0.125 from the vertical velocity before moving.
    Shared::seaBattleMoveProjectile(fired, launched, 0.125f);
    EXPECT_FALSE(launched);
    EXPECT_FLOAT_EQ(fired.velocity().y, 1.8125f);
    expectNear(fired.position(), {1.5f, 10.96875f + 1.8125f, 4.5f, 0.0f});
}

TEST_F(GunneryTest, AimingLeadsATargetAbeamAndHoldsATargetAheadAtTheCorrectionLimit)
{
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    SeaBattleShip& abeam = pirateShip(300.0f, 0.0f);
    SeaBattleShip& ahead = pirateShip(0.0f, 1000.0f);
    // A target standing still needs no lead, so the direction follows from the positions alone:
    // from the gun at (6, -10) to (300, 0) is 294 across and 10 forward.
    abeam.setDecayingValue(0.0f);

    ship.setFiring(1, &abeam);
    Shared::seaBattleFireGuns(*tables, ship, random);
    const Vector4 atAbeam = battle->projectiles().back()->velocity();
    EXPECT_NEAR(atAbeam.z / atAbeam.x, 10.0f / 294.0f, 1e-4f) << "from the gun at z -10 to the target's centre";
    EXPECT_GT(atAbeam.y, 0.0f);

    // Moving ahead at 2.5 a step, the target is led: the shot goes further forward.
    abeam.setDecayingValue(2.5f);
    ship.setFiring(1, &abeam);
    Shared::seaBattleFireGuns(*tables, ship, random);
    // At a velocity of 20 the shot needs about 15 steps for 294, in which the target moves some 37
    // forward. That adds roughly 2.4 to the forward velocity, well above the margin of 1.
    EXPECT_GT(battle->projectiles().back()->velocity().z, atAbeam.z + 1.0f);

    // The bearing is 90 degrees off the beam and the distance of 1000 exceeds the range of 400,
    // yet the gun still fires, turned as far as the limit allows.
    ship.setFiring(1, &ahead);
    Shared::seaBattleFireGuns(*tables, ship, random);
    const Vector4 atAhead = battle->projectiles().back()->velocity();
    // Dividing by the horizontal speed takes the elevation out of the check, leaving the sine of
    // the correction angle.
    const float across = std::sqrt(atAhead.x * atAhead.x + atAhead.z * atAhead.z);
    EXPECT_NEAR(atAhead.z / across, 0.5f, 1e-4f) << "30 degrees off the beam, not straight ahead";
    EXPECT_GT(atAhead.x, 0.0f);
}

TEST_F(GunneryTest, AShotThroughAShipHitsItButNeverItsShooter)
{
    SeaBattleShip& shooter = playerShip(40.0f, 0.0f);
    SeaBattleShip& target = pirateShip(60.0f, 0.0f);
    // The shot starts inside its shooter's own hull and would end at x 70, beyond the target. The
    // upward 0.125 cancels one step of gravity, keeping it at height 2, below the deck at 4. The
    // target is 14 wide, so its near side is at 60 - 7 = 53.
    Projectile& through = shot(shooter, {40.0f, 2.0f, 0.0f, 0.0f}, {30.0f, 0.125f, 0.0f, 0.0f}, 0.0f);
    bool launched = false;
    EXPECT_TRUE(Shared::seaBattleFlyProjectile(*tables, through, launched));
    EXPECT_EQ(Shared::shotHitShip(through), &target);
    EXPECT_EQ(Shared::shotHitKind(through), 1u);
    EXPECT_NEAR(through.position().x, 53.0f, kNear) << "stopped at the target's side";

    // Flies from astern along the target at about height 10, between the deck at 4 and the sail
    // top at 20. The sails stand at z -10, 0 and 10, and the first one crossed stops the shot.
    Projectile& throughTheSails = shot(shooter, {60.0f, 10.0f, -30.0f, 0.0f}, {0.0f, 0.0f, 40.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(Shared::seaBattleFlyProjectile(*tables, throughTheSails, launched));
    EXPECT_EQ(Shared::shotHitShip(throughTheSails), &target);
    EXPECT_EQ(Shared::shotHitKind(throughTheSails), 2u) << "above the deck: the sails";
    EXPECT_NEAR(throughTheSails.position().z, -10.0f, kNear) << "the sternmost sail";

    // True means the flight has ended, by a hit or in the water; a shot still in the air gives
    // false.
    Projectile& overTheSea = shot(shooter, {500.0f, 20.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_FALSE(Shared::seaBattleFlyProjectile(*tables, overTheSea, launched));
    // One step of gravity takes it from 0.0625 to -0.0625, just under the surface, so the flight
    // ends with no ship and hit kind 0.
    Projectile& falling = shot(shooter, {500.0f, 0.0625f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(Shared::seaBattleFlyProjectile(*tables, falling, launched)) << "below the water";
    EXPECT_EQ(Shared::shotHitShip(falling), nullptr);
    EXPECT_EQ(Shared::shotHitKind(falling), 0u);
}

TEST_F(GunneryTest, AHitTakesHullSailsAndCrewAndSinksTheShipAtItsLastHullPoint)
{
    struct Case {
        std::uint32_t hull;
        std::uint32_t sails;
        std::uint32_t crew;
        std::uint32_t hullLeft;
        std::uint32_t sailsLeft;
        std::uint32_t crewLeft;
        bool sinks;
    };
    // Crew damage is in thousandths, so 1000 is one sailor. A crew of 500 must stop at 0, since
    // these unsigned figures would otherwise wrap round to a huge number.
    const Shared::AmmoData ammunition{20.0f, 400.0f, 100, 50, 1000, "chain"};
    const Case cases[] = {
        {101, 40, 500, 1, 0, 0, false},     // 50 sail damage on 40 sail points leaves 0
        {100, 60, 8000, 0, 10, 7000, true}, // a hull equal to the damage sinks
        {1000, 60, 8000, 900, 10, 7000, false},
    };
    SeaBattleShip& shooter = playerShip(0.0f, 0.0f);
    for (const Case& c : cases) {
        SeaBattleShip& target = pirateShip(100.0f, 0.0f);
        target.ship()->setHitPoints(c.hull);
        target.ship()->setValueR(c.crew);
        target.setTypeFigures(c.sails, kMaxSails);
        // Cleared after the setters, so the bits checked below come from the hit alone.
        target.clearChangeBits();
        target.ship()->clearChangeBits();
        Shared::seaBattleApplyHit(*tables, &ammunition, shooter, target);
        EXPECT_EQ(target.ship()->hitPoints(), c.hullLeft) << c.hull;
        EXPECT_EQ(target.typeFigure(), c.sailsLeft) << c.hull;
        EXPECT_EQ(target.ship()->valueR(), c.crewLeft) << c.hull;
        EXPECT_EQ(target.state(), c.sinks ? SeaBattleShip::kStateSinking : SeaBattleShip::kStateSailing) << c.hull;
        EXPECT_EQ((target.changeBits() & SeaBattleShip::kChangeState) != 0, c.sinks) << c.hull;
        EXPECT_EQ(target.autoSteering(), !c.sinks) << c.hull;
        EXPECT_NE(target.changeBits() & SeaBattleShip::kChangeTypeFigure, 0u);
        EXPECT_NE(target.ship()->changeBits() & Database::Ship::kChangeValueR, 0u);
    }
}

TEST_F(GunneryTest, ACaptainsBattleSkillAndThePlayersUpgradesRaiseTheDamage)
{
    SeaBattleShip& shooter = playerShip(0.0f, 0.0f);
    SeaBattleShip& target = pirateShip(100.0f, 0.0f);
    const Shared::AmmoData& ammunition = tables->seaBattle.ammunition.front();
    auto captain = Core::makeRef<Database::Captain>();
    captain->setSkill(0, 5.0f);
    captain->setBytes(200, 100); // the navigation and repair counters play no part
    convoyB->setCaptain(captain.get());
    // The bonuses belong to the shooter's side: its convoy's captain and the player's research.
    // They apply in turn, the captain's tenth first and the upgrade factor on the result.
    world->research().valueC = 0x0C;
    Shared::seaBattleApplyHit(*tables, &ammunition, shooter, target);
    // 100 + 2 x 5 x 100 / 100 = 110, then x 11664 / 10000 = 128.
    EXPECT_EQ(target.ship()->hitPoints(), kMaxHull - 128);
    // 11 x 1.1664 = 12.83 loses its fraction, so 12 sail points go.
    EXPECT_EQ(target.typeFigure(), kMaxSails - 12); // 10 + 1, then x 1.1664
    // A hull down to 872 / 1000 keeps full speed; the stages start at a half.
    EXPECT_FLOAT_EQ(target.downwindSpeed(), 3.5f);

    target.ship()->setHitPoints(450);
    // With both bonuses gone the plain 100 applies: 450 - 100 = 350, or 0.35 of the hull. That
    // lies below the first stage's 0.5 but above the second's 0.25, so the speed factor is 0.75.
    world->research().valueC = 0;
    convoyB->setCaptain(nullptr);
    Shared::seaBattleApplyHit(*tables, &ammunition, shooter, target);
    EXPECT_EQ(target.ship()->hitPoints(), 350u);
    EXPECT_EQ(target.byteA(), 1) << "below a half: the first hull stage";
    EXPECT_FLOAT_EQ(target.downwindSpeed(), 0.75f * 3.5f);
    // The fixture's teardown does not handle this captain, so the test takes it apart itself once
    // the convoy has let go of it.
    Database::takeApart(captain.get());
}

TEST_F(GunneryTest, WithoutAmmunitionNothingFiresNothingIsInReachAndNoHitDoesDamage)
{
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    SeaBattleShip& enemy = pirateShip(100.0f, 0.0f);
    tables->seaBattle.ammunition.clear();
    ship.setFiring(1, &enemy);
    Shared::seaBattleFireGuns(*tables, ship, random);
    EXPECT_TRUE(battle->projectiles().empty());
    // Side 1 starts at entry 1 and still moves on by two.
    EXPECT_EQ(ship.guns().sideFiring[1], 3) << "the broadside goes on without shots";
    const Shared::SectorTargets reach = Shared::seaBattleShipSectors(*tables, ship);
    EXPECT_EQ(reach.side0, nullptr);
    EXPECT_EQ(reach.side1, nullptr);
    // Looking up type 0 in the empty list must give something the hit accepts and turns into no
    // damage.
    Shared::seaBattleApplyHit(*tables, Shared::seaBattleAmmunition(*tables, 0), ship, enemy);
    EXPECT_EQ(enemy.ship()->hitPoints(), kMaxHull);
}

TEST_F(GunneryTest, EachBroadsideReachesTheNearestEnemyWithinRangeAndCorrection)
{
    SeaBattleShip& ship = playerShip(0.0f, 0.0f);
    // Listed before the nearer ship, so taking the first match would give the wrong target.
    pirateShip(200.0f, 0.0f);
    SeaBattleShip& nearStarboard = pirateShip(100.0f, 0.0f);
    SeaBattleShip& port = pirateShip(-300.0f, 20.0f);
    pirateShip(0.0f, 200.0f);  // ahead: beyond the correction
    pirateShip(-380.0f, 0.0f); // beyond 0.9 of the range
    playerShip(-50.0f, 0.0f);  // the own side
    // Nearest of all to starboard, but a sinking ship is no target.
    pirateShip(50.0f, 0.0f).setState(SeaBattleShip::kStateSinking);
    // The reach is 0.9 x 400 = 360. The port ship at (-300, 20) is about 301 away and under 4
    // degrees off the beam, so it counts.
    const Shared::SectorTargets reach = Shared::seaBattleShipSectors(*tables, ship);
    EXPECT_EQ(reach.side1, &nearStarboard);
    EXPECT_EQ(reach.side0, &port);
}

TEST_F(GunneryTest, ReferencePointsLieAroundTheShipAndTurnWithIt)
{
    SeaBattleShip& ship = playerShip(10.0f, 20.0f);
    const std::array<Vector4, 5> points = Shared::seaBattleShipPoints(ship);
    const Vector4 expected[] = {
        {78.8f, 0.0f, -20.0f, 0.0f}, {-58.8f, 0.0f, -20.0f, 0.0f}, {-65.2f, 0.0f, 69.0f, 0.0f},
        {10.0f, 0.0f, 100.0f, 0.0f}, {85.2f, 0.0f, 69.0f, 0.0f},
    };
    for (std::size_t kind = 0; kind < points.size(); ++kind) {
        expectNear(points[kind], expected[kind]);
    }
    // A kind past the last one gives the last point.
    expectNear(Shared::seaBattleShipPoint(ship, 9), expected[4]);

    // Point 3 lies 80 ahead of the ship, so after the turn it is at x 10 - 80 = -70 with z
    // unchanged.
    ship.setHeading(kBattlePi / 2.0f); // facing -x
    expectNear(Shared::seaBattleShipPoint(ship, 3), {-70.0f, 0.0f, 20.0f, 0.0f});
}

} // namespace
