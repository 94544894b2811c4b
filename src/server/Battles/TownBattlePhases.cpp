// The phases of a siege: set-up, the march, the siege before the gate, the assault, the army in
// the town and its withdrawal; the outcomes, the plunder and the sovereign's ratio.
#include "core/Report.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadJunction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Battles/TownBattleFields.h"
#include "server/Battles/TownBattleRoads.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownBuildings.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleRemove.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/TownPaths.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace Server {

using namespace TownBattleFields;
using namespace TownBattleRoads;
using Database::GameDate;
using Database::TownBattle;
using Database::TownSoldier;
using Database::kGoodCount;
namespace BuildingType = Database::BuildingType;

namespace {

constexpr const char* kSourceFile = ".\\DbAccess\\TownBattle\\DbTownBattle";
// The three codes tell the outcomes apart: giveUp writes the first, concludeBattle is handed the
// second for a lost ram or a lost army, and inTown writes the third.
constexpr std::uint8_t kChronicleGivenUp = 13;
constexpr std::uint8_t kChronicleBeatenOff = 14;
constexpr std::uint8_t kChronicleTaken = 15;
// Both this and the capture ratio are added to the sovereign's ratio, so a repelled siege raises
// it as well, only by less.
constexpr float kDefeatRatio = 0.3f;
constexpr float kCaptureRatio = 1.0f;
// Upper bound in changeSovereignRatio: a ratio of 0.6 after a defeat gives 0.8, not 0.9, and a
// capture takes any ratio from 0 upward straight to 0.8.
constexpr float kHighestRatio = 0.8f;
constexpr float kRatioToGiveUp = 10.0f;
// Share of the required strength that is enough once the siege has lasted more than a week.
constexpr float kWeekShare = 0.9f;
constexpr std::int32_t kSovereignMessageValue = 128;
constexpr std::uint8_t kCampaignStageWaiting = 2;
constexpr std::uint32_t kWaitingElderTask = 21;
// Formation places beyond the last soldier that the column's depth leaves room for.
constexpr std::uint32_t kDepthExtra = 5;
// A captured town's first soldier leaves after this many steps; the others after up to 20 more.
constexpr std::uint32_t kLeaveDelay = 10;
constexpr std::uint32_t kLeaveSpread = 20;
// Goods 0 and 1 are never plundered.
constexpr std::uint32_t kFirstPlunderedGood = 2;
constexpr float kKeepPrice = -1.0f;
// The building types the army marches to in the town: the town hall and the market hall.
// The road kinds the retreat walks.
constexpr std::uint32_t kFirstRetreatKind = 2;
constexpr std::uint32_t kLastRetreatKind = 5;
constexpr float kRetreatSpread = 6.0f;
constexpr float kRouteSpread = 4.0f;

const Shared::TownBattleData& rulesOf(RuleContext& context) { return context.rules().townBattle; }

std::uint32_t earliest(std::uint32_t a, std::uint32_t b) { return std::min(a, b); }


// The column's depth for n soldiers.
float columnDepth(const Shared::TownBattleData& rules, std::size_t n)
{
    // Grows with the number of soldiers. With a start distance of 20, a step of 3 and 10 soldiers
    // the depth is 20 + 3 * 15 = 65.
    return rules.formationStartDistance + rules.formationDistanceStep * static_cast<float>(n + kDepthExtra);
}

Vector2 formationOffset(const Shared::TownBattleData& rules, std::size_t i)
{
    const Shared::TownBattleData::Offset offset = rules.formationOffset(static_cast<std::uint16_t>(i));
    return {offset.x, offset.y};
}

// Every soldier takes the ram's path, shifted to its formation place turned into the ram's heading.
void followRam(RuleContext& context, TownBattle& battle, std::uint8_t state)
{
    // The heading comes from the ram's pending points, so the ram's new path must be timed before
    // this is called; otherwise the soldiers copy the old path and face the old way.
    const Vector2 heading = headingOf(battle.ram());
    const Shared::TownBattleData& rules = rulesOf(context);
    for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
        TownSoldier& soldier = battle.soldiers()[i];
        // The offset is turned once, by the overall heading, and the whole path is shifted by it,
        // so each soldier keeps the ram's step times and the formation stays rigid around bends.
        soldier.copyPathShifted(battle.ram(), turnInto(formationOffset(rules, i), heading));
        soldier.setDirections(heading, soldier.secondDirection());
        pathChanged(battle, soldier);
        directionChanged(battle, soldier);
        // State 0 means that the walker states are left alone, as setUp wants; giveUp passes the
        // marching state.
        if (state != 0) {
            setWalkerState(battle, soldier, state);
        }
    }
}

// The chronicle line of an outcome, the sovereign's ratio, the end of the fighting.
void concludeBattle(ServerData& server, TownBattle& battle, std::uint8_t chronicle, float ratio)
{
    // Without a town nothing is concluded and the phase stays as it was. Otherwise the phase is
    // set before the town's battle status is refreshed, the same order as in giveUp and inTown.
    Database::Town* town = battle.town();
    if (town == nullptr) {
        return;
    }
    writeChronicle(server.context(), town->getWorld(), chronicle, 0, town->region, town->index);
    DbTownBattle::changeSovereignRatio(server, *town, ratio);
    setPhase(battle, DbTownBattle::kWithdrawal);
    town->refreshBattleStatus();
}

