// The fight at the gate: four attack slots name the buildings and towers the soldiers attack; the
// soldiers walk to places round their slot's target and hit it at the troop's rate, close up their
// columns when one falls and go back to camp when their target is gone. The towers shoot at the
// ram and the soldiers in their range, in volleys when the player hastens them.
#include "database/Battles/TownBattle.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Town.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Battles/TownBattleFields.h"
#include "server/Battles/TownBattleRoads.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/BuildingSendActions.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Server {

using namespace TownBattleFields;
using namespace TownBattleRoads;
using Database::Building;
using Database::TowerEntry;
using Database::TownBattle;
using Database::TownBattleEntry;
using Database::TownSoldier;
namespace BuildingType = Database::BuildingType;

namespace {

// Production buildings: the slots near the ram take only these.
// A building whose state says it was damaged before.
constexpr std::uint8_t kDamagedState = 5;
// Starting value of a slot that holds a production building. The slot's soldiers wear this number
// down together in actOnTarget.
constexpr float kBuildingHitPoints = 100.0f;
// Value given to a slot that holds a tower. Hits on a tower come off the tower's own realA
// instead, so this number does not decide when it falls.
constexpr float kTowerHitPoints = 1.0f;
// A soldier hitting a fallen tower's slot sends the slot on, staggered by index.
constexpr std::uint32_t kStagger = 8;
// A soldier whose next action lies more than this many steps ahead when its tower falls gets the
// longer stagger base in actOnTarget.
constexpr std::uint32_t kFarAhead = 16;
// A tower under attack looks for soldiers within this squared distance at first.
constexpr float kLinkedWaitingDistance = 6000.0f;
// Applied to a squared distance, so 4 here means twice the real distance to the ram.
constexpr float kRamWaitingFactor = 4.0f;
// Distance per step, used in towersFire to turn the gap between a soldier and the tower's range
// into steps to wait.
constexpr float kWaitingSpeed = 0.6f;
constexpr float kMostWaitingSteps = 1.0e6f;
// A soldier's way back to camp: spread, and the room the column leaves there.
constexpr float kCampSpread = 6.0f;
constexpr float kCampRoom = 8.0f;
// Places round a tower of types 42 and 44: four sides of six places each, ring by ring.
constexpr std::uint32_t kRingPlaces = 24;
// Order in which the places along one side are filled. It is read with e / 4, so four soldiers,
// one on each side, take 2.0 before the next four take 5.0.
constexpr std::array<float, 6> kSidePlaces = {2.0f, 5.0f, 3.0f, 4.0f, 1.0f, 6.0f};
constexpr std::uint32_t kRowPlaces = 6;

const Shared::TownBattleData& rulesOf(RuleContext& context) { return context.rules().townBattle; }

// Kept squared to save the root. Whatever it is compared with must be squared too, as rangeMinSq,
// rangeMaxSq and ramProductionDistanceSq are.
float squaredDistance(Vector2 a, Vector2 b)
{
    const Vector2 d = a - b;
    return dot(d, d);
}

// A vector of no length gives the zero vector instead of a division by zero.
Vector2 unit(Vector2 v)
{
    const float length = std::sqrt(dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vector2{};
}


// The lock and burning byte, and a construction still under way, keep a building out of the slots.
bool blockedForSlots(const Building& building)
{
    return building.byteC() != 0 || (building.construction && building.construction->counter() != 0);
}

bool validTower(const TownBattle& battle, std::int16_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < battle.towers().size();
}

// A slot's target goes; its soldiers, hit points and step stay.
void releaseTarget(TownBattleEntry& slot) { slot.record.reset(); }

// Goes further than releaseTarget: the hit points, tower index and step go too. The soldier count
// in last is left alone, so callers use it for slots that have no soldiers.
void clearSlot(TownBattleEntry& slot)
{
    slot.record.reset();
    slot.value = 0.0f;
    slot.index = kNoTower;
    slot.time = kNever;
}

// Takes back the tower's half of the link. It finds the tower through slot.index, so it has to run
// before clearSlot wipes that index.
void unlinkTower(TownBattle& battle, const TownBattleEntry& slot)
{
    if (validTower(battle, slot.index)) {
        battle.towers()[static_cast<std::size_t>(slot.index)].byteA = kNoLink;
    }
}

// The slot a tower's building goes into: the first without soldiers, else the first without a
// building or with no valid tower; kSlots when none.
std::size_t slotForTower(const TownBattle& battle)
{
    // A slot without soldiers is taken even when it already has a target, which putTowerIntoSlot
    // then replaces.
    for (std::size_t j = 0; j < DbTownBattle::kSlots; ++j) {
        if (slotSoldiers(slot(battle, j)) == 0) {
            return j;
        }
    }
    for (std::size_t j = 0; j < DbTownBattle::kSlots; ++j) {
        const TownBattleEntry& s = slot(battle, j);
        if (slotTarget(s) == nullptr || !validTower(battle, s.index)) {
            return j;
        }
    }
    return DbTownBattle::kSlots;
}

void putTowerIntoSlot(TownBattle& battle, std::size_t j, std::size_t tower)
{
    // slotForTower answers kSlots when nothing is free. That lands here and changes nothing, so
    // callers need no check of their own.
    if (j >= DbTownBattle::kSlots || tower >= battle.towers().size()) {
        return;
    }
    Building* building = tower < battle.defenders().size() ? battle.defenders()[tower].get() : nullptr;
    slot(battle, j).set(building, static_cast<std::int16_t>(tower), kTowerHitPoints);
    // The link has two halves: the slot stores the tower's index and the tower stores the slot's
    // number. Both must be set together, because towersFire reads the tower's half and actOnTarget
    // the slot's.
    battle.towers()[tower].byteA = static_cast<std::uint8_t>(j);
}

// The point a walker is on its way to: its path's end, or where it stands.
Vector2 finalPoint(const TownSoldier& soldier)
{
    return soldier.pendingPoints().empty() ? soldier.position() : soldier.pendingPoints().front().position;
}

// A soldier that fell: the one behind closes up, and it leaves its slot.
void fall(TownBattle& battle, std::size_t i, std::uint32_t t)
{
    // This must come before leaveSlot. closeUpColumn reads the fallen soldier's slot, column and
    // rank, and returns at once for a soldier that has no slot.
    DbTownBattle::closeUpColumn(battle, i, t);
    DbTownBattle::leaveSlot(battle, battle.soldiers()[i]);
}

// Callers pass only living soldiers, so the fall is handled once, on the hit that takes the last
// hit points.
void damageSoldier(TownBattle& battle, std::size_t i, float damage, std::uint32_t t)
{
    TownSoldier& soldier = battle.soldiers()[i];
    setHitPoints(battle, soldier, soldier.hitPoints - damage);
    if (!alive(soldier)) {
        fall(battle, i, t);
    }
}

// The soldier at its place hits its slot's target when its next action step has come.
void actOnTarget(ServerData& server, TownBattle& battle, std::size_t i, std::uint32_t t, std::uint32_t& next)
{
    TownSoldier& soldier = battle.soldiers()[i];
    if (!hasSlot(soldier)) {
        setNextAction(soldier, kNoAction);
        return;
    }
    const Shared::TownBattleTroop& troop = rulesOf(server.context()).troops[Shared::TownBattleData::kSoldiers];
    const std::size_t j = slotOf(soldier);
    TownBattleEntry& target = slot(battle, j);
    Building* building = slotTarget(target);
    // The target is gone, brought down or released with the slot. While the ram stands the soldier
    // goes back to camp; without a ram it leaves the town.
    if (building == nullptr) {
        if (ramHitPoints(battle) > 0.0f) {
            DbTownBattle::returnToCamp(battle, server.context(), i, t);
        } else {
            DbTownBattle::leaveTown(server.context(), battle, soldier, t);
            setWalkerState(battle, soldier, DbTownBattle::kMarching);
        }
        // The action falls due while the soldier is still walking, but soldiersAct looks at
        // pending points first, so it is acted on only after arrival.
        setNextAction(soldier, std::int64_t{t} + 1);
        return;
    }
    // Only the front rank hits. Those behind have no next action until closeUpColumn moves them up
    // and sets it to 0.
    if (rank(soldier) != 0) {
        setWalkerState(battle, soldier, DbTownBattle::kWaiting);
        setNextAction(soldier, kNoAction);
        return;
    }
    if (validTower(battle, target.index)) {
        TowerEntry& tower = battle.towers()[static_cast<std::size_t>(target.index)];
        // A tower's hit points belong to the tower, so damage done to it stays when the slot later
        // changes its target.
        setTowerHitPoints(battle, tower, tower.realA - troop.damage);
        if (tower.realA > 0.0f) {
            setWalkerState(battle, soldier, DbTownBattle::kFighting);
            setNextAction(soldier, std::int64_t{t} + attackSteps(troop));
            return;
        }
        // The tower falls: out of action, and the slot's soldiers move on one after another.
        releaseTarget(target);
        // Makes the slot due in the next step, when soldiersAct looks at it again and sends its
        // soldiers round a new target if one has been put in by then.
        target.time = t + 1;
        // With its order at kNever the tower is passed over in towersFire and does not shoot
        // again.
        setTowerOrder(battle, tower, kNever, 1);
        for (std::size_t k = 0; k < battle.soldiers().size(); ++k) {
            TownSoldier& other = battle.soldiers()[k];
            if (slotOf(other) != j) {
                continue;
            }
            // The sum is taken in 64 bits so that a large step cannot wrap round.
            const bool farAhead = std::int64_t{nextAction(other)} > std::int64_t{t} + kFarAhead;
            // With t = 100, soldier 10 gets 100 + 8 + 2 = 110 if its next action was at 130, which
            // is past 116, and 100 + 1 + 2 = 103 if it was at 110. The remainder spreads
            // neighbours over eight steps.
            setNextAction(other, std::int64_t{t} + (farAhead ? kStagger : 1) + k % kStagger);
        }
        setWalkerState(battle, soldier, DbTownBattle::kWaiting);
        // soldiersAct has already walked the slots in this call, so the slot's new step must be
        // brought into next here or the caller could sleep past it.
        next = std::min(next, t + 1);
        return;
    }
    setWalkerState(battle, soldier, DbTownBattle::kFighting);
    setNextAction(soldier, std::int64_t{t} + attackSteps(troop));
    // Production buildings keep no hit points of their own here. Each front soldier of the slot
    // lowers the same value, so more attackers bring the building down sooner.
    target.value -= troop.damage;
    if (target.value <= 0.0f) {
        // A building already in the damaged state gets no second damage action, but the slot lets
        // go of it all the same.
        if (building->renter() != kDamagedState) {
            queueAction(server, ServerActionSendBuildingDamaged::create(server, *building));
        }
        releaseTarget(target);
    }
}

} // namespace

// ---- Soldiers ----

std::uint32_t DbTownBattle::soldiersAct(ServerData& server, TownBattle& battle, std::uint32_t t, std::uint32_t& next)
{
    // Slots come before soldiers, so that soldiers sent off in this step are already walking when
    // the loop below reaches them.
    for (std::size_t j = 0; j < kSlots; ++j) {
        TownBattleEntry& s = slot(battle, j);
        if (!slotDue(s, t)) {
            next = std::min(next, s.time);
            continue;
        }
        // Once its soldiers are on their way the slot asks for no further step; actOnTarget gives
        // it a new one when a tower falls.
        if (slotSoldiers(s) > 0) {
            surroundSlotTarget(server.context(), battle, t, j);
            s.time = kNoSlotStep;
        } else if (slotTarget(s) != nullptr) {
            // Assigning does not touch the slot's step. A later call finds the slot with soldiers
            // and takes the branch above, which sends them off.
            assignSoldiersToSlot(battle, j);
        } else {
            clearSlot(s);
        }
    }
    std::uint32_t living = 0;
    for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
        TownSoldier& soldier = battle.soldiers()[i];
        if (!alive(soldier)) {
            continue;
        }
        ++living;
        if (!soldier.pendingPoints().empty()) {
            // A walking soldier does not hit. If it arrives in this step, its points are empty and
            // t + 1 is asked for, so that it acts in the next one.
            soldier.advanceTo(t);
            next = std::min(next, soldier.pendingPoints().empty() ? t + 1 : soldier.pendingPoints().front().step);
        } else {
            // Set before the action, since actOnTarget may replace it with waiting or marching.
            setWalkerState(battle, soldier, kFighting);
            if (actionDue(soldier, t)) {
                actOnTarget(server, battle, i, t, next);
            }
        }
        // A step that has come (a soldier to act on arrival) is due with the next step.
        if (nextAction(soldier) != kNoAction) {
            next = std::min(next, std::max(static_cast<std::uint32_t>(nextAction(soldier)), t + 1));
        }
    }
    return living;
}

