/*
 * Steers the battle ships that are on automatic through one step of a sea battle and sets their
 * targets, courses, sails and broadsides. stepRealtimeSeaBattle goes through the ships, lets each
 * one's tactic decide how it picks a target and steers, and then runs avoidAndFire, which may
 * replace the course just set. Side planning follows the ships, so a target handed out there is
 * steered for from the next step on. Between steps the state lives in the battle ship: target,
 * leader, tactic, the slot in byteC and the broadside-run flag in byteD. checkCloseRange raises
 * that flag during the approach, and aimBroadside, used while it is up, lowers it again.
 */
#include "server/Battles/SeaBattleRealtime.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/SeaBattle/SeaBattleGunnery.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace Server {

namespace {

using Database::SeaBattleShip;
using Database::ShipGuns;
using Database::Vector4;
using Shared::operator+;
using Shared::operator-;

constexpr std::size_t kSlots = 5;
// Planning looks at no more than this many sailing ships of each side, the first ones in the
// battle's list.
constexpr std::size_t kPlannedPerSide = 3;
constexpr std::size_t kFleeFrom = 3;
constexpr std::uint32_t kPlanSeconds = 30;
constexpr std::uint32_t kRetargetSeconds = 10;
constexpr float kNearlyLoaded = 0.95f;
constexpr float kRunEmpty = 0.1f;
// Both factors scale a squared distance, so 0.333 makes an enemy count as if at about 0.58 of its
// real distance, and 0.5 as if at about 0.71. The smaller one favours the escort's present target,
// so it does not hop between similar threats.
constexpr float kEscortTargetFactor = 0.333f;
constexpr float kLeaderAttackerFactor = 0.5f;
constexpr float kBroadsideHeavyShotLow = 1.1f;
constexpr float kBroadsideHeavyShotHigh = 1.7f;
constexpr std::uint32_t kSailorUnits = 1000; // the crew is counted in thousandths

// The weights of the side planning, in the order the rules keep them.
enum Attraction : std::size_t { A0, B0, C0, D0, E0, A1, B1, C1, D1 };

float dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

const Database::Convoy* convoyOf(const SeaBattleShip& ship)
{
    return ship.ship() != nullptr ? ship.ship()->convoy() : nullptr;
}

// Takes null, so a leader, a target or a list entry can be passed in unchecked.
bool afloat(const SeaBattleShip* ship) { return ship != nullptr && ship->ship() != nullptr && ship->ship()->hitPoints() > 0; }

bool enemies(const SeaBattleShip& a, const SeaBattleShip& b)
{
    // Sides are told apart by convoy alone: two ships without a convoy count as friends, while one
    // with and one without count as enemies.
    return a.ship() != nullptr && b.ship() != nullptr && convoyOf(a) != convoyOf(b);
}

bool humanConvoy(const SeaBattleShip& ship)
{
    const Database::Convoy* convoy = convoyOf(ship);
    const Database::Trader* owner = convoy != nullptr ? convoy->owner() : nullptr;
    return owner != nullptr && owner->kind == Database::Trader::kHumanPlayer;
}

bool loaded(const SeaBattleShip& ship, std::uint32_t side)
{
    return ship.guns().sideReload[side] >= ShipGuns::kReloaded;
}

// The broadside facing a point at the offset: 1 (starboard) right of the heading, else 0.
std::uint32_t sideFacing(const Vector4& offset, const Vector4& forward)
{
    // Heading (0,0,1) with an offset of (5,0,0) gives 5 * 1 - 0 = 5, so side 1. A point dead ahead
    // or dead astern gives 0 and falls to side 0.
    return offset.x * forward.z - offset.z * forward.x > 0.0f ? 1 : 0;
}

// Whether the ship's side is side A of the battle.
bool onFirstSide(const Database::SeaBattle& battle, const SeaBattleShip& ship)
{
    return convoyOf(ship) == battle.firstParty();
}

// The ship's side plans anew in this step.
void replanSide(Database::SeaBattle& battle, const SeaBattleShip& ship, std::uint32_t step)
{
    // The battle stores both due steps together, so the other side's value is handed back
    // unchanged. The due steps are tested after the ship loop, so a request made in the loop is
    // served in the same step.
    if (onFirstSide(battle, ship)) {
        battle.setPartiesDue(step, battle.secondPartyDue());
    } else {
        battle.setPartiesDue(battle.firstPartyDue(), step);
    }
}

void dropOrders(SeaBattleShip& ship)
{
    ship.setTactic(DbAccess::kTacticFreeAttack);
    ship.setTarget(nullptr);
    ship.setLeader(nullptr);
}

// The battle ship's slot is re-chosen in the step that falls to its index.
bool slotTurn(const SeaBattleShip& ship, std::uint32_t index)
{
    const Database::SeaBattle* battle = ship.battle();
    const std::size_t count = battle != nullptr ? battle->ships().size() : 0;
    // Spreads the slot searches out: with 4 ships, step 10 gives 10 % 4 = 2, so the ship at index
    // 2 chooses and the others keep their slots. The count is tested first because a remainder by
    // zero is undefined.
    return count > 0 && battle->battleStep() % count == index;
}

float ratio(float part, float whole) { return whole > 0.0f ? part / whole : 0.0f; }

std::uint32_t wholeSailors(const Database::Ship& ship)
{
    // Rounds up, so a started thousand counts as a whole sailor: 2500 gives 3499 / 1000 = 3, and 1
    // gives 1. Zero or negative crews give 0 before the cast to unsigned could turn them into huge
    // numbers.
    const std::int32_t crew = Shared::shipCrew(ship);
    return crew > 0 ? (static_cast<std::uint32_t>(crew) + kSailorUnits - 1) / kSailorUnits : 0;
}

// What a free attacker of the side is worth to the planning.
float attackerScore(const Shared::SeaBattleData& data, const SeaBattleShip& ship)
{
    const std::uint32_t tactic = ship.tactic();
    // Ships on tactics 1 to 4 outrank the free attackers, so if there is one, the sorting pass in
    // planSideTargets puts such a ship at the front.
    if (tactic >= DbAccess::kTacticLeaderAttack && tactic <= DbAccess::kTacticFlee) {
        return std::numeric_limits<float>::max();
    }
    const Database::Ship& real = *ship.ship();
    const auto& w = data.attraction;
    const float guns = static_cast<float>(real.valueByte());
    const float crew = static_cast<float>(wholeSailors(real));
    // The hull, gun and type-figure terms are shares of a maximum, and ratio makes them 0 where
    // that maximum is 0. The last term is a plain product of guns and crew, so it grows with the
    // size of the ship.
    return w[B1] * ratio(static_cast<float>(real.hitPoints()), static_cast<float>(real.maximumHitPoints())) +
           w[A1] * ratio(guns, static_cast<float>(data.maxGunPositions)) +
           w[C1] * ratio(static_cast<float>(ship.typeFigure()), static_cast<float>(ship.typeFigureMax())) +
           guns * crew * w[D1] * 0.25f;
}

// How much the attacker wants the enemy.
float enemyValue(const Shared::SeaBattleData& data, const SeaBattleShip& attacker, const SeaBattleShip& enemy)
{
    const Database::Ship& real = *enemy.ship();
    const auto& w = data.attraction;
    const float distance = Shared::length3(enemy.pose().position - attacker.pose().position);
    const float guns = static_cast<float>(real.valueByte());
    const float crew = static_cast<float>(wholeSailors(real));
    // Whole-number shares: 1 for any damage, 0 for none.
    const std::uint32_t maxHull = real.maximumHitPoints();
    const float hullDamaged = maxHull > 0 ? 1.0f - static_cast<float>(real.hitPoints() / maxHull) : 0.0f;
    const std::uint32_t maxSails = enemy.typeFigureMax();
    const float sailsDamaged = maxSails > 0 ? 1.0f - static_cast<float>(enemy.typeFigure() / maxSails) : 0.0f;
    // The distance term is worth its full weight at distance 0, half at 50 and a quarter at 150.
    // The last term equals its weight when guns and crew are equal and nears twice that as the
    // crew shrinks against the guns; with neither it is 0.
    return 50.0f * w[E0] / (distance + 50.0f) + w[B0] * hullDamaged +
           w[A0] * ratio(guns, static_cast<float>(data.maxGunPositions)) + w[C0] * sailsDamaged +
           ratio(2.0f * w[D0] * guns, crew + guns);
}

// The battle's ships, held for the length of a step.
std::vector<Core::RefPtr<SeaBattleShip>> shipsOf(const Database::SeaBattle& battle)
{
    return {battle.ships().begin(), battle.ships().end()};
}

} // namespace

