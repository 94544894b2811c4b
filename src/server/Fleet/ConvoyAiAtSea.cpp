#include "server/Fleet/ConvoyAiAtSea.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMapIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::SeaMapCell;
using Database::Trader;
using Shared::kOrderEscort;
using Shared::kOrderFollowing;
using Shared::kOrderNone;
using Shared::kOrderTradingB;

// The pirates' owner kinds.
constexpr std::uint32_t kPirateClan = Trader::kFirstPirateKind;
constexpr std::uint32_t kPirateWithHideout = Trader::kFirstPirateKind + 1;
constexpr std::uint32_t kRoamingPirate = Trader::kLastPirateKind;
static_assert(kPirateWithHideout + 1 == kRoamingPirate);

// Activity states (the record's mode word).
constexpr std::uint32_t kActivityUnderOrder = 7;
constexpr std::uint32_t kActivityRepairingAtSea = 9;

// Two convoys closer than this many cells meet.
constexpr std::int64_t kMeetingDistance = 2;

// The pursuit's delays.
constexpr std::int32_t kPursuitEnds = -1;
constexpr std::int32_t kPursuitStopped = 0;
constexpr std::int32_t kPursuitSoon = 1;
constexpr std::int32_t kPursuitAtRest = 3;
constexpr std::int32_t kPursuitLater = 4;
constexpr std::int32_t kPursuitOutOfSight = 8;
constexpr std::int32_t kPursuitNoMeeting = 10;
// A pursuer that cuts the first leg short looks again this many steps before the followed convoy
// gets there.
constexpr std::int32_t kPursuitMargin = 2;
// On a later leg a pursuer nearer the meeting point than this looks again in kPursuitSoon steps.
constexpr float kPursuitNearSteps = 4.0f;
// On the first leg a pursuer within this many of its steps of the meeting point sets its course
// beyond it, this many times as far again.
constexpr float kPursuitCloseSteps = 2.0f;
constexpr std::int64_t kPursuitOvershoot = 4;

// The escort's delays.
constexpr std::uint32_t kEscortOffMap = 1;
constexpr std::uint32_t kEscortChasing = 1;
constexpr std::uint32_t kEscortFoundPrey = 4;
constexpr std::uint32_t kEscortWatching = 2;
constexpr std::uint8_t kChaseLost = 4;
constexpr std::uint8_t kChaseBattle = 8;
constexpr std::uint8_t kChaseOnCourse = 1;
constexpr std::uint8_t kChaseNewCourse = 2;

constexpr std::int32_t kRepairSteps = 8;

bool onMap(const Convoy& convoy) { return convoy.mover().isLinked(); }

bool underWay(const Convoy& convoy)
{
    return convoy.mover().route() != nullptr && convoy.mover().routeIndex() != Database::Mover::kStopped;
}

bool barredFromRivers(const Convoy& convoy) { return (convoy.flagWord() & Convoy::kShipLacksFlagBit) != 0; }

bool piracyFlag(const Convoy& convoy) { return (convoy.flagWord() & Convoy::kStateFlag) != 0; }

bool ownedByPlayer(const Convoy& convoy) { return Database::isHumanPlayer(convoy.owner()); }

bool isPirateKind(std::uint32_t kind) { return kind >= Trader::kFirstPirateKind && kind <= Trader::kLastPirateKind; }

bool isComputerKind(std::uint32_t kind) { return kind == Trader::kTownTrader || kind == Trader::kComputerMerchant; }