void DbTownBattle::fillSlotsNearRam(RuleContext& context, TownBattle& battle)
{
    // kSlots stands for "none yet" and also ends the loops. A slot without soldiers is preferred;
    // failing that, one without a target.
    std::size_t j = kSlots;
    for (std::size_t k = 0; k < kSlots && j == kSlots; ++k) {
        j = slotSoldiers(slot(battle, k)) == 0 ? k : kSlots;
    }
    for (std::size_t k = 0; k < kSlots && j == kSlots; ++k) {
        j = slotTarget(slot(battle, k)) == nullptr ? k : kSlots;
    }
    const Database::Town* town = battle.town();
    if (j == kSlots || town == nullptr) {
        return;
    }
    const float reach = rulesOf(context).ramProductionDistanceSq;
    const Vector2 ram = battle.ram().position();
    for (const auto& building : town->buildings) {
        if (!building || building->type >= BuildingType::kProductionCount || blockedForSlots(*building) ||
            squaredDistance(centreOf(*building), ram) > reach) {
            continue;
        }
        // A building that some slot already names is passed over, so two slots do not share one
        // production building.
        bool taken = false;
        for (std::size_t k = 0; k < kSlots; ++k) {
            taken = taken || slotTarget(slot(battle, k)) == building.get();
        }
        if (!taken) {
            slot(battle, j).set(building.get(), kNoTower, kBuildingHitPoints);
        }
    }
}