bool isRetreatKind(std::uint32_t kind) { return kind >= kFirstRetreatKind && kind <= kLastRetreatKind; }

// Where the retreat leaves the town.
std::uint16_t exitSegment(const Database::TownMap& roads, std::uint16_t campRoad, std::uint32_t kind)
{
    switch (kind) {
    case kWallRing:
        return roads.getGateSlot(kOuterRing);
    case kLastWallRing:
        return roads.getGateSlot(kLastOuterRing);
    case kOuterRing:
    case kOuterRing + 1:
    case kLastOuterRing:
        return campRoad;
    default: {
        // The town map keeps no default road: the outer road of the camp road's level, else the
        // camp road itself.
        const int level = Shared::DbAccessRoads::ringLevel(campRoad, roads);
        // A camp road without a ring level gives kNone here, and the check below then falls back
        // to the camp road, as it does when the level's outer road is not present.
        const std::uint16_t outer =
            level >= 0 ? roads.getGateSlot(kOuterRing + static_cast<std::uint32_t>(level)) : Database::TownMap::kNone;
        return roads.presentSegment(outer) != nullptr ? outer : campRoad;
    }
    }
}

// The road segments the retreat can walk, in the order the breadth-first search reaches them from
// the exit, each with the segment it was reached from and its walking direction.
struct RetreatRoads {
    // Marks the end of a chain of predecessors. The exit keeps it, since the search starts there,
    // and so does a segment that was not reached.
    static constexpr std::uint16_t kNoPredecessor = 0xFFFF;
    std::vector<std::uint16_t> order;
    std::vector<std::uint16_t> predecessor; // by segment id
    std::vector<std::uint8_t> forwards;     // by segment id: walked towards its last point
};

// Searches outward from the exit once for the whole army, so each soldier only has to find his
// segment and follow the predecessors. Breadth-first order makes each chain the one with the
// fewest segments. An exit that is not present gives an empty order, which retreatPath reports as
// no road.
RetreatRoads searchRetreatRoads(const Database::TownMap& roads, std::uint16_t exit)
{
    RetreatRoads found;
    if (roads.presentSegment(exit) == nullptr) {
        return found;
    }
    // The tables are indexed by segment id and not by the place in the order, so they need an
    // entry for every segment of the map.
    found.predecessor.assign(roads.segmentCount(), RetreatRoads::kNoPredecessor);
    found.forwards.assign(roads.segmentCount(), 0);
    std::vector<std::uint8_t> reached(roads.segmentCount(), 0);
    std::deque<std::uint16_t> queue{exit};
    reached[exit] = 1;
    found.forwards[exit] = 1;
    while (!queue.empty()) {
        const std::uint16_t id = queue.front();
        queue.pop_front();
        found.order.push_back(id);
        const Database::RoadSegment& segment = *roads.presentSegment(id);
        // The order of the two junctions matters: the first segment to reach a neighbour becomes
        // its predecessor, so swapping them could send soldiers along another road of equal
        // length.
        for (const std::uint16_t node : {segment.junctionB(), segment.junctionA()}) {
            const Database::RoadJunction* junction = roads.junction(node);
            if (junction == nullptr) {
                continue;
            }
            for (const std::uint16_t other : junction->segments()) {
                const Database::RoadSegment* next = roads.presentSegment(other);
                // Only neighbours are tested for a retreat kind; the exit is taken whatever its
                // kind is.
                if (next == nullptr || reached[other] != 0 || !isRetreatKind(next->type())) {
                    continue;
                }
                // Marked when queued, not when taken out, so a segment reached from two sides is
                // queued once and keeps its first predecessor.
                reached[other] = 1;
                found.predecessor[other] = id;
                // The neighbour is walked towards the junction it shares with the segment already
                // found. If that is its junction B it is walked forwards, to its last point, else
                // backwards.
                found.forwards[other] = next->junctionB() == node ? 1 : 0;
                queue.push_back(other);
            }
        }
    }
    return found;
}

// The comparisons are strict, so a road that runs exactly along an axis has a flat box and holds
// no point at all. The nearest box centre in retreatPath covers such roads.
bool strictlyInside(const Database::RoadSegment& segment, Vector2 p)
{
    const auto& b = segment.bounds();
    return b[Database::RoadSegment::MinX] < p.x && p.x < b[Database::RoadSegment::MaxX] &&
           b[Database::RoadSegment::MinY] < p.y && p.y < b[Database::RoadSegment::MaxY];
}

Vector2 boxCentre(const Database::RoadSegment& segment)
{
    const auto& b = segment.bounds();
    return {(b[Database::RoadSegment::MinX] + b[Database::RoadSegment::MaxX]) * 0.5f,
            (b[Database::RoadSegment::MinY] + b[Database::RoadSegment::MaxY]) * 0.5f};
}

// Appends the segment's points in its walking direction from index `from` on.
void appendWalked(std::vector<Vector2>& way, const std::vector<Vector2>& points, bool forwards, std::ptrdiff_t from,
                  Vector2 offset)
{
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    // The signed index lets a backward walk end at -1, and a start outside the points appends
    // nothing, so callers may pass one past either end.
    for (std::ptrdiff_t i = from; i >= 0 && i < n; i += forwards ? 1 : -1) {
        way.push_back(points[static_cast<std::size_t>(i)] + offset);
    }
}

