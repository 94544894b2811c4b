/*
 * Moves the ships of a real-time battle: start positions, speeds, rudder, sinking and contact
 * between hulls. Placing the fleets sets up each ship, and the set-up derives the speeds from
 * damage before it takes the starting speed and the hull shape from them. A sailing ship's step
 * then runs from a target speed under wind and sails, through rudder and acceleration, to the new
 * position. The course is the wanted heading and the pose holds the present one; facing a point
 * changes only the course, and steering brings the heading after it. Speeds are distances per
 * step, so positions add them without a time factor.
 */
#include "shared/SeaBattle/SeaBattleShipMotion.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Shared {

namespace {

using Database::SeaBattleShip;
using Database::Vector4;

constexpr float kFormationSpread = 100.0f;
constexpr float kAtRest = 1.1920929e-7f; // smaller differences of heading do not turn a ship
constexpr std::int8_t kFullRudder = 4;
constexpr float kSinkingSpeedKept = 0.975f;
constexpr float kPushApart = 0.02f;
constexpr float kShallowContact = 0.001f;
// The collision code applies this limit to its second ship only; the step loop in
// SeaBattleStep.cpp tests the first with its own copy, so both values must agree. With a sail
// height of 20 a ship is afloat while its y is above -12.
constexpr float kAfloatDepth = -0.6f; // times the sail height

// Null without a ship record, so code that has got a type may use ship.ship() unchecked.
const ShipTypeData* typeOf(const DataMgr& tables, const SeaBattleShip& ship)
{
    return ship.ship() != nullptr ? tables.shipType(ship.ship()->type()) : nullptr;
}

// Two ships without an owner both give null and so compare as having the same owner.
const Database::Trader* ownerOf(const SeaBattleShip* ship)
{
    return ship != nullptr && ship->ship() != nullptr ? ship->ship()->owner() : nullptr;
}

// The sail height becomes topHeight, which the afloat limit is measured with.
Database::ShipShape shapeOf(const ShipSection& section)
{
    Database::ShipShape shape;
    shape.lengths = section.hullLength;
    shape.halfWidths = section.hullWidth;
    shape.deckHeight = section.hullHeight;
    shape.auxOffsets = section.sailOffset;
    shape.auxWidths = section.sailLength;
    shape.topHeight = section.sailHeight;
    shape.auxKinds = section.sailKinds;
    return shape;
}

// The first stage, walking from the last, whose condition the share reaches; none: null.
const DamageStage* stageFor(const std::vector<DamageStage>& stages, float share)
{
    // The list must run from the highest condition to the lowest for the worst matching stage to
    // win. With conditions 1.0, 0.6 and 0.3, a share of 0.5 fails 0.3 and takes 0.6, while 0.2
    // takes 0.3.
    for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage) {
        if (stage->condition >= share) {
            return &*stage;
        }
    }
    return nullptr;
}

// Clears the outline flag along with the move; a position set without this would leave an outline
// of the old place marked valid.
void moveTo(SeaBattleShip& ship, const Vector4& position)
{
    ship.setPosition(position);
    ship.pose().outlineValid = 0;
}

void sink(SeaBattleShip& ship, const SeaBattleData& data)
{
    const float before = ship.upwindSpeed();
    // The upwind speed doubles as the vertical speed while sinking. A positive value left from
    // sailing counts as 0, and a negative one is kept, so a negative sinkSpeed adds up from step
    // to step.
    ship.setRatedValue(data.sinkSpeed + (before > 0.0f ? 0.0f : before));
    const Database::ShipPose& pose = ship.pose();
    Vector4 position = pose.position;
    position.w = 0.0f;
    position.x += ship.currentSpeed() * pose.direction.x;
    position.z += ship.currentSpeed() * pose.direction.z;
    position.y += ship.upwindSpeed();
    moveTo(ship, position);
    ship.setTarget(nullptr);
    ship.guns().reset();
    ship.setDecayingValue(kSinkingSpeedKept * ship.currentSpeed());
}