// When no slot is free the tower stays unlinked and goes on preferring the ram.
void DbTownBattle::towerTargetFromRam(TownBattle& battle, std::size_t tower)
{
    putTowerIntoSlot(battle, slotForTower(battle), tower);
}

void DbTownBattle::towerTargetFromSoldier(TownBattle& battle, std::size_t soldier, std::size_t tower)
{
    const TownSoldier& from = battle.soldiers().at(soldier);
    // A soldier whose own target is gone brings the tower into its own slot, so its comrades there
    // turn on it. towersFire calls this after the damage, so a soldier killed by the shot has no
    // slot any more and slotForTower decides.
    const bool ownSlot = hasSlot(from) && slotTarget(slot(battle, slotOf(from))) == nullptr;
    putTowerIntoSlot(battle, ownSlot ? slotOf(from) : slotForTower(battle), tower);
}

void DbTownBattle::assignSoldiersToSlot(TownBattle& battle, std::size_t j)
{
    // Counts the slots still without soldiers, slot j normally among them, so that the fighters
    // are shared out evenly between them.
    std::size_t open = 0;
    for (std::size_t k = 0; k < kSlots; ++k) {
        open += slotSoldiers(slot(battle, k)) == 0 ? 1 : 0;
    }
    TownBattleEntry& s = slot(battle, j);
    const Building* building = slotTarget(s);
    if (open == 0 || building == nullptr) {
        return;
    }
    battle.countFighters();
    // Whole division: 10 fighters and 3 open slots give 3 soldiers for this slot.
    const std::uint32_t share = battle.fighters() / static_cast<std::uint32_t>(open);
    // Too few fighters for even one each: the slot is given up and its tower unlinked, so that the
    // tower counts as not attacked.
    if (share == 0) {
        unlinkTower(battle, s);
        clearSlot(s);
        battle.countFighters();
        return;
    }
    // The count that leaveSlot later lowers one by one, held to what 16 bits can store.
    s.last = static_cast<std::uint16_t>(std::min<std::uint32_t>(share, 0xFFFF));
    const Vector2 centre = centreOf(*building);
    // Each round takes the nearest living soldier without a slot. setSlot at the end of the round
    // takes it out of the next search.
    for (std::uint32_t n = 0; n < share; ++n) {
        std::size_t nearest = battle.soldiers().size();
        float best = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
            const TownSoldier& soldier = battle.soldiers()[i];
            // Ties go to the later soldier.
            if (alive(soldier) && !hasSlot(soldier) && squaredDistance(soldier.position(), centre) <= best) {
                best = squaredDistance(soldier.position(), centre);
                nearest = i;
            }
        }
        if (nearest == battle.soldiers().size()) {
            break;
        }
        setSlot(battle, battle.soldiers()[nearest], static_cast<std::uint8_t>(j));
    }
    // The soldiers just taken change the count, and the next slot's share is worked out from it.
    battle.countFighters();
}