// The retreat of one soldier along the searched roads to the exit; false when no road is known.
bool retreatPath(RuleContext& context, const Database::Town& town, const RetreatRoads& roads, Vector2 from,
                 std::vector<Vector2>& way)
{
    // Picks the road point nearest to the soldier, first among the segments whose box holds him,
    // then on the segment with the nearest box centre. From there the way follows the predecessors
    // to the exit.
    const Database::TownMap& map = town.map.roads();
    float best = std::numeric_limits<float>::max();
    std::uint16_t winner = Database::TownMap::kNone;
    int c = -1;
    std::uint16_t nearestBox = Database::TownMap::kNone;
    float nearestBoxDistance = std::numeric_limits<float>::max();
    for (const std::uint16_t id : roads.order) {
        const Database::RoadSegment& segment = *map.presentSegment(id);
        if (strictlyInside(segment, from)) {
            // best is carried from segment to segment, so an index of 0 or more means that this
            // segment has a nearer point than all those tried before it.
            const int index = DbTownBattle::nearestPointIndex(segment.points(), from, best);
            if (index >= 0) {
                winner = id;
                c = index;
            }
        }
        const Vector2 d = boxCentre(segment) - from;
        if (dot(d, d) < nearestBoxDistance) {
            nearestBoxDistance = dot(d, d);
            nearestBox = id;
        }
    }
    if (nearestBox != Database::TownMap::kNone) {
        // This candidate has to beat the best point found so far. If it is the segment that
        // already won, nothing is strictly nearer, the index is -1 and the winner stays.
        const int index = DbTownBattle::nearestPointIndex(map.presentSegment(nearestBox)->points(), from, best);
        if (index >= 0) {
            winner = nearestBox;
            c = index;
        }
    }
    // Reached with an empty order, when the exit is not present; the way is then left unfilled.
    if (winner == Database::TownMap::kNone) {
        return false;
    }
    // The first draw goes to y and the second to x, so changing the order would change the paths
    // for the same random sequence. Draws between 0 and 1 spread the soldiers by up to 3 units to
    // each side.
    const float u1 = context.random().nextFloat();
    const float u2 = context.random().nextFloat();
    const Vector2 offset{kRetreatSpread * (u2 - 0.5f), kRetreatSpread * (u1 - 0.5f)};
    const std::vector<Vector2>& points = map.presentSegment(winner)->points();
    const bool forwards = roads.forwards[winner] != 0;
    // The next point on in the walking direction; the point itself at the segment's end.
    std::ptrdiff_t entry = c + (forwards ? 1 : -1);
    if (entry < 0 || entry >= static_cast<std::ptrdiff_t>(points.size())) {
        entry = c;
    }
    // The entry point is used without the offset, as a goal on the road itself; the spread begins
    // with the points after it.
    const Vector2 entryPoint = points[static_cast<std::size_t>(entry)];
    if (!battlePath(town, from, entryPoint, way)) {
        way = {from, entryPoint};
    }
    appendWalked(way, points, forwards, entry + (forwards ? 1 : -1), offset);
    // Each further segment begins with its second point in the walking direction: index 1
    // forwards, or index 4 of six points backwards. The chain ends after the exit, which has no
    // predecessor.
    for (std::uint16_t id = roads.predecessor[winner]; id != RetreatRoads::kNoPredecessor;
         id = roads.predecessor[id]) {
        const std::vector<Vector2>& road = map.presentSegment(id)->points();
        const bool ahead = roads.forwards[id] != 0;
        appendWalked(way, road, ahead, ahead ? 1 : static_cast<std::ptrdiff_t>(road.size()) - 2, offset);
    }
    return true;
}

// The route of the break-in to a building of the type, from the camp; the inner road of the
// camp's level when the building or its road is missing.
std::vector<Vector2> breakInRoute(const TownBattle& battle, const Database::Town& town, std::uint8_t type)
{
    std::vector<Vector2> route;
    const Database::Building* camp = TownBattleFields::camp(battle);
    const Database::Building* target = Shared::DbAccess::lastBuildingOfType(town, type);
    if (camp != nullptr && target != nullptr &&
        Shared::DbAccessRoads::pathBetweenBuildings(route, *camp, *target, Shared::DbAccessRoads::kBattleSet)) {
        return route;
    }
    const std::uint32_t kind = campRoadKind(battle);
    const std::uint32_t inner = kind >= kWallRing && kind <= kLastWallRing     ? kind + (kMainRing - kWallRing)
                                : kind >= kOuterRing && kind <= kLastOuterRing ? kind - kOuterFromWall
                                                                               : kNoKind;
    if (inner != kNoKind) {
        route = gatePolyline(town, inner);
        std::reverse(route.begin(), route.end());
    }
    // Keeps the route from being empty, which breakIn depends on when it reads the route's front.
    if (route.empty()) {
        route.push_back(campPoint(battle));
    }
    return route;
}

} // namespace

// ---- Dispatch ----