// The rudder's new notch and the turn of this step towards the wanted heading.
void steer(SeaBattleShip& ship, const SeaBattleData& data)
{
    float difference = ship.course() - ship.pose().heading;
    // Takes the shorter way round: from heading 3.0 to course -3.0 the raw difference of -6.0
    // becomes about 0.28. One correction is enough only while the two angles are less than three
    // half turns apart.
    if (difference > kBattlePi) {
        difference -= kBattleTwoPi;
    } else if (difference < -kBattlePi) {
        difference += kBattleTwoPi;
    }
    const float size = std::fabs(difference);
    std::int8_t rudder = ship.turnSteps();
    // A ship already on its course but with the rudder still over must go on, so that the rudder
    // can return to 0.
    if (size <= kAtRest && rudder == 0) {
        return;
    }

    const float speed = ship.currentSpeed();
    const float minimum = ship.upwindSpeed();
    const float maximum = ship.downwindSpeed();
    // A ship without speed limits has no way on to turn with.
    float grip = 0.0f;
    // Turning power grows from 0 at rest to 1 at half the minimum speed. Beyond that it shrinks
    // with speed, down to 1 - turnSpeedFactor at top speed.
    if (speed <= 0.5f * minimum) {
        grip = minimum > 0.0f ? 2.0f * speed / minimum : 0.0f;
    } else {
        grip = maximum > 0.0f ? 1.0f - speed * data.turnSpeedFactor / maximum : 0.0f;
    }
    // A quarter of the turn rate in effect, so that full rudder, notch 4, gives all of it.
    float notch = grip * ship.turnRate() * 0.25f;
    const std::int8_t toward = difference > 0.0f ? 1 : -1;
    if ((rudder > 0 && difference > 0.0f) || (rudder <= 0 && difference <= 0.0f)) {
        const float held = static_cast<float>(std::abs(rudder) + 1);
        // The rudder moves one notch per step, so the angle needed to bring it back counts. At
        // rudder 2, going to 3 takes 3 + 2 + 1 = 6 notches of angle, so it goes up only above 6;
        // below 2 + 1 = 3 it eases to 1, and in between it holds.
        if (size > notch * held * (held + 1.0f) * 0.5f) {
            rudder = static_cast<std::int8_t>(std::clamp<int>(rudder + toward, -kFullRudder, kFullRudder));
        } else if (size < notch * held * 0.5f * static_cast<float>(std::abs(rudder))) {
            rudder = static_cast<std::int8_t>(rudder > 0 ? rudder - 1 : rudder + 1);
            // The last notch turns by exactly the remaining angle, so the ship ends on its course
            // instead of swinging past it.
            if (rudder == 1 || rudder == -1) {
                notch = size;
            }
        }
    } else {
        // The rudder lies to the wrong side or is centred, so it moves one notch towards the
        // course whatever the remaining angle.
        rudder = static_cast<std::int8_t>(std::clamp<int>(rudder + toward, -kFullRudder, kFullRudder));
    }
    ship.setTurnSteps(rudder);
    ship.setHeading(wrapHeading(ship.pose().heading + static_cast<float>(rudder) * notch));
}

// The new speed towards the target speed of the sails and the wind.
float nextSpeed(const SeaBattleShip& ship, float target)
{
    const float speed = ship.currentSpeed();
    const float maximum = ship.downwindSpeed();
    if (target == speed) {
        return speed;
    }
    if (!(maximum > 0.0f)) {
        return target;
    }
    if (target > speed) {
        return std::min(speed + (target / maximum) * ship.acceleration(), target);
    }
    // With no sails set the target is 0, and braking in proportion to it would never slow the
    // ship, so its own speed or the minimum, whichever is larger, sets the rate. At top speed 10,
    // acceleration 0.2 and speed 8, a target of 5 gives 7.9, and lowered sails give 7.84.
    const float brake = ship.sailLevel() == 0 ? std::max(ship.upwindSpeed(), speed) : target;
    return std::max(speed - (brake / maximum) * ship.acceleration(), target);
}

} // namespace

void seaBattlePlaceFleets(const DataMgr& tables, FleetCentre centreA, FleetCentre centreB, Database::SeaBattle& battle,
                          float headingA, float headingB)
{
    const SeaBattleData& rules = tables.seaBattle;
    float ux = centreA.x - centreB.x;
    float uy = centreB.y - centreA.y;
    // Centres less than one cell apart give no usable line, so the difference of the two heading
    // directions replaces it.
    if (std::sqrt(ux * ux + uy * uy) < 1.0f) {
        ux = (std::sin(headingB) - std::sin(headingA)) * kFormationSpread;
        uy = (std::cos(headingB) - std::cos(headingA)) * kFormationSpread;
    }
    // Equal headings cancel out in the difference, and their sum is used instead. Both cannot be
    // short at once, so the length divided by below is never 0.
    if (std::sqrt(ux * ux + uy * uy) < 1.0f) {
        ux = (std::sin(headingB) + std::sin(headingA)) * kFormationSpread;
        uy = (std::cos(headingB) + std::cos(headingA)) * kFormationSpread;
    }
    // Centres (3, 4) and (0, 0) with an offset of 50 give a spread of (30, -40): side A starts
    // around (-30, 40) and side B around (30, -40), twice the offset apart.
    const float scale = rules.formationOffset / std::sqrt(ux * ux + uy * uy);
    const Vector4 spread{ux * scale, 0.0f, uy * scale, 0.0f};

    const std::vector<Core::RefPtr<SeaBattleShip>> ships(battle.ships().begin(), battle.ships().end());
    std::uint32_t countA = 0;
    std::uint32_t countB = 0;
    for (const Core::RefPtr<SeaBattleShip>& ship : ships) {
        if (!ship) {
            continue;
        }
        // A ship without a record or convoy falls to side B.
        const bool sideA = ship->ship() != nullptr && ship->ship()->convoy() != nullptr &&
                           ship->ship()->convoy() == battle.firstParty();
        const std::uint32_t slot = sideA ? countA++ : countB++;
        Vector4 offset;
        // Slot 0 stays at the side's centre. There are places for three ships a side, and slots
        // from 2 on share the last one.
        if (slot == 1) {
            offset = {-rules.formationX, 0.0f, rules.formationZ, 0.0f};
        } else if (slot >= 2) {
            offset = {rules.formationX, 0.0f, rules.formationZ, 0.0f};
        }
        const float heading = sideA ? headingA : headingB;
        Vector4 pose = sideA ? turnedAboutVertical(offset, heading) - spread : turnedAboutVertical(offset, heading) + spread;
        pose.w = 0.0f;
        seaBattleInitShip(tables, *ship, pose, heading);
    }
}