// ---- targets ----

bool DbAccess::pickEscortTarget(RuleContext& context, SeaBattleShip& ship, std::uint32_t battleStep)
{
    SeaBattleShip* leader = ship.leader();
    Database::SeaBattle* battle = ship.battle();
    // Without a live leader there is nothing to protect; the caller answers the false by dropping
    // the ship's orders.
    if (battle == nullptr || ship.ship() == nullptr || !afloat(leader)) {
        ship.setManoeuvreUntil(0);
        return false;
    }
    const Shared::SeaBattleData& data = context.rules().seaBattle;
    SeaBattleShip* best = nullptr;
    // Starting from the squared protection radius instead of infinity leaves distant enemies out:
    // one is taken only if its weighted squared distance is below this.
    float bestDistance = data.protectionRadiusSq;
    for (const Core::RefPtr<SeaBattleShip>& enemy : shipsOf(*battle)) {
        if (!afloat(enemy.get()) || !enemies(ship, *enemy)) {
            continue;
        }
        const Vector4 offset = enemy->pose().position - leader->pose().position;
        float distance = dot(offset, offset);
        // An enemy attacking the leader counts as nearer than it is. With a radius of 100 the
        // limit is 10000; an enemy at 130 has 16900 and is ignored, but if it targets the leader
        // it counts 8450 and qualifies, or about 5628 if it is already this ship's target.
        if (enemy->target() == leader) {
            distance *= enemy.get() == ship.target() ? kEscortTargetFactor : kLeaderAttackerFactor;
        }
        if (distance < bestDistance) {
            best = enemy.get();
            bestDistance = distance;
        }
    }
    ship.setTarget(best);
    // The period only matters while there is a target: if none was found, the step function
    // searches again in the next step. At 10 steps per second the target is kept for 100 steps.
    ship.setManoeuvreUntil(battleStep + kRetargetSeconds * data.stepsPerSec);
    return true;
}