void DbTownBattle::surroundSlotTarget(RuleContext&, TownBattle& battle, std::uint32_t t, std::size_t j)
{
    const Building* building = slotTarget(slot(battle, j));
    if (building == nullptr) {
        return;
    }
    // Counts only living soldiers of this slot, so places are filled without gaps and the front
    // rank is full before the next begins.
    std::uint32_t k = 0;
    for (TownSoldier& soldier : battle.soldiers()) {
        if (!alive(soldier) || slotOf(soldier) != j) {
            continue;
        }
        moveToPlace(soldier, battle, *building, t, kTownSpeed, k++);
        // Zero is due at any step, so the soldier acts as soon as it stands at its place.
        setNextAction(soldier, 0);
        setWalkerState(battle, soldier, kMovingInTown);
    }
}

DbTownBattle::Place DbTownBattle::placeAroundBuilding(std::uint32_t k, const Building& building)
{
    std::array<Vector2, 4> corner;
    std::array<Vector2, 4> normal;
    for (std::size_t i = 0; i < 4; ++i) {
        corner[i] = building.plot.corner(i).point;
        normal[i] = building.plot.corner(i).normal;
    }
    // Direction along one side, from its corner to the next. The remainder lets callers pass an
    // index beyond 3.
    const auto side = [&](std::size_t i) { return unit(corner[(i + 1) % 4] - corner[i % 4]); };
    Place place;
    if (building.type == BuildingType::kDefenseSentryTower || building.type == BuildingType::kDefenseFortifiedTower) {
        // Round all four sides, a ring further out for every 24.
        const std::uint32_t e = k % kRingPlaces;
        const std::uint32_t ring = k / kRingPlaces;
        const std::size_t s = e % 4;
        // For k = 29, e is 5 and ring is 1, so side 1 is used: 5.0 + 0.5 = 5.5 along it and 2.0 +
        // 1.1 = 3.1 out from the wall.
        place.point = corner[s] + (kSidePlaces[e / 4] + 0.5f) * side(s) +
                      (2.0f * static_cast<float>(ring) + 1.1f) * normal[s];
        place.facing = side(s + 2);
        // Soldiers k and k + 24 share a column and stand one ring apart, which is what
        // closeUpColumn needs to find the one behind.
        place.column = static_cast<std::uint8_t>(e);
        place.rank = static_cast<std::uint8_t>(std::min<std::uint32_t>(ring, 0xFF));
        return place;
    }
    // Rows of six before one side: a wall tower's back, any other building's front.
    const std::uint32_t c = k % kRowPlaces;
    const std::uint32_t row = k / kRowPlaces;
    const bool wallTower = building.type == BuildingType::kDefenseSentryTowerWall ||
                           building.type == BuildingType::kDefenseFortifiedTowerWall;
    const std::size_t s = wallTower ? 2 : 0;
    // For k = 8, c is 2 and row is 1: 2 x 2 + 1 = 5.0 along the side and 1.4 + 1.1 = 2.5 out from
    // it.
    place.point = corner[s] + (2.0f * static_cast<float>(c) + 1.0f) * side(s) +
                  (1.4f * static_cast<float>(row) + 1.1f) * normal[s];
    // Against the outward normal, so the soldier looks at the building.
    place.facing = -normal[s];
    place.column = static_cast<std::uint8_t>(c);
    place.rank = static_cast<std::uint8_t>(std::min<std::uint32_t>(row, 0xFF));
    return place;
}