std::uint32_t DbTownBattle::step(Database::Town& town, ServerData& server, std::uint32_t due)
{
    // Runs the phase that is due and returns the step of the next run; 0 asks for none. A phase
    // that changes the battle's phase takes effect at the next run, since the switch reads it
    // once.
    TownBattle* battle = town.townBattle.get();
    if (battle == nullptr || battle->town() == nullptr) {
        return 0;
    }
    std::uint32_t next = 0;
    switch (phase(*battle)) {
    case kSetUp:
        setUp(server.context(), *battle, due);
        next = due + 1;
        break;
    case kMarch:
        next = townBattleParade(server.context(), *battle, due);
        break;
    case kSiege:
        next = siege(server, *battle, due);
        break;
    case kAssault:
        next = assault(server, *battle, due);
        break;
    case kInTown:
        next = inTown(server, *battle, due);
        break;
    case kWithdrawal:
        next = withdraw(server.context(), *battle, due);
        break;
    default:
        // An ended battle arrives here: inTown and withdraw set that phase, and the removal
        // happens on the run that follows.
        remove(server.context(), town);
        return 0;
    }
    // Every phase is due again after the step it ran at.
    return next != 0 && next <= due ? due + 1 : next;
}

// ---- Set-up and march ----

void DbTownBattle::setUp(RuleContext& context, TownBattle& battle, std::uint32_t t)
{
    // Gives the towers their hit points and sends the column on its march. The phase moves on even
    // when no approach is found; the ram then has no new path to follow.
    const Shared::TownBattleData& rules = rulesOf(context);
    const auto& buildings = battle.defenders();
    std::vector<float> hitPoints(battle.towers().size());
    for (std::size_t i = 0; i < hitPoints.size(); ++i) {
        // A tower without a building, or with a building that carries no weapon, gets an index
        // past the unit rules and so starts with 0 hit points.
        const std::size_t weapon = weaponOf(i < buildings.size() ? buildings[i].get() : nullptr);
        hitPoints[i] = weapon < rules.units.size() ? static_cast<float>(rules.units[weapon].hitpoints) : 0.0f;
    }
    battle.setTowerRealAs(hitPoints);

    std::vector<Vector2> approach;
    const bool found = approachPath(battle, columnDepth(rules, battle.soldiers().size()), approach);
    if (found) {
        // The approach is listed from the town outward, so it is timed backward for the way in.
        // The soldiers copy this path right after, which fixes the order of these calls.
        timePathBackward(battle.ram(), approach, kColumnSpeed, t, Rounding::Nearest);
        ramPathChanged(battle);
        followRam(context, battle, 0);
    }
    setPhase(battle, kMarch);
}

// The march ends when the ram has no points left; the soldiers' own paths are not asked, because
// they were copied from the ram's.
std::uint32_t DbTownBattle::townBattleParade(RuleContext&, TownBattle& battle, std::uint32_t t)
{
    for (TownSoldier& soldier : battle.soldiers()) {
        soldier.advanceTo(t);
    }
    battle.ram().advanceTo(t);
    const auto& ahead = battle.ram().pendingPoints();
    if (!ahead.empty()) {
        // The next run is due when the ram reaches its next point, so the march costs one run per
        // path point.
        return ahead.front().step;
    }
    for (TownSoldier& soldier : battle.soldiers()) {
        setWalkerState(battle, soldier, kWaiting);
        // A path of a single point at the soldier's present place and step stops him there and
        // drops whatever was still ahead.
        const Database::TownBattleWalker::PathPoint here{soldier.position(), soldier.step()};
        soldier.setPath({&here, 1});
        pathChanged(battle, soldier);
    }
    setPhase(battle, kSiege);
    // The siege measures its waiting time from this step, so it must be set whenever the siege
    // phase begins.
    setSiegeStart(battle, t);
    Core::raiseReport(kReportChannel, kSourceFile, __LINE__, "Server::DbTownBattle::townBattleParade", "%s",
                      "Database::TownBattle::TB_SIEGE");
    return t + GameDate::kStepsPerDay;
}

// ---- The siege ----

std::uint32_t DbTownBattle::siege(ServerData& server, TownBattle& battle, std::uint32_t t)
{
    // An order in the siege state is obeyed first. While the army gathers, the sovereign's entry
    // for this town decides between storming, giving up and looking again later.
    Database::Town* town = battle.town();
    Database::World* world = town != nullptr ? town->getWorld() : nullptr;
    if (world == nullptr || TownBattleFields::camp(battle) == nullptr) {
        return 0;
    }
    switch (siegeState(battle)) {
    case kWait:
        return siegeWait(server.context(), battle, t);
    case kGiveUp:
        return giveUp(server, battle, t);
    case kStorm:
        // An assault that cannot start, for lack of a town or a road near the ram, ends as a siege
        // given up, so the battle does not hang in this state.
        return startAssault(server.context(), battle, t) ? t + 1 : giveUp(server, battle, t);
    default:
        break;
    }
    // The town's under-siege bit: set with the battle, cleared when it ends.
    if ((town->status.flagWord & Database::Town::kStatusBattle) == 0) {
        return giveUp(server, battle, t);
    }
    // The first sovereign with an entry for this town decides alone: once the entry is found,
    // every branch returns.
    for (const auto& sovereign : world->sovereigns()) {
        const std::uint8_t entry = sovereign ? sovereign->findEntry(town->index) : Database::Sovereign::kNoEntry;
        if (entry == Database::Sovereign::kNoEntry) {
            continue;
        }
        if (sovereign->ratio() >= kRatioToGiveUp) {
            return giveUp(server, battle, t);
        }
        // The soldiers already in the battle count towards the strength in addition to the entry's
        // own figure.
        const float gathered = sovereign->getEntryTarget(entry) + static_cast<float>(battle.soldiers().size());
        const float required = sovereign->getEntryValue(entry);
        const std::uint32_t waited = t - siegeStart(battle);
        const auto storm = [&] {
            return startAssault(server.context(), battle, t) ? t + 1 : giveUp(server, battle, t);
        };
        // After a week nine tenths are enough. With 50 required, 46 gathered storms and 44 keeps
        // waiting. This test comes before the two-week limit, so an army of that strength storms
        // even when the limit has passed.
        if (waited > GameDate::kStepsPerWeek && gathered > kWeekShare * required) {
            return storm();
        }
        if (waited > kTwoWeeks) {
            return giveUp(server, battle, t);
        }
        // Within the first week the full requirement is needed; otherwise the siege looks again
        // after the gathering interval.
        return gathered >= required ? storm() : t + kGatherLook;
    }
    return t + kGatherLook;
}