bool DbAccess::pickLeaderTarget(SeaBattleShip& ship)
{
    SeaBattleShip* leader = ship.leader();
    Database::SeaBattle* battle = ship.battle();
    if (battle == nullptr || ship.ship() == nullptr || !afloat(leader)) {
        return false;
    }
    SeaBattleShip* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (const Core::RefPtr<SeaBattleShip>& enemy : shipsOf(*battle)) {
        if (!afloat(enemy.get()) || !enemies(ship, *enemy)) {
            continue;
        }
        // Measured from the leader, not from this ship, and without a radius, so the nearest live
        // enemy is found however far off it is.
        const Vector4 offset = enemy->pose().position - leader->pose().position;
        const float distance = dot(offset, offset);
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = enemy.get();
            nearestDistance = distance;
        }
    }
    // May be null while the answer is still true. The caller then clears the leader, so the next
    // step gets false here and the ship returns to free attack.
    ship.setTarget(nearest);
    return true;
}

void DbAccess::planSideTargets(RuleContext& context, Database::SeaBattle& battle, const Database::Convoy* side)
{
    const Shared::SeaBattleData& data = context.rules().seaBattle;
    std::vector<Core::RefPtr<SeaBattleShip>> own;
    std::vector<Core::RefPtr<SeaBattleShip>> others;
    for (const Core::RefPtr<SeaBattleShip>& ship : shipsOf(battle)) {
        // Both lists hold only ships that are afloat and sailing, which is why the scoring below
        // can dereference ship() without a test.
        if (!afloat(ship.get()) || ship->state() != SeaBattleShip::kStateSailing) {
            continue;
        }
        auto& list = convoyOf(*ship) == side ? own : others;
        if (list.size() < kPlannedPerSide) {
            list.push_back(ship);
        }
    }

    std::vector<float> scores;
    scores.reserve(own.size());
    for (const auto& ship : own) {
        scores.push_back(attackerScore(data, *ship));
    }
    // One pass from the back brings the strongest to the front.
    for (std::size_t i = own.size(); i-- > 1;) {
        // Only the first place is certain afterwards: scores 2, 5, 9 become 2, 9, 5 and then 9, 2,
        // 5. The front ship chooses first, so it gets the pick of the enemies.
        if (scores[i] > scores[i - 1]) {
            std::swap(scores[i], scores[i - 1]);
            std::swap(own[i], own[i - 1]);
        }
    }

    constexpr float kFree = 1.0f;
    constexpr float kTaken = -1.0f;
    std::vector<float> enemyState(others.size(), kFree);
    for (const auto& ship : own) {
        const std::uint32_t tactic = ship->tactic();
        // Ships attacking for a leader or escorting keep their target. It is marked as taken so
        // that the free attackers after them in the list spread over the other enemies.
        if (tactic >= kTacticLeaderAttack && tactic <= kTacticEscort) {
            for (std::size_t e = 0; e < others.size(); ++e) {
                if (others[e].get() == ship->target()) {
                    enemyState[e] = kTaken;
                }
            }
            continue;
        }
        if (tactic == kTacticFlee) {
            ship->setTarget(nullptr);
            continue;
        }
        // Without any enemy there is nothing to choose.
        if (others.empty()) {
            continue;
        }
        // If every enemy is already taken, nothing is found and the choice stays 0, so surplus
        // attackers join the first enemy: three free attackers against one ship all get that ship.
        std::size_t chosen = 0;
        bool found = false;
        float bestValue = 0.0f;
        for (std::size_t e = 0; e < others.size(); ++e) {
            if (!(enemyState[e] > 0.0f)) {
                continue;
            }
            const float value = enemyValue(data, *ship, *others[e]);
            if (!found || value > bestValue) {
                chosen = e;
                bestValue = value;
                found = true;
            }
        }
        enemyState[chosen] = kTaken;
        ship->setTarget(others[chosen].get());
    }
}

