/*
 * Runs the guns of a sea battle step by step: reloading, firing broadsides, moving shots and
 * applying their damage. Firing takes one gun per side and call, aims it at the target noted for
 * that side, and adds a projectile with a random delay to the battle. seaBattleFlyProjectile moves
 * a shot and records what it struck, while seaBattleApplyHit separately turns a hit into losses.
 * seaBattleShipSectors looks for the nearest reachable enemy on either side. Speeds and gravity
 * are per step, and side 0 is the ship's negative x side, side 1 its positive one.
 */
#include "shared/SeaBattle/SeaBattleGunnery.h"

#include "core/MT19937.h"
#include "database/Battles/Projectile.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Shared {

namespace {

using Database::SeaBattleShip;
using Database::ShipGuns;
using Database::Vector4;

// Scales a 32-bit draw to 0 to 1. The largest draws round up to this value as floats, so exactly 1
// can occur.
constexpr float kTwoTo32 = 4294967296.0f;
// Starting value for a nearest-distance search, larger than a real distance on the field.
constexpr float kFarAway = 3.4e38f;

// The ship's turn: heading + pi.
float turnOf(const SeaBattleShip& ship) { return ship.pose().heading + kBattlePi; }

// For a heading made by headingAngle, the pi added in turnOf completes a full turn with the pi
// added there, so this is the unit vector of the ship's direction.
Vector4 forwardAxis(float turn) { return turnedAboutVertical({0.0f, 0.0f, 1.0f, 0.0f}, turn); }

// Gun points are stored relative to the ship, so they are turned first and moved to its position
// afterwards. The gun index must be below the number of gun points.
Vector4 muzzle(const SeaBattleShip& ship, std::size_t gun)
{
    return turnedAboutVertical(ship.guns().gunPoints[gun], turnOf(ship)) + ship.pose().position;
}

// The ship's motion over the sea per step: its heading's direction times its speed.
void motionOf(const SeaBattleShip& ship, float& x, float& z)
{
    const float turn = ship.pose().heading + kBattlePi;
    x = std::sin(turn) * ship.currentSpeed();
    z = std::cos(turn) * ship.currentSpeed();
}

const Database::Trader* ownerOf(const SeaBattleShip& ship)
{
    return ship.ship() != nullptr ? ship.ship()->owner() : nullptr;
}

// Where a broadside of side `side` aims: a shot straight out of the side at the largest
// elevation without a target, else with a lead on the target's motion.
Vector4 aimedVelocity(const SeaBattleShip& ship, std::uint32_t side, const Vector4& from, const AmmoData& ammunition,
                      const SeaBattleData& data)
{
    const float turn = turnOf(ship);
    const float speed = ammunition.velocity;
    const float outward = side == 0 ? -1.0f : 1.0f;
    const SeaBattleShip* target = ship.guns().sideTargets[side].get();
    if (target == nullptr) {
        const float c = speed * data.maxElevationCos;
        const float e = speed * data.maxElevationSin;
        return turnedAboutVertical({outward * c, e, 0.0f, 0.0f}, turn);
    }

    const Vector4 d = target->pose().position - from;
    // The flight time is estimated once from the present distance and is not refined. At 300 units
    // and speed 10 it is 30 steps, so a target moving 2 per step along x is aimed at 60 units
    // ahead.
    const float flight = length3(d) / speed;
    float mx = 0.0f;
    float mz = 0.0f;
    motionOf(*target, mx, mz);
    // Ammunition that harms sails more than the hull aims at half the height of the rigging, other
    // kinds at a point below the deck.
    const float height = ammunition.damageHull < ammunition.damageSail ? 0.5f * target->pose().shape.topHeight
                                                                        : 0.6f * target->pose().shape.deckHeight;
    const Vector4 aim{d.x + mx * flight, height - from.y, d.z + mz * flight, 0.0f};
    const float distance = length3(aim);
    const float across = std::sqrt(aim.x * aim.x + aim.z * aim.z);
    float ux = across > 0.0f ? aim.x / across : 0.0f;
    float uz = across > 0.0f ? aim.z / across : 0.0f;

    const Vector4 forward = forwardAxis(turn);
    // The sine of the angle by which the aim swings forward or aft from straight out of the side.
    const float along = forward.x * ux + forward.z * uz;
    if (along > data.maxCorrectionSin || along < -data.maxCorrectionSin) {
        const float sign = along > 0.0f ? 1.0f : -1.0f;
        // Beyond the limit the guns fire at the largest allowed swing, towards the bow or the
        // stern as the sign says, and the shot may pass the target.
        const Vector4 corrected =
            turnedAboutVertical({outward * data.maxCorrectionCos, 0.0f, sign * data.maxCorrectionSin, 0.0f}, turn);
        const float size = std::sqrt(corrected.x * corrected.x + corrected.z * corrected.z);
        ux = corrected.x / size;
        uz = corrected.z / size;
    }

    const float steps = distance / speed;
    // The upward speed needed to gain the height difference while gravity pulls for the whole
    // flight, as a share of the shot's speed. At equal height with 20 steps, gravity 0.1 and speed
    // 10 it is 0.1.
    const float rise = std::min(((height - from.y) / steps + steps * data.gravity * 0.5f) / speed, 1.0f);
    const float theta = std::min(asinClamped(rise), data.maxElevation * kBattlePi / 180.0f);
    // Splitting the speed by cosine and sine keeps the total at the ammunition's velocity whatever
    // the elevation.
    const float level = std::cos(theta) * speed;
    return {level * ux, std::sin(theta) * speed, level * uz, 0.0f};
}

} // namespace