// Holds the siege as long as the campaign stage or an elderman's task asks for it, looking again
// after a day plus the battle's delay. Once nothing holds it, the state turns to giving up, but
// siege acts on that only at the next run, two weeks plus the delay later.
std::uint32_t DbTownBattle::siegeWait(RuleContext&, TownBattle& battle, std::uint32_t t)
{
    const Database::World* world = battle.town() != nullptr ? battle.town()->getWorld() : nullptr;
    bool held = world != nullptr && world->campaignStage() == kCampaignStageWaiting;
    if (world != nullptr && !held) {
        for (const auto& event : world->worldEvents()) {
            // The cast gives null for other kinds of event and for an empty pointer, so the list
            // may hold both.
            const auto* task = dynamic_cast<const Database::EventWorldEldermanEvent*>(event.get());
            if (task != nullptr && task->taskKind == kWaitingElderTask) {
                held = true;
                break;
            }
        }
    }
    if (held) {
        return t + delay(battle) + GameDate::kStepsPerDay;
    }
    // The state may be written only up to the siege phase, so the phase is tested first.
    if (phase(battle) <= kSiege) {
        setSiegeState(battle, kGiveUp);
    }
    return t + delay(battle) + kTwoWeeks;
}

// Both failures come before anything is changed, so the caller can still give up with the battle
// as it was.
bool DbTownBattle::startAssault(RuleContext& context, TownBattle& battle, std::uint32_t t)
{
    const Database::Town* town = campTown(battle);
    if (town == nullptr) {
        return false;
    }
    Database::TownRam& ram = battle.ram();
    const RoadPosition ramRoad = roadPositionAt(*town, ram.position());
    if (!ramRoad.valid()) {
        return false;
    }
    const Shared::TownBattleData& rules = rulesOf(context);
    const Vector2 gate = campPoint(battle);
    std::vector<Vector2> way;
    // If no route around the obstacles exists, the way is built from the ram's place, the roads
    // and the gate. The road search's result is not tested, as the gate closes the way in either
    // case.
    if (!battlePath(*town, ram.position(), gate, way)) {
        way = {ram.position()};
        roadPath(*town, ramRoad, campRoad(battle), way);
        way.push_back(gate);
    }
    // The ram stops short of the gate by this distance. The soldiers' tracks are built from the
    // shortened way, so this has to come before the loop.
    shortenAtEnd(way, rules.ramGateDistance);
    timePath(ram, way, kColumnSpeed, t);
    ramPathChanged(battle);

    const float depth = columnDepth(rules, battle.soldiers().size());
    for (std::size_t i = 0; i < battle.soldiers().size(); ++i) {
        TownSoldier& soldier = battle.soldiers()[i];
        const Vector2 place = formationOffset(rules, i);
        // Each soldier walks his own lane beside the ram's way, at the sideways distance of his
        // formation place, so the ranks do not cross in the bends.
        std::vector<Vector2> track = columnTrack(*town, way, depth, place.x);
        // The greater a place's y, the nearer to the ram's stop the soldier halts. With a depth of
        // 65, a y of 5 cuts off 60 and a y of -10 cuts off 75.
        shortenAtEnd(track, depth - place.y);
        timePath(soldier, track, kColumnSpeed, t);
        pathChanged(battle, soldier);
        setWalkerState(battle, soldier, kMarching);
    }
    if (phase(battle) <= kSiege) {
        // Clears a storm order. It is done before the phase changes, because the state may be
        // written only up to the siege phase.
        setSiegeState(battle, kGather);
    }
    setPhase(battle, kAssault);
    return true;
}

// ---- The assault ----