// ---- attack slots and close range ----

Vector4 DbAccess::pickAttackSlot(SeaBattleShip& target, SeaBattleShip& ship)
{
    // A slot is closed when another ship with the same target holds it in byteC. Slot numbers run
    // from 0 to 4; a larger byteC closes nothing and would index past the array without the test.
    std::array<bool, kSlots> open{};
    open.fill(true);
    if (Database::SeaBattle* battle = ship.battle()) {
        for (const Core::RefPtr<SeaBattleShip>& other : battle->ships()) {
            if (other && other.get() != &ship && other->target() == &target && other->byteC() < kSlots) {
                open[other->byteC()] = false;
            }
        }
    }
    const Vector4& from = ship.pose().position;
    const Vector4& forward = ship.pose().direction;
    const Vector4 toTarget = target.pose().position - from;
    // The cosine between the ship's heading and the direction of the offset.
    const auto bearing = [&forward](const Vector4& offset) {
        const float length = Shared::length3(offset);
        return length > 0.0f ? dot(forward, offset) / length : 0.0f;
    };
    if (dot(forward, toTarget) < 0.0f) {
        open[3] = false; // astern of the target would mean turning about
    } else {
        const Vector4& targetForward = target.pose().direction;
        const Vector4 targetRight{targetForward.z, 0.0f, -targetForward.x, 0.0f};
        // True when the ship's heading leans towards the target's right-hand side. For a target
        // heading (0,0,1) the right is (1,0,0), so a ship heading (1,0,0) counts as starboard.
        const bool starboard = dot(targetRight, forward) > 0.0f;
        if (dot(targetForward, toTarget) > 0.0f) {
            // Coming up from astern: pass the near quarter, or keep off the bow.
            const std::uint32_t bowSlot = starboard ? 4 : 2;
            const std::uint32_t quarterSlot = starboard ? 0 : 1;
            // Compares the heading with two directions: if it already points more towards the bow
            // slot than towards the target's centre, the ship goes on past the quarter; otherwise
            // the bow slot and slot 3 are closed.
            if (bearing(Shared::seaBattleShipPoint(target, bowSlot) - from) > bearing(toTarget)) {
                open[quarterSlot] = false;
            } else {
                open[3] = false;
                open[bowSlot] = false;
            }
        } else if (starboard) {
            open[0] = false;
            open[4] = false;
        } else {
            open[1] = false;
            open[2] = false;
        }
    }
    bool found = false;
    float best = 0.0f;
    // The present slot is the fallback: it is kept when the open slots all lie abeam or behind, or
    // when none is open.
    std::uint8_t chosen = ship.byteC();
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        if (!open[slot]) {
            continue;
        }
        const Vector4 offset = Shared::seaBattleShipPoint(target, slot) - from;
        const float cosine = bearing(offset);
        if (!(cosine > 0.0f)) {
            continue;
        }
        // Weighs distance against turning. A slot 100 away at a cosine of 0.9 costs 10, while one
        // 40 away at 0.5 costs 20, so the farther but straighter one wins.
        const float cost = Shared::length3(offset) * (1.0f - cosine);
        if (!found || cost < best) {
            best = cost;
            chosen = slot;
            found = true;
        }
    }
    ship.setByteC(chosen);
    return Shared::seaBattleShipPoint(target, chosen);
}