// A type outside the table falls back to the first kind, so null is returned only when the table
// is empty.
const AmmoData* seaBattleAmmunition(const DataMgr& rules, std::uint8_t type)
{
    const SeaBattleData& data = rules.seaBattle;
    if (data.ammunition.empty()) {
        return nullptr;
    }
    return type < data.ammunition.size() ? &data.ammunition[type] : &data.ammunition.front();
}

float seaBattleReloadFactor(const SeaBattleShip& ship)
{
    const Database::Ship* record = ship.ship();
    if (record == nullptr || shipRequiredCrew(*record) == 0) {
        return 0.0f;
    }
    const std::int64_t crew = shipCrew(*record);
    // Crew is kept in thousandths and rounded up here, so 2500 counts as 3 sailors and a last
    // fraction still as one.
    const auto sailors = static_cast<std::uint16_t>(crew > 0 ? (crew + 999) / 1000 : 0);
    const std::uint32_t required = shipRequiredCrew(*record);
    // Below a quarter of the required crew the guns load at 0.25 plus a small share; from a
    // quarter on they load at full speed. With 40 required, 5 sailors give about 0.273 and 10 give
    // 1.
    if (4u * sailors < required) {
        return (static_cast<float>(sailors) / static_cast<float>(required)) * 0.1875f + 0.25f;
    }
    return 1.0f;
}

void seaBattleReload(const DataMgr& rules, SeaBattleShip& ship)
{
    const SeaBattleData& data = rules.seaBattle;
    const float step = seaBattleReloadFactor(ship) * data.reloadPerStep;
    for (float& reload : ship.guns().sideReload) {
        // A side that is already loaded is left alone; the others stop exactly at kReloaded.
        if (reload < ShipGuns::kReloaded) {
            reload = std::clamp(reload + step, 0.0f, ShipGuns::kReloaded);
        }
    }
}

// sideFiring holds the next gun of a running broadside, so a full salvo takes several calls. Guns
// of the two sides alternate in the list, which is why the index advances by 2.
void seaBattleFireGuns(const DataMgr& rules, SeaBattleShip& ship, Core::MT19937& random)
{
    const SeaBattleData& data = rules.seaBattle;
    Database::SeaBattle* battle = ship.battle();
    if (battle == nullptr) {
        return;
    }
    ShipGuns& guns = ship.guns();
    const std::size_t count = guns.gunPoints.size();
    for (std::uint32_t side = 0; side < ShipGuns::kSides; ++side) {
        const std::uint8_t gun = guns.sideFiring[side];
        if (gun == ShipGuns::kNotFiring) {
            continue;
        }
        // The stored index may no longer fit the gun list; the broadside then ends without a shot.
        if (gun >= count) {
            guns.sideFiring[side] = ShipGuns::kNotFiring;
            continue;
        }
        // With 6 guns, side 0 fires 0, 2 and 4 and then stops, as 4 + 2 reaches the count. The
        // reload value is set to zero with each shot, so loading only builds up after the last
        // one.
        guns.sideFiring[side] = gun + 2u >= count ? ShipGuns::kNotFiring : static_cast<std::uint8_t>(gun + 2);
        guns.sideReload[side] = 0.0f;

        const AmmoData* ammunition = seaBattleAmmunition(rules, guns.ammunition);
        if (ammunition == nullptr) {
            continue;
        }
        const Vector4 from = muzzle(ship, gun);
        const Vector4 velocity = aimedVelocity(ship, side, from, *ammunition, data);
        auto shot = Core::makeRef<Database::Projectile>();
        shot->initialize(velocity, &ship, guns.ammunition, from);
        // A random wait of up to firingDelay steps spreads the shots out. Each shot takes one
        // number from the generator, so a further draw here would shift everything drawn later.
        const float draw = static_cast<float>(random.nextUInt32()) / kTwoTo32;
        setShotDelay(*shot, draw * data.firingDelay);
        setShotHit(*shot, nullptr, 0);
        battle->projectiles().push_back(shot);
    }
}