std::int64_t squaredDistance(SeaMapCell a, SeaMapCell b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

bool inRiverArea(RuleContext& context, SeaMapCell cell) { return context.navMap().isInRedirectArea(cell); }

// Where the convoy is bound: the last point of its route, or its cell without a route. None for
// a route of a single point.
std::optional<SeaMapCell> destinationOf(const Convoy& convoy)
{
    const Database::Route* route = convoy.mover().route();
    if (route == nullptr) {
        return convoy.mover().cell();
    }
    if (route->points().size() >= 2) {
        return route->points().back();
    }
    return std::nullopt;
}

// The order mode ends (its change bit only when it really changes).
void endOrder(Convoy& convoy)
{
    if (convoy.state() != kOrderNone) {
        convoy.setState(kOrderNone);
    }
}

void stop(ServerData& server, Convoy& convoy) { queueAction(server, new ServerActionConvoyStop(server, &convoy)); }

void clearFollow(ServerData& server, Convoy& convoy)
{
    queueAction(server, new ServerActionConvoyFollow(server, &convoy, nullptr));
}

void sailTo(ServerData& server, Convoy& convoy, SeaMapCell cell)
{
    queueAction(server, new ServerActionConvoyMove(server, &convoy, nullptr, cell));
}

// The range of cells a computed course may point at: the navigation map's grid, or the whole
// cell range for a map without cells.
struct CellBounds {
    double maxX = 0xFFFF;
    double maxY = 0xFFFF;
};

CellBounds mapBounds(const Shared::NavMap& navMap)
{
    CellBounds bounds;
    if (navMap.waterGrid.width > 0 && navMap.waterGrid.height > 0) {
        bounds.maxX = navMap.waterGrid.width - 1;
        bounds.maxY = navMap.waterGrid.height - 1;
    }
    return bounds;
}

// A cell from coordinates that may lie off the map: they are kept on it.
SeaMapCell clampedCell(const Shared::NavMap& navMap, double x, double y)
{
    const CellBounds bounds = mapBounds(navMap);
    return SeaMapCell{static_cast<std::uint16_t>(std::clamp(x, 0.0, bounds.maxX)),
                      static_cast<std::uint16_t>(std::clamp(y, 0.0, bounds.maxY))};
}

float cellLength(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

// The town at the cell, the first of the world's list there.
Database::Town* townAt(RuleContext& context, SeaMapCell cell) { return firstTownAt(context.currentWorld(), cell); }

} // namespace

// ---- Pursuit ----

MeetingPoint predictMeeting(const Shared::NavMap& navMap, SeaMapCell pursuer, float pursuerSpeed, SeaMapCell followed,
                            float followedSpeed, std::span<const SeaMapCell> routePoints, float speedFactor)
{
    const float vP = pursuerSpeed;
    const float vF = followedSpeed;
    if (!(vP > 0.0f) || !(vF > 0.0f)) {
        // Without both speeds no time to a route point can be told: the course stays.
        return {followed, kPursuitSoon};
    }
    const float px = pursuer.x;
    const float py = pursuer.y;
    SeaMapCell a = followed;
    float sailed = 0.0f; // the followed convoy's way from its cell to the route point
    bool firstLeg = true;
    for (const SeaMapCell w : routePoints) {
        const float ax = a.x;
        const float ay = a.y;
        const float legX = static_cast<float>(w.x) - ax;
        const float legY = static_cast<float>(w.y) - ay;
        const float leg = cellLength(legX, legY);
        sailed += leg;
        const float toPursuerX = px - ax;
        const float toPursuerY = py - ay;
        const float pursuerWay = cellLength(static_cast<float>(w.x) - px, static_cast<float>(w.y) - py);
        if (sailed / vF > pursuerWay / vP) {
            // The followed convoy needs longer to reach the route point: they meet on this leg.
            const float apart = cellLength(toPursuerX, toPursuerY);
            if (!(leg > 0.0f) || !(apart > 0.0f)) {
                // The pursuer stands on the leg's start, or the leg has no direction.
                return {a, kPursuitSoon};
            }
            const float ux = legX / leg;
            const float uy = legY / leg;
            const float c = (ux * toPursuerX + uy * toPursuerY) / apart;
            if (c == 0.0f) {
                // The pursuer lies square to the leg: no way along it can be told.
                return {a, kPursuitSoon};
            }
            const float g = firstLeg ? apart * vF / (vF + vP)
                                     : (apart - (sailed - leg) * vP / vF) * vF / (vF + vP);
            const float moveX = ux * g / c;
            const float moveY = uy * g / c;
            if (!std::isfinite(moveX) || !std::isfinite(moveY)) {
                // Nor can a way beyond any number of cells.
                return {a, kPursuitSoon};
            }
            a = clampedCell(navMap, static_cast<double>(a.x) + std::trunc(static_cast<double>(moveX)),
                            static_cast<double>(a.y) + std::trunc(static_cast<double>(moveY)));
            if (firstLeg) {
                const float close = kPursuitCloseSteps * speedFactor * vP;
                if (static_cast<float>(squaredDistance(pursuer, a)) < close * close) {
                    // Close enough: aim beyond the meeting point, so as not to stop short of it.
                    const std::int64_t beyondX = a.x + kPursuitOvershoot * (std::int64_t{a.x} - pursuer.x);
                    const std::int64_t beyondY = a.y + kPursuitOvershoot * (std::int64_t{a.y} - pursuer.y);
                    return {clampedCell(navMap, static_cast<double>(beyondX), static_cast<double>(beyondY)),
                            kPursuitSoon};
                }
                return {a, kPursuitNoMeeting};
            }
            const float stepsAway = vP * (g / c) * 0.5f / speedFactor;
            return {a, stepsAway < kPursuitNearSteps ? kPursuitSoon : kPursuitLater};
        }
        if (firstLeg && leg > 1.0f) {
            // The pursuer may cut the first leg short where it comes nearest to it.
            const float ux = legX / leg;
            const float uy = legY / leg;
            const float z = ux * toPursuerX + uy * toPursuerY;
            if (z > 0.0f && z < leg) {
                const float footX = ax + z * ux;
                const float footY = ay + z * uy;
                if (z / vF > cellLength(footX - px, footY - py) / vP) {
                    const float steps = z / vF;
                    // The followed convoy's steps to the foot point less the margin, 1 to 10.
                    std::int32_t delay = kPursuitNoMeeting;
                    if (steps < static_cast<float>(kPursuitNoMeeting + kPursuitMargin + 1)) {
                        delay = std::max(static_cast<std::int32_t>(steps) - kPursuitMargin, kPursuitSoon);
                    }
                    return {clampedCell(navMap, std::trunc(static_cast<double>(footX)),
                                        std::trunc(static_cast<double>(footY))),
                            delay};
                }
            }
        }
        a = w;
        firstLeg = false;
    }
    return {a, kPursuitNoMeeting};
}

std::int32_t pursueConvoy(ServerData& server, Convoy& convoy)
{
    if (convoy.owner() == nullptr || convoy.state() != kOrderFollowing) {
        return kPursuitEnds;
    }
    Convoy* followed = convoy.followTarget();
    const bool reachable = followed != nullptr && onMap(*followed) &&
                           (!barredFromRivers(convoy) || !inRiverArea(server.context(), followed->mover().cell()));
    if (!reachable) {
        if (ownedByPlayer(convoy)) {
            endOrder(convoy);
            stop(server, convoy);
        }
        return kPursuitEnds;
    }
    if (!onMap(convoy)) {
        return kPursuitNoMeeting;
    }
    const float pursuerSpeed = convoy.mover().speed();
    if (!(pursuerSpeed > 0.0f)) {
        clearFollow(server, convoy);
        return kPursuitSoon;
    }
    Convoy& target = *followed;
    const SeaMapCell here = convoy.mover().cell();
    const SeaMapCell there = target.mover().cell();
    const std::int64_t distance = squaredDistance(here, there);

    if (distance < kMeetingDistance * kMeetingDistance) {
        endOrder(convoy);
        clearFollow(server, convoy);
        if (canAttack(convoy, target)) {
            startSeaBattle(server, &convoy, &target);
            if (target.followTarget() == &convoy) {
                clearFollow(server, target);
            }
            clearFollow(server, convoy);
            stop(server, convoy);
        }
        return kPursuitEnds;
    }

    const std::int64_t sight = server.rules().seaMapMovement.rangeOfVision2;
    if (distance > sight * sight && target.owner() != convoy.owner()) {
        if (!underWay(convoy)) {
            if (!friendNear(server.context(), target, *convoy.owner())) {
                // Out of sight of the owner's every convoy: the trail is lost.
                clearFollow(server, convoy);
                if (ownedByPlayer(convoy)) {
                    endOrder(convoy);
                }
                stop(server, convoy);
                return kPursuitStopped;
            }
            moveConvoyToCell(server, convoy, there);
        }
        return kPursuitOutOfSight;
    }

    const float targetSpeed = target.mover().speed();
    const Database::Route* route = target.mover().route();
    if (!underWay(target) || !(targetSpeed > 0.0f)) {
        moveConvoyToCell(server, convoy, there);
        return kPursuitAtRest;
    }
    const auto& points = route->points();
    const std::size_t from = std::min<std::size_t>(target.mover().routeIndex(), points.size());
    const float speedFactor = -server.seaMap().rules().seaMapMovement.speedFactor;
    const MeetingPoint meeting = predictMeeting(server.context().navMap(), here, pursuerSpeed, there, targetSpeed,
                                                std::span(points).subspan(from), speedFactor);
    moveConvoyToCell(server, convoy, meeting.cell);
    return meeting.delay;
}

bool canAttack(const Convoy& attacker, const Convoy& defender)
{
    const Trader* a = attacker.owner();
    const Trader* d = defender.owner();
    if (a == nullptr || d == nullptr || a == d) {
        return false;
    }
    switch (a->kind) {
    case Trader::kTownTrader:
    case Trader::kComputerMerchant:
        return true;
    case kPirateClan:
    case kRoamingPirate:
        return isPirateKind(d->kind);
    case kPirateWithHideout:
        // A pirate whose hideout goes with him spares the players.
        return d->kind != Trader::kHumanPlayer;
    case Trader::kHumanPlayer:
        return piracyFlag(attacker) || isPirateKind(d->kind);
    default:
        return false;
    }
}

bool friendNear(RuleContext& context, const Convoy& convoy, const Trader& trader)
{
    if (!onMap(convoy)) {
        return false;
    }
    const std::int64_t sight = context.rules().seaMapMovement.rangeOfVision2;
    const SeaMapCell here = convoy.mover().cell();
    return std::any_of(trader.convoys.begin(), trader.convoys.end(), [&](const auto& own) {
        return own && squaredDistance(here, own->mover().cell()) < sight * sight;
    });
}

void moveConvoyToCell(ServerData& server, Convoy& convoy, SeaMapCell target)
{
    if (const std::optional<SeaMapCell> bound = destinationOf(convoy);
        bound && squaredDistance(*bound, target) < kMeetingDistance * kMeetingDistance) {
        return;
    }
    if (barredFromRivers(convoy)) {
        server.context().navMap().applyRedirectArea(target);
    }
    sailTo(server, convoy, target);
}

// ---- Escort and patrol ----

std::uint32_t escortStep(Convoy& convoy, ServerData& server)
{
    if (convoy.state() != kOrderEscort) {
        return 0;
    }
    const std::uint32_t now = server.simulation().currentStep();
    if (!onMap(convoy)) {
        return now + kEscortOffMap;
    }
    if (convoy.followTarget() != nullptr) {
        return now + kEscortChasing + chaseFollowedConvoy(server, convoy);
    }
    if (patrolScan(convoy, server)) {
        return now + kEscortFoundPrey;
    }
    return now + kEscortWatching;
}

bool patrolScan(Convoy& convoy, ServerData& server)
{
    const Database::Mover& node = convoy.mover();
    const Shared::SeaMapIndex* index = server.seaMap().index();
    if (!node.isLinked() || index == nullptr) {
        return false;
    }
    const std::int64_t radius = server.rules().seaMapMovement.rangeOfVision1;
    const SeaMapCell here = node.cell();
    const bool piracy = piracyFlag(convoy);
    const auto& convoys = index->convoys();
    // The first convoy nearby that is prey and is not sailing away is chased.
    const auto chases = [&](const Database::SeaMapNode& other) {
        if (other.listId() < 0 || static_cast<std::size_t>(other.listId()) >= convoys.size()) {
            return false;
        }
        Convoy* prey = convoys[static_cast<std::size_t>(other.listId())].get();
        if (prey == nullptr || prey == &convoy || squaredDistance(here, other.cell()) > radius * radius) {
            return false;
        }
        const Trader* owner = prey->owner();
        if (owner == nullptr) {
            return false;
        }
        const bool isPrey =
            piracy ? isComputerKind(owner->kind) && prey->state() <= kOrderTradingB : isPirateKind(owner->kind);
        return isPrey && followIfApproaching(convoy, server.context(), *prey);
    };
    // Along next the columns fall, along prev they rise.
    const std::int64_t x = here.x;
    for (const Database::SeaMapNode* other = node.next(); other != nullptr && x - other->cell().x <= radius;
         other = other->next()) {
        if (chases(*other)) {
            return true;
        }
    }
    for (const Database::SeaMapNode* other = node.prev(); other != nullptr && other->cell().x - x <= radius;
         other = other->prev()) {
        if (chases(*other)) {
            return true;
        }
    }
    return false;
}

bool followIfApproaching(Convoy& escort, RuleContext& context, Convoy& other)
{
    if (underWay(other)) {
        const SeaMapCell at = other.mover().cell();
        const SeaMapCell next = other.mover().currentTarget();
        const SeaMapCell from = escort.mover().cell();
        const std::int64_t towardsEscort =
            (std::int64_t{from.x} - at.x) * (std::int64_t{next.x} - at.x) +
            (std::int64_t{from.y} - at.y) * (std::int64_t{next.y} - at.y);
        if (towardsEscort <= 0) {
            return false;
        }
    }
    // The shared change alone: the escort keeps its escort order while it chases.
    context.actions().push(new Shared::DbActionFollowConvoy(&escort, &other));
    return true;
}

std::uint8_t chaseFollowedConvoy(ServerData& server, Convoy& convoy)
{
    Convoy* prey = convoy.followTarget();
    if (prey == nullptr || !onMap(*prey)) {
        stop(server, convoy);
        clearFollow(server, convoy);
        return kChaseLost;
    }
    const SeaMapCell at = prey->mover().cell();
    if (squaredDistance(convoy.mover().cell(), at) < kMeetingDistance * kMeetingDistance) {
        if (prey->followTarget() == &convoy) {
            prey->setTargetPosition(prey->targetCell());
            prey->setTargetTown(nullptr);
            clearFollow(server, *prey);
        }
        clearFollow(server, convoy);
        stop(server, convoy);
        startSeaBattle(server, &convoy, prey);
        return kChaseBattle;
    }
    if (underWay(*prey)) {
        SeaMapCell meeting;
        if (!canInterceptConvoy(server.context().navMap(), *prey, convoy, meeting)) {
            clearFollow(server, convoy);
            stop(server, convoy);
            return kChaseLost;
        }
        if (const std::optional<SeaMapCell> bound = destinationOf(convoy);
            bound && squaredDistance(*bound, meeting) <= kMeetingDistance * kMeetingDistance) {
            return kChaseOnCourse;
        }
        sailTo(server, convoy, meeting);
        return kChaseNewCourse;
    }
    const Database::Route* route = convoy.mover().route();
    if (route != nullptr && !route->points().empty() && route->points().back() == at) {
        return kChaseOnCourse;
    }
    sailTo(server, convoy, at);
    return kChaseNewCourse;
}

// ---- Repair at sea ----

std::int32_t repairAtSea(ServerData& server, Convoy& convoy)
{
    // A convoy that has left its repair (a battle has begun, say) is no longer patched here.
    if (convoy.mode() != kActivityRepairingAtSea) {
        return 0;
    }
    bool repaired = false;
    for (const auto& ship : convoy.ships()) {
        if (ship && ship->repairStep(server.seaMap().wearPerStep(ship->type()))) {
            repaired = true;
        }
    }
    if (repaired) {
        convoy.updateCondition();
        return kRepairSteps;
    }
    convoy.setMode(kActivityUnderOrder);
    const SeaMapCell destination = convoy.targetCell();
    queueAction(server,
                new ServerActionConvoyMove(server, &convoy, townAt(server.context(), destination), destination));
    if (ownedByPlayer(convoy)) {
        if (SyncSet* set = server.clients().syncSet()) {
            set->addConvoy(&convoy);
        }
    }
    return 0;
}

} // namespace Server::DbAccess