void DbAccess::checkCloseRange(SeaBattleShip& ship)
{
    const SeaBattleShip* target = ship.target();
    if (target == nullptr) {
        return;
    }
    const float dx = target->pose().position.x - ship.pose().position.x;
    const float dz = target->pose().position.z - ship.pose().position.z;
    // Compares squares to save the root, and uses x and z only, so height plays no part. At
    // exactly 80 the ship is not yet close.
    if (dx * dx + dz * dz >= kCloseRange * kCloseRange) {
        return;
    }
    const std::uint32_t side = sideFacing({dx, 0.0f, dz, 0.0f}, ship.pose().direction);
    // A lower bar than for firing: the flag only starts the run, and aimBroadside checks for a
    // full reload before it fires.
    if (ship.guns().sideReload[side] > kNearlyLoaded) {
        ship.setByteD(1);
    }
}

// ---- broadsides ----

Vector4 DbAccess::aimBroadside(SeaBattleShip& ship, RuleContext& context)
{
    SeaBattleShip* target = ship.target();
    const Vector4& from = ship.pose().position;
    if (target == nullptr) {
        return from;
    }
    const Shared::SeaBattleData& data = context.rules().seaBattle;
    Vector4 v = target->pose().position - from;
    const float distance = Shared::length3(v);
    const std::uint8_t ammunition = ship.guns().ammunition;
    // The lead needs a known ammunition with a positive velocity, which keeps the index in range
    // and avoids a division by zero. Otherwise the aim stays on the target's present position.
    if (ammunition < data.ammunition.size() && data.ammunition[ammunition].velocity > 0.0f) {
        const float flight = distance / data.ammunition[ammunition].velocity;
        // Travel is taken as half a turn from the pose's heading. The flight time comes from the
        // present distance: at 100 with a shot velocity of 50 it is 2, so a target moving at 5 is
        // led by 10.
        const float course = target->pose().heading + Shared::kBattlePi;
        v.x += std::sin(course) * target->currentSpeed() * flight;
        v.z += std::cos(course) * target->currentSpeed() * flight;
        v.y = 0.0f;
    }
    const Vector4& forward = ship.pose().direction;
    const Vector4 right{forward.z, 0.0f, -forward.x, 0.0f};
    std::uint32_t side = 0;
    // The aim vector turned by a right angle, so that steering along it brings the target abeam.
    // For a ship heading (0,0,1) with v = (-50,0,0) this gives (0,0,50), straight on, with the
    // target abeam on side 0.
    Vector4 steer{v.z, v.y, -v.x, 0.0f};
    if (dot(v, right) > 0.0f) {
        side = 1;
        steer = {-v.z, v.y, v.x, 0.0f};
    }
    // While this side is still firing, neither a second broadside nor a change of the run flag is
    // considered; the ship just keeps its beam to the target.
    if (ship.guns().sideFiring[side] == ShipGuns::kNotFiring) {
        const float steerLength = Shared::length3(steer);
        const float cosine = steerLength > 0.0f ? dot(forward, steer) / steerLength : 0.0f;
        // Uses the real distance, not the led one. The run also ends once the side is nearly
        // empty; between these limits the flag stays up, and the ship goes on turning its
        // broadside while it waits for the reload or the angle.
        if (distance > kBroadsideRunRange) {
            ship.setByteD(0);
        } else if (loaded(ship, side) && cosine > data.maxCorrectionCos) {
            fireBroadside(ship, context, target, side);
        } else if (ship.guns().sideReload[side] <= kRunEmpty) {
            ship.setByteD(0);
        }
    }
    // The callee steers for points, not directions, so the direction is laid off from the ship's
    // own position.
    return from + steer;
}