// Advances a shot by one step. While its delay lasts, it keeps its place at the muzzle position it
// was given.
void seaBattleMoveProjectile(Database::Projectile& shot, bool& launched, float gravity)
{
    launched = false;
    Vector4 velocity = shot.velocity();
    float delay = shotDelay(shot);
    if (delay > 0.0f) {
        delay -= 1.0f;
        if (delay >= 0.0f) {
            setShotDelay(shot, delay);
            return;
        }
        // The delay ran out during this step, so the shot flies only for the rest of it. A delay
        // of 0.3 leaves 0.7 of a step, and both gravity and the distance are scaled by that.
        const float part = -delay;
        velocity.y -= part * gravity;
        setShotDelay(shot, 0.0f);
        shot.setVelocity(velocity);
        shot.setPosition(shot.position() + velocity * part);
        launched = true;
        return;
    }
    // Gravity acts before the move, so the order shapes the path: after three full steps the drop
    // is 1 + 2 + 3 = 6 times gravity.
    velocity.y -= gravity;
    shot.setVelocity(velocity);
    shot.setPosition(shot.position() + velocity);
}

bool seaBattleFlyProjectile(const DataMgr& rules, Database::Projectile& shot, bool& launched)
{
    launched = false;
    const SeaBattleData& data = rules.seaBattle;
    const SeaBattleShip* shooter = shot.shooter();
    Database::SeaBattle* battle = shooter != nullptr ? shooter->battle() : nullptr;
    // The position before the move is kept so that the whole path of the step is tested, and a
    // fast shot cannot jump over a ship.
    const Vector4 from = shot.position();
    seaBattleMoveProjectile(shot, launched, data.gravity);
    bool hit = false;
    if (battle != nullptr) {
        for (const Core::RefPtr<SeaBattleShip>& ship : battle->ships()) {
            if (!ship || ship.get() == shooter) {
                continue;
            }
            const Database::ShipPose::ProjectileHit result = ship->pose().projectileHit(from, shot.position());
            if (result.hit != Database::ShipPose::Hit::None) {
                // Pulling the shot back to the hit point shortens the path for the ships still to
                // be tested. A later hit therefore lies on the shortened path and replaces the
                // earlier one.
                shot.setPosition(result.point);
                setShotHit(shot, ship.get(), static_cast<std::uint32_t>(result.hit));
                hit = true;
            }
        }
    }
    // True means that the flight is over, by a hit or by falling below sea level. Without a battle
    // only the sea can end it.
    return hit || shot.position().y < 0.0f;
}

void seaBattleApplyHit(const DataMgr& rules, const AmmoData* ammunition, SeaBattleShip& shooter, SeaBattleShip& target)
{
    Database::Ship* record = target.ship();
    if (ammunition == nullptr || record == nullptr) {
        return;
    }
    std::array<std::uint32_t, 3> damage = {ammunition->damageHull, ammunition->damageSail, ammunition->damageCrew};
    const Database::Ship* shooterRecord = shooter.ship();
    const Database::Convoy* convoy = shooterRecord != nullptr ? shooterRecord->convoy() : nullptr;
    if (convoy != nullptr && convoy->captain() != nullptr) {
        if (const std::uint32_t skill = captainBattleSkill(*convoy->captain()); skill != 0) {
            for (std::uint32_t& value : damage) {
                // Adds 2 percent per skill level in whole numbers: at level 3, a damage of 50
                // becomes 53, while small values may gain nothing. The owner's upgrades come
                // afterwards and so act on the raised figures.
                value += (2u * skill * value) / 100u;
            }
        }
    }
    if (const Database::Trader* owner = ownerOf(shooter)) {
        applyDamageModifiers(*owner, damage);
    }
    const auto& [hull, sails, crew] = damage;

    // The figures are unsigned, so the comparison must come first or a heavy hit would wrap round
    // to a huge value.
    const std::uint32_t sailsLeft = target.typeFigure() > sails ? target.typeFigure() - sails : 0;
    target.setTypeFigures(sailsLeft, target.typeFigureMax());
    // Damage equal to the remaining hit points already sinks the ship. Sinking also clears its
    // rated value and automatic steering.
    if (record->hitPoints() > hull) {
        record->setHitPoints(record->hitPoints() - hull);
    } else {
        record->setHitPoints(0);
        target.setState(SeaBattleShip::kStateSinking);
        target.setRatedValue(0.0f);
        target.setAutoSteering(false);
    }
    // Worked out in 64 bits so that a large crew damage cannot overflow before the result is held
    // at zero.
    const std::int64_t crewLeft = static_cast<std::int64_t>(shipCrew(*record)) - crew;
    setShipCrew(*record, static_cast<std::int32_t>(std::max<std::int64_t>(crewLeft, 0)));
    // Comes last, when sails, hull and crew already have their new values.
    seaBattleUpdateShipSpeeds(rules, target);
}