void seaBattleInitShip(const DataMgr& tables, SeaBattleShip& ship, const Vector4& pose, float heading)
{
    ship.setCourse(heading);
    ship.setHeading(heading);
    // Position and heading are set even for a ship without a known type, which gets nothing
    // further.
    moveTo(ship, pose);
    const ShipTypeData* type = typeOf(tables, ship);
    if (type == nullptr) {
        return;
    }
    const SeaBattleData& rules = tables.seaBattle;
    // The sails start whole; this must come before the speeds, which are worked out from the sail
    // share.
    ship.setTypeFigures(type->maxSailHp, type->maxSailHp);

    const float manoeuvrability = static_cast<float>(type->manoeuvrability) / 100.0f;
    ship.setManoeuvrability(manoeuvrability);
    ship.setAcceleration(manoeuvrability * rules.maxAccel);
    ship.setTurnRate(manoeuvrability * rules.maxTurn * kBattlePi / 180.0f);

    seaBattleUpdateShipSpeeds(tables, ship);
    ship.setDecayingValue(ship.upwindSpeed());

    const std::uint8_t level = shipUpgradeLevel(*ship.ship());
    if (level < type->sections.size()) {
        // The turn rate passed here is the one steering reaches at top speed, and the two formulas
        // must stay in step.
        ship.pose().setShape(shapeOf(type->sections[level]), (1.0f - rules.turnSpeedFactor) * ship.turnRate(),
                             ship.downwindSpeed());
    }
    std::vector<Database::ShipGuns::GunEntry> guns;
    guns.reserve(type->gunPositions.size());
    for (const GunPosition& gun : type->gunPositions) {
        guns.push_back({gun.x, gun.y, gun.z, gun.group});
    }
    ship.guns().reset();
    ship.guns().setup(level, guns);
}

void seaBattleUpdateShipSpeeds(const DataMgr& tables, SeaBattleShip& ship)
{
    const ShipTypeData* type = typeOf(tables, ship);
    if (type == nullptr) {
        return;
    }
    const SeaBattleData& rules = tables.seaBattle;
    float baseMinimum = rules.stepSeconds * static_cast<float>(type->speedMin);
    float baseMaximum = rules.stepSeconds * static_cast<float>(type->speedMax);

    const Database::Ship& record = *ship.ship();
    float hullFactor = 1.0f;
    // With a maximum of 0 the share is not a finite number, no stage matches and the factor stays
    // 1. The damage byte keeps its old value whenever no stage matches; the same holds for the
    // sails below.
    const float hull = static_cast<float>(record.hitPoints()) / static_cast<float>(record.maximumHitPoints());
    if (const DamageStage* stage = stageFor(rules.hullDamage, hull)) {
        hullFactor = stage->speedFactor;
        ship.setByteA(stage->damageState);
    }
    float sailFactor = 1.0f;
    const float sails = static_cast<float>(ship.typeFigure()) / static_cast<float>(ship.typeFigureMax());
    if (const DamageStage* stage = stageFor(rules.sailDamage, sails)) {
        sailFactor = stage->speedFactor;
        ship.setByteB(stage->damageState);
    }

    // The factors are not multiplied: 0.8 for the hull and 0.5 for the sails give 0.5, not 0.4.
    const float factor = std::min(hullFactor, sailFactor);
    if (const Database::Trader* owner = record.owner(); owner != nullptr && hasBattleSpeedBonus(*owner)) {
        baseMinimum *= 1.1f;
        baseMaximum *= 1.1f;
    }
    ship.setRatedValue(factor * baseMinimum);
    ship.setTopSpeed(factor * baseMaximum);
}