std::uint32_t DbTownBattle::assault(ServerData& server, TownBattle& battle, std::uint32_t t)
{
    // The next run is at most a day away; soldiers and towers receive the value by reference, and
    // the ram's own steps can only bring it nearer.
    std::uint32_t next = t + GameDate::kStepsPerDay;
    // The count is taken before the towers fire, so what their shots do in this run shows in it
    // only at the next one.
    const std::uint32_t living = soldiersAct(server, battle, t, next);
    towersFire(server.context(), battle, t, next);
    // The ram is tested before the army. When both are lost in the same run, the outcome is that
    // of the destroyed ram.
    if (ramHitPoints(battle) <= 0.0f) {
        ramDestroyed(server, battle, t);
        return t + 1;
    }
    if (living == 0) {
        armyDestroyed(server, battle, t);
        return t + 1;
    }
    Database::TownRam& ram = battle.ram();
    // While the ram still has points ahead it does not strike the gate; it moves and the run ends
    // here.
    if (!ram.pendingPoints().empty()) {
        const std::uint32_t arrival = ram.pendingPoints().front().step;
        // Compared before the ram advances, since moving on uses up the point whose step is
        // tested.
        if (t == arrival) {
            fillSlotsNearRam(server.context(), battle);
        }
        ram.advanceTo(t);
        return earliest(next, arrival);
    }
    if (ramNextAction(battle) <= t) {
        const Shared::TownBattleTroop& troop = rulesOf(server.context()).troops[Shared::TownBattleData::kRams];
        const float gate = gateHitPoints(battle);
        // A blow that equals what is left also breaks the gate. With a damage of 30, a gate of 100
        // falls to 70, 40 and 10, and the fourth blow opens it.
        if (troop.damage >= gate) {
            setGateHitPoints(battle, 0.0f);
            breakIn(server.context(), battle, t);
            return earliest(next, t + 1);
        }
        setGateHitPoints(battle, gate - troop.damage);
        // Counted from this run, not from the planned step, so a late run delays the following
        // blows instead of bunching them.
        setRamNextAction(battle, t + attackSteps(troop));
    }
    return earliest(next, ramNextAction(battle));
}

// Sends the ram and the living soldiers from the gate into the town. Without the camp's town
// nothing changes, not even the phase.
void DbTownBattle::breakIn(RuleContext& context, TownBattle& battle, std::uint32_t t)
{
    Database::Town* town = campTown(battle);
    if (town == nullptr) {
        return;
    }
    std::vector<Vector2> entry;
    if (ramEntryPath(battle, entry)) {
        timePath(battle.ram(), entry, kColumnSpeed, t, Rounding::Nearest);
        ramPathChanged(battle);
    }
    // Both routes are found once and copied for each soldier, which saves a road search per
    // soldier.
    const std::vector<Vector2> routes[2] = {breakInRoute(battle, *town, BuildingType::kTownHall),
                                            breakInRoute(battle, *town, BuildingType::kTownMarketHall)};
    const RoadPosition gateRoad = campRoad(battle);
    std::size_t turn = 0;
    for (TownSoldier& soldier : battle.soldiers()) {
        if (!alive(soldier)) {
            continue;
        }
        // The turn counts living soldiers only, so the dead do not upset the split: of 5 living, 3
        // go to the town hall and 2 to the market hall.
        std::vector<Vector2> route = routes[turn++ % 2];
        const float dx = kRouteSpread * (0.5f - context.random().nextFloat());
        const float dy = kRouteSpread * (0.5f - context.random().nextFloat());
        // Draws between 0 and 1 move the route by up to 2 units each way. Only its inner points
        // move, so the soldiers still share the first point and the goal.
        shiftInnerPoints(route, {dx, dy});
        std::vector<Vector2> way{soldier.position()};
        // The soldier's way to the start of the route is sought by road to the gate, then around
        // obstacles, and at last by way of the ram's position. The route is then added behind
        // whichever was found.
        if (!roadPath(*town, roadPositionAt(*town, soldier.position()), gateRoad, way)) {
            way.clear();
            if (!battlePath(*town, soldier.position(), route.front(), way)) {
                way = {soldier.position(), battle.ram().position()};
            }
        }
        way.insert(way.end(), route.begin(), route.end());
        timePath(soldier, way, kTownSpeed, t);
        pathChanged(battle, soldier);
        setWalkerState(battle, soldier, kMovingInTown);
    }
    setPhase(battle, kInTown);
}

// ---- In the town ----

std::uint32_t DbTownBattle::inTown(ServerData& server, TownBattle& battle, std::uint32_t t)
{
    // Moves the survivors to their goals while the towers go on firing. The battle stays in this
    // phase until a soldier arrives or none is left.
    Database::Town* town = battle.town();
    std::uint32_t next = t + GameDate::kStepsPerDay;
    towersFire(server.context(), battle, t, next);
    bool moving = false;
    std::uint32_t living = 0;
    for (TownSoldier& soldier : battle.soldiers()) {
        if (!alive(soldier)) {
            continue;
        }
        ++living;
        soldier.advanceTo(t);
        setWalkerState(battle, soldier, kMovingInTown);
        // The phase test lets the town be taken once: the first arrival changes the phase, so
        // soldiers checked later in the same loop do not plunder again.
        if (soldier.pendingPoints().empty() && phase(battle) == kInTown && town != nullptr) {
            // The first soldier at its goal takes the town.
            plunderTown(*town);
            for (TownSoldier& other : battle.soldiers()) {
                // An action step of 0 is a request: withdraw answers it by drawing a leaving step
                // once the soldier has finished his path.
                setNextAction(other, 0);
            }
            writeChronicle(server.context(), town->getWorld(), kChronicleTaken, 0, town->region, town->index);
            setPhase(battle, kWithdrawal);
            town->refreshBattleStatus();
            changeSovereignRatio(server, *town, kCaptureRatio);
            // Must follow the loop above, which also resets this soldier to 0. He alone gets a
            // fixed leaving step.
            setNextAction(soldier, t + kLeaveDelay);
        }
        if (!soldier.pendingPoints().empty()) {
            next = earliest(next, soldier.pendingPoints().front().step);
            moving = true;
        }
        // Leaves out 0, which is still to be turned into a step, and -1, which means no action.
        if (nextAction(soldier) > 0 && static_cast<std::uint32_t>(nextAction(soldier)) > t) {
            next = earliest(next, static_cast<std::uint32_t>(nextAction(soldier)));
            moving = true;
        }
    }
    // Sets the withdrawal phase; if the ram is standing as well, the check below replaces it with
    // the ended phase.
    if (living == 0) {
        armyLostInTown(server, battle, t);
    }
    battle.ram().advanceTo(t);
    if (!battle.ram().pendingPoints().empty()) {
        next = earliest(next, battle.ram().pendingPoints().front().step);
        moving = true;
    }
    if (!moving) {
        // With nothing left to wait for the battle ends, and step queues its removal at the run
        // five steps later.
        setPhase(battle, kEnded);
        return t + 5;
    }
    return next;
}