SectorTargets seaBattleShipSectors(const DataMgr& rules, SeaBattleShip& ship)
{
    SectorTargets result;
    const SeaBattleData& data = rules.seaBattle;
    const AmmoData* ammunition = seaBattleAmmunition(rules, ship.guns().ammunition);
    Database::SeaBattle* battle = ship.battle();
    if (ammunition == nullptr || battle == nullptr) {
        return result;
    }
    // Targets are accepted only within nine tenths of the ammunition's range.
    const float reach = 0.9f * ammunition->range;
    std::array<float, ShipGuns::kSides> best = {kFarAway, kFarAway};
    // Lets the side number choose which result is written; a side without a suitable enemy stays
    // as SectorTargets set it up.
    std::array<SeaBattleShip**, ShipGuns::kSides> found = {&result.side0, &result.side1};
    const float turn = turnOf(ship);
    const Vector4 forward = forwardAxis(turn);
    const Vector4 sideAxis = turnedAboutVertical({1.0f, 0.0f, 0.0f, 0.0f}, turn);
    const std::size_t count = ship.guns().gunPoints.size();
    std::vector<Vector4> muzzles;
    muzzles.reserve(count);
    for (std::size_t gun = 0; gun < count; ++gun) {
        muzzles.push_back(muzzle(ship, gun));
    }

    const Database::Trader* owner = ownerOf(ship);
    for (const Core::RefPtr<SeaBattleShip>& other : battle->ships()) {
        // Ships of the same owner are passed over, which also covers two ships that both have no
        // owner.
        if (!other || other.get() == &ship || ownerOf(*other) == owner ||
            other->state() != SeaBattleShip::kStateSailing) {
            continue;
        }
        const Vector4& position = other->pose().position;
        const Vector4 offset = position - ship.pose().position;
        // The sign of the offset along the ship's side axis picks the side; a ship dead ahead or
        // astern counts as side 1.
        const std::uint32_t side = sideAxis.x * offset.x + sideAxis.y * offset.y + sideAxis.z * offset.z >= 0.0f ? 1 : 0;
        float mx = 0.0f;
        float mz = 0.0f;
        motionOf(*other, mx, mz);
        // Tries the guns of that side against the place where the target will be when the shot
        // arrives, with the same single lead estimate as aimedVelocity. The first gun that can
        // reach it settles the distance, and the rest are skipped.
        for (std::size_t gun = side; gun < count; gun += 2) {
            const float flight = length3(position - muzzles[gun]) / ammunition->velocity;
            const float px = position.x + mx * flight - muzzles[gun].x;
            const float pz = position.z + mz * flight - muzzles[gun].z;
            const float distance = std::sqrt(px * px + pz * pz);
            const float along = (forward.x * px + forward.z * pz) / distance;
            if (distance <= reach && along >= -data.maxCorrectionSin && along <= data.maxCorrectionSin) {
                // The strict comparison keeps the earlier ship in the battle's list when two are
                // equally near.
                if (distance < best[side]) {
                    *found[side] = other.get();
                    best[side] = distance;
                }
                break;
            }
        }
    }
    return result;
}

// Gives a point beside or ahead of the ship that moves and turns with it. The offsets are in the
// ship's own axes, x to the side and z forward: kind 3 lies 80 units ahead, kinds 0 and 1 lie 40
// units aft on either side. Kinds above 4 give the same point as 4.
Database::Vector4 seaBattleShipPoint(const SeaBattleShip& ship, std::uint32_t kind)
{
    const float bow = ship.pose().shape.lengths[2] + 24.000001f;
    Vector4 offset;
    switch (kind) {
    case 0:
        offset = {68.8f, 0.0f, -40.0f, 0.0f};
        break;
    case 1:
        offset = {-68.8f, 0.0f, -40.0f, 0.0f};
        break;
    case 2:
        offset = {-75.2f, 0.0f, bow, 0.0f};
        break;
    case 3:
        offset = {0.0f, 0.0f, 80.0f, 0.0f};
        break;
    default:
        offset = {75.2f, 0.0f, bow, 0.0f};
        break;
    }
    return turnedAboutVertical(offset, turnOf(ship)) + ship.pose().position;
}

std::array<Database::Vector4, 5> seaBattleShipPoints(const SeaBattleShip& ship)
{
    std::array<Vector4, 5> points;
    // The place in the array is the kind, so the order matches seaBattleShipPoint.
    for (std::uint32_t kind = 0; kind < points.size(); ++kind) {
        points[kind] = seaBattleShipPoint(ship, kind);
    }
    return points;
}

} // namespace Shared