// The soldier must already be in its slot, because the road to take is looked up through the
// slot's target.
void DbTownBattle::moveToPlace(TownSoldier& soldier, TownBattle& battle, const Building& building, std::uint32_t t,
                               float speed, std::uint32_t k)
{
    const Place place = placeAroundBuilding(k, building);
    setColumnAndRank(soldier, place.column, place.rank);
    std::vector<Vector2> way{soldier.position()};
    const Database::Town* town = building.town.get();
    if (town != nullptr &&
        roadPath(*town, roadPositionAt(*town, soldier.position()), roadPositionOfTarget(battle, soldier), way)) {
        way.push_back(place.point);
    } else {
        // No road way: the list is built anew as a straight line, whatever the search may have put
        // in it.
        way = {soldier.position(), place.point};
    }
    timePath(soldier, way, speed, t);
    soldier.setDirections(soldier.direction(), place.facing);
    pathChanged(battle, soldier);
    directionChanged(battle, soldier);
}

// Moves up the soldiers behind a gap. If rank 1 falls in a column of ranks 0 to 3, rank 2 becomes
// 1 and rank 3 becomes 2, while rank 0 stays. The fallen one must still have its slot but no
// longer be alive.
void DbTownBattle::closeUpColumn(TownBattle& battle, std::size_t fallen, std::uint32_t t)
{
    if (phase(battle) != kAssault || fallen >= battle.soldiers().size()) {
        return;
    }
    const TownSoldier& first = battle.soldiers()[fallen];
    if (!hasSlot(first)) {
        return;
    }
    const std::uint8_t j = slotOf(first);
    const std::uint8_t col = column(first);
    std::uint8_t gap = rank(first);
    Vector2 place = finalPoint(first);
    // Each next one in the column steps into the place of the one before.
    for (;;) {
        auto behind = std::find_if(battle.soldiers().begin(), battle.soldiers().end(), [&](const TownSoldier& s) {
            return alive(s) && slotOf(s) == j && column(s) == col && rank(s) == gap + 1;
        });
        if (behind == battle.soldiers().end() || gap == 0xFF) {
            return;
        }
        TownSoldier& soldier = *behind;
        // Read before timePath gives the soldier a new path; it is the place that the next one
        // behind will take.
        const Vector2 own = finalPoint(soldier);
        const std::array<Vector2, 2> way = {soldier.position(), place};
        timePath(soldier, way, kTownSpeed, t);
        pathChanged(battle, soldier);
        setColumnAndRank(soldier, col, gap);
        // Waiting ranks have no next action. Without this, a soldier that reaches rank 0 would
        // stand there and never hit.
        setNextAction(soldier, 0);
        setWalkerState(battle, soldier, kMovingInTown);
        place = own;
        ++gap;
    }
}