// ---- The withdrawal ----

std::uint32_t DbTownBattle::withdraw(RuleContext& context, TownBattle& battle, std::uint32_t t)
{
    // Used after every outcome. Soldiers who still have a path walk it to the end; one without a
    // path is steered by his action step: 0 draws a leaving step, a step that has come sends him
    // off, and -1 means that he is done.
    std::uint32_t next = t + GameDate::kStepsPerDay;
    bool moving = false;
    for (TownSoldier& soldier : battle.soldiers()) {
        if (!alive(soldier)) {
            continue;
        }
        soldier.advanceTo(t);
        if (soldier.pendingPoints().empty()) {
            const std::int32_t action = nextAction(soldier);
            // A soldier who is done no longer keeps the battle open, so it can end when the others
            // are done too.
            if (action == kNoAction) {
                continue;
            }
            // The cast cannot see a negative value: setNextAction allows nothing below -1, and -1
            // has just been ruled out.
            if (static_cast<std::uint32_t>(action) <= t) {
                if (action == 0) {
                    // Scatters the departures over 20 steps. At step 1000 a draw of 37 gives 1000
                    // + 10 + 17 = 1027, and the range is 1010 to 1029.
                    setNextAction(soldier, t + kLeaveDelay + context.random().nextUInt32() % kLeaveSpread);
                } else {
                    leaveTown(context, battle, soldier, t);
                    // Cleared right after the soldier sets off, so that he counts as done at the
                    // end of this path and does not leave a second time.
                    setNextAction(soldier, kNoAction);
                }
            }
        }
        if (!soldier.pendingPoints().empty()) {
            next = earliest(next, soldier.pendingPoints().front().step);
            moving = true;
        } else if (nextAction(soldier) != kNoAction) {
            // Read again rather than taken from above, as the action step may just have been drawn
            // in this run.
            next = earliest(next, static_cast<std::uint32_t>(nextAction(soldier)));
            moving = true;
        }
    }
    battle.ram().advanceTo(t);
    if (!battle.ram().pendingPoints().empty()) {
        next = earliest(next, battle.ram().pendingPoints().front().step);
        moving = true;
    }
    if (!moving) {
        setPhase(battle, kEnded);
        return t + 5;
    }
    return next;
}

// Leads the soldier from where he stands to the camp point, or straight to the camp's centre when
// the town is unknown. A straight way of two points has no inner points, so the random shift does
// not touch it.
void DbTownBattle::leaveTown(RuleContext& context, TownBattle& battle, TownSoldier& soldier, std::uint32_t t)
{
    const Database::Town* town = campTown(battle);
    const float dx = kRouteSpread * (0.5f - context.random().nextFloat());
    const float dy = kRouteSpread * (0.5f - context.random().nextFloat());
    std::vector<Vector2> way = town != nullptr ? wayTo(*town, soldier.position(), campRoad(battle), campPoint(battle))
                                               : std::vector<Vector2>{soldier.position(), campCentre(battle)};
    shiftInnerPoints(way, {dx, dy});
    timePath(soldier, way, kLeavingSpeed, t);
    pathChanged(battle, soldier);
    setWalkerState(battle, soldier, kMovingInTown);
}

void DbTownBattle::remove(RuleContext& context, Database::Town& town)
{
    // The removal is queued as an action instead of being carried out here, while step is still
    // working on the town's battle.
    queueAction(context, new Shared::DbActionTownBattleRemove(&town));
}

// ---- Outcomes ----

std::uint32_t DbTownBattle::giveUp(ServerData& server, TownBattle& battle, std::uint32_t t)
{
    // Turns the column round and ends the siege without a fight. The approach is walked forward
    // this time, from the town outward, and the soldiers copy it once the ram has it.
    std::vector<Vector2> back;
    if (approachPath(battle, columnDepth(rulesOf(server.context()), battle.soldiers().size()), back)) {
        timePath(battle.ram(), back, kColumnSpeed, t, Rounding::Nearest);
        ramPathChanged(battle);
    }
    followRam(server.context(), battle, kMarching);
    Database::Town* town = battle.town();
    if (town != nullptr) {
        writeChronicle(server.context(), town->getWorld(), kChronicleGivenUp, 0, town->region, town->index);
        changeSovereignRatio(server, *town, kDefeatRatio);
    }
    if (phase(battle) <= kSiege) {
        // Reset before the phase moves on, because the siege state may be written only up to the
        // siege phase.
        setSiegeState(battle, kGather);
    }
    setPhase(battle, kWithdrawal);
    if (town != nullptr) {
        town->refreshBattleStatus();
    }
    const auto& ahead = battle.ram().pendingPoints();
    if (!ahead.empty()) {
        // Waits for the last point and not the next one: the soldiers carry the ram's step times,
        // so nothing needs handling before the column has left.
        return ahead.back().step;
    }
    const Database::World* world = town != nullptr ? town->getWorld() : nullptr;
    return (world != nullptr ? world->worldTime() : t) + 1;
}