void seaBattleSteerShip(const DataMgr& tables, SeaBattleShip& ship)
{
    const SeaBattleData& rules = tables.seaBattle;
    if (ship.state() == SeaBattleShip::kStateSinking) {
        sink(ship, rules);
        return;
    }
    if (ship.state() != SeaBattleShip::kStateSailing) {
        return;
    }

    const float wind = ship.battle() != nullptr ? ship.battle()->windAngle() : 0.0f;
    const float withWind = std::cos(ship.pose().heading - wind);
    const float minimum = ship.upwindSpeed();
    const float maximum = ship.downwindSpeed();
    // Wind from astern gives the maximum, from abeam the middle and from ahead the minimum. With
    // speeds 2 to 6 and sail level 4 that is 6.001, 4.001 and 2.001; level 2 halves each.
    const float target = static_cast<float>(ship.sailLevel()) * 0.25f *
                         (minimum + (maximum - minimum) * 0.5f * (withWind + 1.0f) + 0.001f);

    Database::ShipPose& pose = ship.pose();
    // While the counter runs the ship keeps its heading and rudder, but its speed still changes
    // and it still moves.
    if (pose.collisionCounter != 0) {
        --pose.collisionCounter;
    } else {
        steer(ship, rules);
    }
    ship.setDecayingValue(nextSpeed(ship, target));

    Vector4 position = pose.position;
    position.y = 0.0f;
    position.w = 0.0f;
    position.x += ship.currentSpeed() * pose.direction.x;
    position.z += ship.currentSpeed() * pose.direction.z;
    moveTo(ship, position);
}

void seaBattleCollideShips(SeaBattleShip& a, SeaBattleShip& b)
{
    // Tests only b; the caller must already have checked that a is afloat.
    if (!(b.pose().position.y > kAfloatDepth * b.pose().shape.topHeight)) {
        return;
    }
    const std::vector<Database::ShipPose::Contact> contacts = a.pose().collide(b.pose());
    // The chord between two crossing points defines the contact, so any other number of contacts
    // is ignored.
    if (contacts.size() != 2) {
        return;
    }
    const float mx = (contacts[0].x + contacts[1].x) * 0.5f;
    const float mz = (contacts[0].z + contacts[1].z) * 0.5f;
    const float cx = contacts[1].x - contacts[0].x;
    const float cz = contacts[1].z - contacts[0].z;
    const float chord = std::sqrt(cx * cx + cz * cz);
    if (!(chord > 0.0f)) {
        return;
    }
    const Database::Vector2 middle{mx, mz};
    const Database::Vector2 normal{-cz / chord, cx / chord};
    const float depth = a.pose().penetration(b.pose(), middle, normal) + b.pose().penetration(a.pose(), middle, normal);

    // Hulls that barely touch are nudged apart along the line between their positions, without a
    // change of speed. Ships at the same position have no such line and stay put.
    if (depth < kShallowContact) {
        const float dx = a.pose().position.x - b.pose().position.x;
        const float dz = a.pose().position.z - b.pose().position.z;
        const float apart = std::sqrt(dx * dx + dz * dz);
        if (!(apart > 0.0f)) {
            return;
        }
        const Vector4 step{kPushApart * dx / apart, 0.0f, kPushApart * dz / apart, 0.0f};
        moveTo(a, a.pose().position + step);
        moveTo(b, b.pose().position - step);
        return;
    }
    for (SeaBattleShip* ship : {&a, &b}) {
        // A negative result slows the ship, -1 to 0.9 of its speed. A positive one speeds it up by
        // its square, 0.5 to 1.025, but not beyond the top speed.
        const float along = ship->push(mx, mz, normal.x, normal.y, depth);
        const float speed = ship->currentSpeed();
        if (along < 0.0f) {
            ship->setDecayingValue(std::max(speed * (0.1f * along + 1.0f), 0.0f));
        } else {
            ship->setDecayingValue(std::min(speed * (0.1f * along * along + 1.0f), ship->downwindSpeed()));
        }
    }
}

void seaBattleSetTarget(SeaBattleShip& ship, SeaBattleShip* target)
{
    ship.setTarget(target);
    // A null target has no owner, so clearing the target of an owned ship leaves it in attack
    // mode.
    ship.setTactic(ownerOf(&ship) == ownerOf(target) ? kFollowMode : kAttackMode);
}

void seaBattleFaceTarget(const Vector4& point, SeaBattleShip& ship)
{
    ship.setCourse(headingAngle(point - ship.pose().position));
}

} // namespace Shared