void DbAccess::fireBroadside(SeaBattleShip& ship, RuleContext& context, SeaBattleShip* firedAt, std::uint32_t side)
{
    // The remainder keeps the index within the sides. The ship's own firing state is set first,
    // then the action that tells the clients is queued; side 0 fills the left fields, side 1 the
    // right ones.
    const std::uint32_t s = side % ShipGuns::kSides;
    ship.setFiring(s, firedAt);
    auto fire = Core::makeRef<Shared::ActionDataSeaBattleShipFire>();
    fire->value = Shared::ActionDataSeaBattleShipFire::kServerValue;
    fire->ship = &ship;
    if (s == 0) {
        fire->leftTarget = firedAt;
        fire->leftFired = true;
    } else {
        fire->rightTarget = firedAt;
        fire->rightFired = true;
    }
    queueAction(context, new ServerActionSeaBattleSendShipFire(*fire));
}

void DbAccess::avoidAndFire(SeaBattleShip& ship, RuleContext& context)
{
    Database::SeaBattle* battle = ship.battle();
    if (battle == nullptr) {
        return;
    }
    const Shared::SeaBattleData& data = context.rules().seaBattle;
    // Squared so that it can be compared with a squared cosine below without taking roots. The
    // sine of the correction angle equals the cosine measured from the bow at the edge of the arc
    // around the beam.
    const float beamLimit = data.maxCorrectionSin * data.maxCorrectionSin;
    Vector4 avoid{};
    bool avoiding = false;
    for (const Core::RefPtr<SeaBattleShip>& other : shipsOf(*battle)) {
        if (!other || other.get() == &ship) {
            continue;
        }
        // Read afresh: a broadside fired at an earlier ship changes nothing of the pose.
        const Vector4& forward = ship.pose().direction;
        const Vector4 e = other->pose().position - ship.pose().position;
        const float d = dot(e, e);
        if (d < ship.pose().reachSquared) {
            // Head on means the other ship lies ahead and its heading points back towards this
            // one. Friends are avoided just like enemies.
            if (dot(e, forward) > 0.0f && dot(e, other->pose().direction) < 0.0f) {
                // Head on: turn away across its bow.
                if (e.z * forward.x + e.y * forward.y - e.x * forward.z >= 0.0f) {
                    // Adds the offset turned by a right angle. With the other dead ahead, e =
                    // (0,0,10) and heading (0,0,1), the test gives 0 and (10,0) is added, a turn
                    // to starboard.
                    avoid.x += e.z;
                    avoid.z -= e.x;
                } else {
                    avoid.x -= e.z;
                    avoid.z += e.x;
                }
                avoiding = true;
            } else if (4.0f * d < ship.pose().reachSquared) {
                // Closer than half the reach, though not head on, the ship is pushed straight away
                // from the other. The length test guards the division when both share one
                // position.
                const float length = Shared::length3(e);
                if (length > 0.0f) {
                    avoid.x -= e.x / length;
                    avoid.z -= e.z / length;
                }
                avoiding = true;
            }
        }
        // The ship's own target is left to aimBroadside. The test for a distance above 0 protects
        // the divisions by d below.
        if ((loaded(ship, 0) || loaded(ship, 1)) && d < kCloseRange * kCloseRange && d > 0.0f &&
            other.get() != ship.target() && enemies(ship, *other)) {
            // e runs to the other ship's position, b to the point its length ahead of it.
            const float length = other->pose().shape.lengths[2];
            const Vector4 b{e.x + length * other->pose().direction.x, e.y, e.z + length * other->pose().direction.z,
                            0.0f};
            const float alongE = dot(e, forward);
            const float alongB = dot(b, forward);
            const float c1 = alongE * alongE / d;
            const float c2 = alongB * alongB / d;
            // Fires when the other is near the beam and its point ahead lies nearer still, so it
            // is sailing into the arc. With a sine of 0.5 the limit is 0.25; at distance 50,
            // alongE 20 gives 0.16 and alongB 10 gives 0.04, so it fires.
            if (c1 > c2 && c1 < beamLimit) {
                const std::uint32_t side = sideFacing(b, forward);
                // The outer test passes with either side loaded, so the side that faces the enemy
                // must be checked on its own.
                if (loaded(ship, side)) {
                    fireBroadside(ship, context, other.get(), side);
                }
            }
        }
    }
    if (avoiding) {
        // Replaces the course towards target, flight or station for this step; the sail level set
        // there stays.
        ship.setCourse(Shared::headingAngle(avoid));
    }
}