// Ends the battle as beaten off and lets the survivors flee along the roads. The phase is already
// the withdrawal when their paths are set, so withdraw carries them on from the next run.
void DbTownBattle::ramDestroyed(ServerData& server, TownBattle& battle, std::uint32_t t)
{
    concludeBattle(server, battle, kChronicleBeatenOff, kDefeatRatio);
    Database::Town* town = campTown(battle);
    const Database::Building* camp = TownBattleFields::camp(battle);
    const bool known = town != nullptr && camp != nullptr && camp->road >= 0 &&
                       static_cast<std::size_t>(camp->road) < town->map.roads().segmentCount();
    // Without a known camp road there is no exit to search from, and the whole army counts as
    // lost.
    if (!known) {
        for (TownSoldier& soldier : battle.soldiers()) {
            setHitPoints(battle, soldier, 0.0f);
        }
        return;
    }
    const Database::TownMap& map = town->map.roads();
    const auto campId = static_cast<std::uint16_t>(camp->road);
    const Database::RoadSegment* campSegment = map.presentSegment(campId);
    const std::uint32_t kind = campSegment != nullptr ? campSegment->type() : kNoKind;
    const RetreatRoads roads = searchRetreatRoads(map, exitSegment(map, campId, kind));
    for (TownSoldier& soldier : battle.soldiers()) {
        if (!alive(soldier)) {
            // Levels hit points that have fallen below zero to exactly 0.
            setHitPoints(battle, soldier, 0.0f);
            continue;
        }
        std::vector<Vector2> way;
        // A soldier with no road to take keeps the path and state he had; the others are not
        // affected.
        if (!retreatPath(server.context(), *town, roads, soldier.position(), way)) {
            continue;
        }
        timePath(soldier, way, kTownSpeed, t);
        pathChanged(battle, soldier);
        setWalkerState(battle, soldier, kMovingInTown);
    }
}

void DbTownBattle::armyDestroyed(ServerData& server, TownBattle& battle, std::uint32_t t)
{
    concludeBattle(server, battle, kChronicleBeatenOff, kDefeatRatio);
    std::vector<Vector2> back;
    // Only the ram is left to move, and its way out keeps the withdrawal running. Without a way it
    // stays where it is, and withdraw can end the battle once it has no points left.
    if (ramRetreatPath(battle, back)) {
        timePath(battle.ram(), back, kColumnSpeed, t);
        ramPathChanged(battle);
    }
}

void DbTownBattle::armyLostInTown(ServerData& server, TownBattle& battle, std::uint32_t)
{
    concludeBattle(server, battle, kChronicleBeatenOff, kDefeatRatio);
}

void DbTownBattle::plunderTown(Database::Town& town)
{
    // The subtraction from 0u forms the negative amount in unsigned arithmetic, where it wraps
    // instead of overflowing: 500 becomes 4294966796.
    town.bookTreasury(0u - town.upgrades.value);
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    // The sum covers every good, including the two that are not plundered, and is kept in 64 bits
    // so that adding and doubling cannot overflow 32.
    std::uint64_t allowance = 0;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        allowance += market->valueC(good);
    }
    allowance *= 2;
    // Takes from the largest stock each time. With an allowance of 100 and stocks of 80, 50 and
    // 10, the 80 go whole, the 50 drop to 30 and the 10 stay. Each round empties a good or
    // returns, so the loop ends.
    for (;;) {
        std::uint32_t largest = kGoodCount;
        for (std::uint32_t good = kFirstPlunderedGood; good < kGoodCount; ++good) {
            // The first candidate is taken without a comparison, since kGoodCount is no valid
            // good; of equal stocks the one with the lower number is kept.
            if (largest == kGoodCount || market->amount(good) > market->amount(largest)) {
                largest = good;
            }
        }
        const std::uint32_t stock = market->amount(largest);
        // Nothing left to take.
        if (stock == 0) {
            return;
        }
        // A stock equal to the allowance is emptied too. The allowance is then 0, and the next
        // round either finds nothing or writes a stock back undiminished and returns.
        if (stock <= allowance) {
            market->setGoods(largest, 0, 0.0f);
            allowance -= stock;
            continue;
        }
        // The allowance is smaller than the stock here, so the cast to 32 bits loses nothing and
        // the difference cannot wrap.
        market->setGoods(largest, stock - static_cast<std::uint32_t>(allowance), kKeepPrice);
        return;
    }
}

// Finds the sovereign by the town's region, not by an entry for the town as siege does, and
// changes only the first match. Without a world or a match nothing is changed or sent.
void DbTownBattle::changeSovereignRatio(ServerData& server, Database::Town& town, float x)
{
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& sovereign : world->sovereigns()) {
        if (sovereign && sovereign->region() == town.region) {
            sovereign->setRatio(std::clamp(sovereign->ratio() + x, 0.0f, kHighestRatio));
            // Posted after the ratio is set, so the message refers to a sovereign that already
            // holds the new value.
            post(server, new ObjectMessage<Database::Sovereign>(MessageCode::SovereignRatioChanged, sovereign.get(),
                                                                kSovereignMessageValue));
            return;
        }
    }
}

} // namespace Server