void DbTownBattle::leaveSlot(TownBattle& battle, TownSoldier& soldier)
{
    if (hasSlot(soldier)) {
        TownBattleEntry& s = slot(battle, slotOf(soldier));
        // The last soldier to leave frees the tower and drops the target, so the slot can be used
        // again.
        if (s.last < 2) {
            s.last = 0;
            unlinkTower(battle, s);
            releaseTarget(s);
        } else {
            --s.last;
        }
    }
    setSlot(battle, soldier, kNoSlot);
}

void DbTownBattle::returnToCamp(TownBattle& battle, RuleContext& context, std::size_t i, std::uint32_t t)
{
    TownSoldier& soldier = battle.soldiers().at(i);
    const Database::Town* town = campTown(battle);
    const Vector2 target = campCentre(battle);
    // Soldiers of the same slot with a lower index. Each adds one formation step to the distance
    // kept from the camp, so they halt in a column rather than on one spot.
    std::uint32_t before = 0;
    for (std::size_t k = 0; k < i; ++k) {
        before += slotOf(battle.soldiers()[k]) == slotOf(soldier) ? 1 : 0;
    }
    const Shared::TownBattleData& rules = rulesOf(context);
    std::vector<Vector2> way{soldier.position()};
    if (town != nullptr && roadPath(*town, roadPositionAt(*town, soldier.position()), campRoad(battle), way)) {
        way.push_back(target);
        // One random shift for the whole way, so soldiers on the same road do not walk in a single
        // line.
        const float dx = kCampSpread * (context.random().nextFloat() - 0.5f);
        const float dy = kCampSpread * (context.random().nextFloat() - 0.5f);
        shiftInnerPoints(way, {dx, dy});
    } else if (town == nullptr || !battlePath(*town, soldier.position(), target, way)) {
        way = {soldier.position(), target};
    }
    shortenAtEnd(way, rules.formationStartDistance + kCampRoom +
                          rules.formationDistanceStep * static_cast<float>(before));
    timePath(soldier, way, kColumnSpeed, t);
    pathChanged(battle, soldier);
    setWalkerState(battle, soldier, kMarching);
}