// ---- steering ----

void DbAccess::steerToTarget(RuleContext& context, SeaBattleShip& ship, std::uint32_t index)
{
    SeaBattleShip* target = ship.target();
    if (target == nullptr) {
        return;
    }
    // A sunk target is only cleared here. The course is left as it was, and the next step looks
    // for a new target according to the tactic.
    if (!afloat(target)) {
        ship.setTarget(nullptr);
        return;
    }
    Vector4 point;
    if (ship.byteD() != 0) {
        // Ships of a human player's convoy keep the ammunition they have. For others a lead of 3.5
        // - 2.0 = 1.5 falls between the two bounds and selects type 1, while a lead of 2.0 selects
        // type 0. This comes before aiming because the lead on the target depends on the
        // ammunition.
        if (!humanConvoy(ship)) {
            const float own = ship.manoeuvrability() * ship.downwindSpeed();
            const float theirs = target->manoeuvrability() * target->downwindSpeed();
            const float lead = own - theirs;
            ship.setAmmunition(lead > kBroadsideHeavyShotLow && lead < kBroadsideHeavyShotHigh ? 1 : 0);
        }
        point = aimBroadside(ship, context);
    } else {
        // Outside its turn the ship follows the slot it stored, but at the target's present
        // position, so the point moves along with the target.
        point = slotTurn(ship, index) ? pickAttackSlot(*target, ship)
                                      : Shared::seaBattleShipPoint(*target, ship.byteC());
        // A flag raised here takes effect in the next step, since this step has already chosen the
        // approach.
        checkCloseRange(ship);
    }
    Shared::seaBattleFaceTarget(point, ship);
    ship.setSailLevel(SeaBattleShip::kFullSail);
}

void DbAccess::steerFlight(RuleContext& context, SeaBattleShip& ship)
{
    Database::SeaBattle* battle = ship.battle();
    if (battle == nullptr) {
        return;
    }
    const Database::Convoy* convoy = convoyOf(ship);
    const std::vector<Core::RefPtr<SeaBattleShip>> ships = shipsOf(*battle);
    // The side's reference: the first ship steered by hand, else the last the computer steers.
    SeaBattleShip* reference = nullptr;
    SeaBattleShip* lastSteered = nullptr;
    for (const auto& other : ships) {
        if (!afloat(other.get()) || convoyOf(*other) != convoy) {
            continue;
        }
        // The first live ship of the convoy steered by hand ends the search, so the fleeing ships
        // keep near the player's own ship if there is one.
        if (!other->autoSteering()) {
            reference = other.get();
            break;
        }
        lastSteered = other.get();
    }
    if (reference == nullptr) {
        reference = lastSteered != nullptr ? lastSteered : &ship;
    }
    std::vector<const SeaBattleShip*> threats;
    for (const auto& other : ships) {
        // Only the first three live enemies in list order count as threats, not the nearest three.
        if (threats.size() < kFleeFrom && afloat(other.get()) && enemies(ship, *other)) {
            threats.push_back(other.get());
        }
    }
    const Vector4& position = ship.pose().position;
    const Vector4 home = reference->pose().position - position;
    Vector4 away{};
    if (threats.empty()) {
        away = home;
    } else if (threats.size() == 1) {
        away = position - threats.front()->pose().position;
    } else {
        for (const SeaBattleShip* threat : threats) {
            // Each threat pushes with a strength of one over its distance: one at 10 adds a length
            // of 0.1, one at 50 only 0.02, so the nearest weighs most.
            const Vector4 e = threat->pose().position - position;
            const float squared = dot(e, e);
            if (squared > 0.0f) {
                away.x -= e.x / squared;
                away.y -= e.y / squared;
                away.z -= e.z / squared;
            }
        }
    }
    if (Shared::length3(home) > context.rules().seaBattle.maxFleeDist) {
        // Too far from the side: circle it, turning the way the flight already leans.
        const Vector4 left{home.z, 0.0f, -home.x, 0.0f};
        const Vector4 right{-home.z, 0.0f, home.x, 0.0f};
        // Both candidates stand at right angles to the way home. With home (0,0,500) and a flight
        // of (1,0,3), the product with (500,0,0) is positive, so the ship turns that way.
        away = dot(left, away) > 0.0f ? left : right;
    }
    ship.setCourse(Shared::headingAngle(away));
    ship.setSailLevel(SeaBattleShip::kFullSail);
}