// An empty position comes back when the soldier has no slot, or its target is gone or has no town.
DbTownBattle::RoadPosition DbTownBattle::roadPositionOfTarget(const TownBattle& battle, const TownSoldier& soldier)
{
    if (!hasSlot(soldier)) {
        return {};
    }
    const Building* building = slotTarget(slot(battle, slotOf(soldier)));
    const Database::Town* town = building != nullptr ? building->town.get() : nullptr;
    if (town == nullptr) {
        return {};
    }
    // The building's own road is preferred if it is present and has at least one edge; otherwise
    // the position is found from the building's centre.
    if (building->road >= 0) {
        const auto road = static_cast<std::uint16_t>(building->road);
        const Database::RoadSegment* segment = town->map.roads().presentSegment(road);
        if (segment != nullptr && segment->points().size() >= 2) {
            const std::size_t edge = building->sect >= 0 ? static_cast<std::size_t>(building->sect) : 0;
            // n points make n - 1 edges, so the last edge index is n - 2: with 5 points, an edge
            // of 9 becomes 3.
            return {road, static_cast<std::uint16_t>(std::min(edge, segment->points().size() - 2))};
        }
    }
    return roadPositionAt(*town, centreOf(*building));
}

// ---- Towers ----

void DbTownBattle::areaDamage(float radius, TownBattle& battle, Vector2 point, float damage, std::uint32_t t)
{
    for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
        const TownSoldier& soldier = battle.soldiers()[i];
        // The aimed soldier stands at distance 0 and is hit here as well, so towersFire does not
        // damage it separately.
        if (alive(soldier) && squaredDistance(soldier.position(), point) < radius * radius) {
            damageSoldier(battle, i, damage, t);
        }
    }
}

void DbTownBattle::towersFire(RuleContext& context, TownBattle& battle, std::uint32_t t, std::uint32_t& next)
{
    const Shared::TownBattleData& rules = rulesOf(context);
    const bool assaulting = phase(battle) == kAssault;
    for (std::size_t k = 0; k < battle.towers().size(); ++k) {
        if (battle.towers()[k].order > t) {
            next = std::min(next, battle.towers()[k].order);
            continue;
        }
        const Building* building = k < battle.defenders().size() ? battle.defenders()[k].get() : nullptr;
        const std::size_t weapon = weaponOf(building);
        if (weapon >= rules.units.size()) {
            continue;
        }
        const Shared::TownBattleUnit& unit = rules.units[weapon];
        const Vector2 here = centreOf(*building);
        // A linked tower is one that a slot names. It defends itself against soldiers first, and
        // shoots at the ram only when none is in range.
        const bool linked = towerLinked(battle.towers()[k]);

        // The target: the ram first for a tower nobody attacks, else the nearest soldier in range.
        enum class Target { None, Ram, Soldier } target = Target::None;
        const float ramDistance = squaredDistance(battle.ram().position(), here);
        const bool ramInRange =
            ramHitPoints(battle) > 0.0f && ramDistance >= unit.rangeMinSq && ramDistance <= unit.rangeMaxSq;
        // Squared, like the distances it is compared with: 6000 is a distance of about 77.
        float waiting = kLinkedWaitingDistance;
        if (!linked) {
            if (ramInRange) {
                target = Target::Ram;
            } else {
                waiting = kRamWaitingFactor * ramDistance;
            }
        }
        std::size_t aimed = battle.soldiers().size();
        if (target != Target::Ram) {
            float best = std::numeric_limits<float>::max();
            for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
                const TownSoldier& soldier = battle.soldiers()[i];
                if (!alive(soldier)) {
                    continue;
                }
                const float d = squaredDistance(soldier.position(), here);
                // Takes in soldiers outside the range too, because the nearest one decides how
                // long a tower without a target may wait.
                waiting = std::min(waiting, d);
                if (d >= unit.rangeMinSq && d <= unit.rangeMaxSq && d < best) {
                    best = d;
                    aimed = i;
                }
            }
            if (aimed < battle.soldiers().size()) {
                target = Target::Soldier;
            } else if (ramInRange) {
                target = Target::Ram;
            }
        }

        if (target == Target::Soldier) {
            const Vector2 at = battle.soldiers()[aimed].position();
            if (unit.area > 0) {
                areaDamage(static_cast<float>(unit.area), battle, at, unit.damage, t);
            } else {
                damageSoldier(battle, aimed, unit.damage, t);
            }
            // Shooting draws an unattacked tower into the fight: during the assault it is put into
            // a slot for the soldiers to attack.
            if (!linked && assaulting) {
                towerTargetFromSoldier(battle, aimed, k);
            }
            setTowerShot(battle, battle.towers()[k], t, static_cast<std::uint16_t>(aimed));
        } else if (target == Target::Ram) {
            setRamHitPoints(battle, ramHitPoints(battle) - unit.damage);
            if (unit.area > 0) {
                areaDamage(static_cast<float>(unit.area), battle, battle.ram().position(), unit.damage, t);
            }
            if (!linked && assaulting) {
                towerTargetFromRam(battle, k);
            }
            // An index one past the last soldier marks a shot at the ram.
            setTowerShot(battle, battle.towers()[k], t, static_cast<std::uint16_t>(battle.soldiers().size()));
        }

        // The next shot: a volley (a counter above 2) at half the interval, then a long pause.
        TowerEntry& tower = battle.towers()[k];
        const std::uint32_t interval = unit.reloadSteps;
        const std::uint8_t volley = tower.orderByte;
        // From a counter of 5 the tower has turns at 5, 4, 3 and 2, half an interval apart, and
        // the long reload follows the last. The counter runs down even on a turn without a target.
        // The shortest wait is one step, so an interval of 1 still moves on.
        if (volley > 2) {
            setTowerOrder(battle, tower, t + std::max<std::uint32_t>(1, interval / 2), volley - 1);
        } else if (volley == 2) {
            setTowerOrder(battle, tower, t + unit.longReloadSteps, 1);
        } else if (target != Target::None) {
            setTowerOrder(battle, tower, t + interval, 0);
        } else {
            // Until the nearest soldier can come within range at a town soldier's pace.
            const float steps = std::trunc((std::sqrt(waiting) - unit.rangeMax) / kWaitingSpeed);
            // With waiting at 6000 and a range of 20, (77.46 - 20) / 0.6 is 95.8, so the tower
            // looks again after 95 steps. The cap keeps a very distant soldier from giving too
            // large a number.
            setTowerOrder(battle, tower, t + wholeSteps(steps, kMostWaitingSteps), 0);
        }
        next = std::min(next, tower.order);
    }
}

} // namespace Server