void DbAccess::steerEscort(SeaBattleShip& ship, std::uint32_t index)
{
    SeaBattleShip* leader = ship.leader();
    if (leader == nullptr) {
        return;
    }
    // Escorting reuses the attack slots with the leader in the target's place, and byteC holds the
    // station just as it holds a slot in an attack.
    const Vector4 station =
        slotTurn(ship, index) ? pickAttackSlot(*leader, ship) : Shared::seaBattleShipPoint(*leader, ship.byteC());
    Shared::seaBattleFaceTarget(station, ship);
    ship.setSailLevel(SeaBattleShip::kFullSail);
}

// ---- the step ----

void DbAccess::stepRealtimeSeaBattle(RuleContext& context, Database::SeaBattle& battle)
{
    const std::uint32_t step = battle.battleStep();
    const std::vector<Core::RefPtr<SeaBattleShip>> ships = shipsOf(battle);
    for (std::uint32_t index = 0; index < ships.size(); ++index) {
        const Core::RefPtr<SeaBattleShip>& held = ships[index];
        // Ships steered by hand are skipped entirely, so they get neither avoidance nor automatic
        // fire from here.
        if (!held || !held->autoSteering()) {
            continue;
        }
        SeaBattleShip& ship = *held;
        switch (ship.tactic()) {
        case kTacticEscort:
            // The chase lasts until the re-target step or the loss of the target. In the step that
            // picks a target the ship still makes for its station, and the chase begins one step
            // later.
            if (ship.target() != nullptr && step < ship.manoeuvreUntil()) {
                steerToTarget(context, ship, index);
            } else if (pickEscortTarget(context, ship, step)) {
                steerEscort(ship, index);
            } else {
                dropOrders(ship);
                replanSide(battle, ship, step);
            }
            break;
        case kTacticFlee:
            steerFlight(context, ship);
            break;
        case kTacticReset:
        case kTacticFreeAttack:
            // A reset clears the target as well, so the test below fails and the side plans anew
            // in this step.
            if (ship.tactic() == kTacticReset) {
                dropOrders(ship);
            }
            if (ship.target() != nullptr) {
                steerToTarget(context, ship, index);
            } else {
                replanSide(battle, ship, step);
            }
            break;
        case kTacticLeaderAttack:
        case kTacticLeaderAttackToo:
            if (ship.target() != nullptr) {
                steerToTarget(context, ship, index);
            } else if (pickLeaderTarget(ship)) {
                steerToTarget(context, ship, index);
                // The leader is needed only for this one choice. Once the target is gone, the pick
                // fails for want of a leader and the ship goes over to free attack.
                ship.setLeader(nullptr);
            } else {
                dropOrders(ship);
            }
            break;
        default:
            break;
        }
        // Must follow the steering, whose course it may overrule to prevent a collision; it also
        // runs for a tactic that no case handles.
        avoidAndFire(ship, context);
    }
    const std::uint32_t planPeriod = kPlanSeconds * context.rules().seaBattle.stepsPerSec;
    // A side plans when its period has run out or when a ship asked for it above. At 10 steps per
    // second the next regular planning is 300 steps later, and each side keeps its own clock.
    if (step >= battle.firstPartyDue()) {
        planSideTargets(context, battle, battle.firstParty());
        battle.setPartiesDue(step + planPeriod, battle.secondPartyDue());
    }
    if (step >= battle.secondPartyDue()) {
        planSideTargets(context, battle, battle.secondParty());
        battle.setPartiesDue(battle.firstPartyDue(), step + planPeriod);
    }
}

} // namespace Server
