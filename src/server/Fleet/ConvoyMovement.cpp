/*
 * Runs one step of the sea map and decides what becomes of whatever arrives. Storms move first and
 * mark the nodes within their circle, so that the convoys, stepped next, can read and clear the
 * mark in the same step; treks come last. A convoy still under way wears its ships and may plan a
 * course round a storm. One whose route has ended is stopped and handled by the town at its cell,
 * by frost or a blockade there, and by its order. Orders and notices change on the record at once,
 * while stops, entries into port and storm removals are queued as actions and take effect later.
 */
#include "server/Fleet/ConvoyMovement.h"

#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Players/MessageActions.h"
#include "server/Trade/TradeRoutes.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldRules.h"
#include "server/World/WorldWeather.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Captain/DbActionCaptainUpdateSkill.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Convoy/DbActionConvoyEvade.h"
#include "shared/DbAction/Convoy/DbActionConvoyTargetPos.h"
#include "shared/DbAction/Game/DbActionGameStormRemove.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMapIndex.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server {

namespace {

using Shared::kOrderEscort;
using Shared::kOrderExpedition;
using Shared::kOrderFollowing;
using Shared::kOrderGuarding;
using Shared::kOrderNone;
using Shared::kOrderPiracy;
using Shared::kOrderRaider;
using Shared::kOrderTradeRoute;
using Shared::kOrderTradingA;
using Shared::kOrderTradingB;

// Order modes (the convoy record's state word).

// Activity states (the record's mode word).
constexpr std::uint32_t kActivityIdle = 3;
constexpr std::uint32_t kActivityRepairingAtSea = 9;

// The convoy's notice byte.
constexpr std::uint8_t kNoticeLowCondition = 0x2;
constexpr std::uint8_t kNoticeRouteBroken = 0x8;

// A storm-avoidance counter of this many steps follows each step in a storm.
constexpr std::uint8_t kStormAvoidanceSteps = 127;
// A computer's ship at this many hit points or fewer no longer wears.
constexpr std::uint32_t kComputerWearFloor = 19;
// Wear counts in 1/32768 of a hit point.
constexpr std::uint32_t kWearUnit = Database::Ship::kWearUnit;
// What a ship's wear reports: some ship fell below a tenth, or below a hundredth.
constexpr std::uint32_t kHullLow = static_cast<std::uint32_t>(Database::Ship::HullState::BelowTenth);
// Tested as a bit, like the one above: the results of a convoy's ships are ORed together, so one
// ship in that state is enough to set it.
constexpr std::uint32_t kHullWrecked = 0x2;

// The evasion's circle of twelve points around a storm, 30 degrees apart.
constexpr int kCirclePoints = 12;
constexpr double kCircleStepRadians = 3.14159265358979323846 / 6.0;


bool frozen(const Database::Town& town) { return (town.status.flagWord & Database::Town::kFrozenHarbour) != 0; }
bool riverTown(const Database::Town& town) { return (town.stickyFlags() & Database::Town::kRiverTown) != 0; }
bool barredFromRivers(const Database::Convoy& convoy)
{
    return (convoy.flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
}
// Null both for a town without its data part and for one that no convoy blockades, so callers need
// a single test.
Database::Convoy* blockaderOf(const Database::Town& town)
{
    return town.dataPart ? town.dataPart->blockade.get() : nullptr;
}
// False for a convoy without an owner, which therefore wears by the rule for computer ships.
bool ownedByPlayer(const Database::Convoy& convoy)
{
    return convoy.owner() != nullptr && convoy.owner()->kind == Database::Trader::kHumanPlayer;
}

void addToSyncSet(ServerData& server, Database::Convoy& convoy)
{
    if (SyncSet* set = server.clients().syncSet()) {
        set->addConvoy(&convoy);
    }
}

// The order mode ends (change bit 1 only when it really changes).
void endOrder(Database::Convoy& convoy)
{
    if (convoy.state() != kOrderNone) {
        convoy.setState(kOrderNone);
    }
}

// Worked in 64 bits: with differences of 65535 on both axes the sum is 8,589,672,450, which does
// not fit in 32. The root is never taken, so callers compare with a squared radius or with another
// squared distance.
std::int64_t squaredDistance(Database::SeaMapCell a, Database::SeaMapCell b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The town the convoy's route ended in: its target when it lies at the convoy's cell, else the
// first town of the world there. Hideouts are met at sea.
Database::Town* arrivalTown(const Database::Convoy& convoy, const Database::World* world)
{
    const Database::SeaMapCell cell = convoy.mover().cell();
    if (Database::Town* target = convoy.getTargetTown(); target != nullptr && target->mapNode.cell() == cell) {
        return target;
    }
    return DbAccess::firstTownAt(world, cell);
}

// The nearest town (squared cell distance, the earliest of the list on ties) that passes the test.
template <class Accept>
Database::Town* nearestTown(const Database::World& world, Database::SeaMapCell from, Accept accept)
{
    Database::Town* best = nullptr;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const auto& town : world.towns()) {
        if (!town || !accept(*town)) {
            continue;
        }
        const std::int64_t distance = squaredDistance(from, town->mapNode.cell());
        if (distance < bestDistance) {
            best = town.get();
            bestDistance = distance;
        }
    }
    return best;
}

// A cell of the map from a coordinate that may lie off it.
std::uint16_t cellCoordinate(double value)
{
    // Written as a negated comparison so that a value that is not a number also gives 0. Both ends
    // are clamped before the cast, because converting a double outside the target's range is
    // undefined; within it the fraction is dropped, so 12.9 becomes 12.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 65535.0) {
        return 0xFFFF;
    }
    return static_cast<std::uint16_t>(value);
}

// ---- The step of a convoy ----

// A player's ships wear with warnings; the convoy stops for a repair at sea when a ship is nearly
// wrecked.
void wearPlayerShips(ServerData& server, const ServerSeaMap& seaMap, Database::Convoy& convoy, bool inStorm)
{
    std::uint32_t reported = 0;
    const auto& ships = convoy.ships();
    for (std::size_t i = ships.size(); i-- > 0;) {
        Database::Ship* ship = ships[i].get();
        if (ship == nullptr) {
            continue;
        }
        const std::uint16_t wear = inStorm ? seaMap.stormWearPerStep(ship->type()) : seaMap.wearPerStep(ship->type());
        reported |= static_cast<std::uint32_t>(ship->applyWear(wear));
    }
    convoy.updateCondition();
    // The notice bit doubles as a latch: while it is set, further low readings neither set it
    // again nor put the convoy into the sync set.
    if ((reported & kHullLow) != 0 && (convoy.byteN() & kNoticeLowCondition) == 0) {
        convoy.setByteN(static_cast<std::uint8_t>(convoy.byteN() | kNoticeLowCondition));
        addToSyncSet(server, convoy);
    }
    // The mode is the guard here. Once it says repairing, later steps with a wrecked ship do not
    // insert another event or queue another stop.
    if ((reported & kHullWrecked) != 0 && convoy.mode() != kActivityRepairingAtSea) {
        convoy.setMode(kActivityRepairingAtSea);
        insertEventIn<LogicEvent<Database::Convoy, kConvoyRepairAtSea>>(server, 0, &convoy);
        // The stop points the convoy at its own cell; the destination is kept for later.
        const Database::SeaMapCell destination = convoy.targetCell();
        // The order of these two actions matters. The stop overwrites the target position, and the
        // update behind it puts back the destination read above; the other way round, the convoy's
        // own cell would remain as its target.
        queueAction(server, new ServerActionConvoyStop(server, &convoy));
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyTargetPos>(server, &convoy, destination));
        addToSyncSet(server, convoy);
    }
}

// Other owners' ships wear one hit point at a time and never below the floor.
void wearComputerShips(const ServerSeaMap& seaMap, Database::Convoy& convoy, bool inStorm)
{
    for (const auto& ship : convoy.ships()) {
        if (!ship) {
            continue;
        }
        const std::uint16_t wear = inStorm ? seaMap.stormWearPerStep(ship->type()) : seaMap.wearPerStep(ship->type());
        // The sum is taken in 32 bits before the test. With 32,700 stored and a wear of 100 it is
        // 32,800: the ship loses one hit point and 32 is kept. A ship at 20 hit points can still
        // fall to 19, but at 19 the 32,800 is stored unreduced.
        std::uint32_t total = std::uint32_t{ship->wear()} + wear;
        if (total >= kWearUnit && ship->hitPoints() > kComputerWearFloor) {
            ship->loseHitPoint();
            total %= kWearUnit;
        }
        // Above the floor nothing is taken off: the accumulator runs on in its 16 bits.
        ship->setWear(static_cast<std::uint16_t>(total));
    }
    convoy.updateCondition();
}

// One step of one convoy: train the captain, advance, then either arrive or take storm and wear. A
// step that ends in an arrival causes no wear and leaves the storm counter as it was.
void stepConvoy(ServerSeaMap& seaMap, ServerData& server, Database::Convoy& convoy)
{
    Database::Mover& mover = convoy.mover();
    // Without a route the convoy is not under way, and its captain learns nothing.
    if (Database::Captain* captain = convoy.captain(); captain != nullptr && mover.route() != nullptr) {
        if (DbAccess::trainCaptainNavigation(*captain)) {
            // The skill goes to the clients as a whole number with its fraction cut off, and only
            // when the training reports a change worth sending.
            const float skill = captain->getSkill(Database::Captain::kSailingSkill);
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionCaptainUpdateSkill>(
                                    server, captain, static_cast<std::uint8_t>(static_cast<std::int32_t>(skill))));
        }
    }
    if (mover.advance()) {
        seaMap.onArrival(convoy);
    } else {
        // The mark was set earlier in this same step by flagStormArea, after the storms had moved.
        const bool inStorm = mover.removeFlag() != 0;
        if (inStorm) {
            const std::uint32_t order = convoy.state();
            // A counter of 0 means the convoy has just met the storm. The first step inside plans
            // the detour and sets the counter to 127; further steps inside find it above 0 and
            // only renew it. After that, 127 steps out of storms must pass before a new detour can
            // be planned. The counter runs for every order, though only the trading ones evade.
            if (convoy.byteM() == 0 &&
                (order == kOrderTradingA || order == kOrderTradingB || order == kOrderTradeRoute)) {
                DbAccess::evadeStorm(server, convoy);
            }
            convoy.setByteM(kStormAvoidanceSteps);
        } else if (convoy.byteM() > 0) {
            convoy.setByteM(static_cast<std::uint8_t>(convoy.byteM() - 1));
        }
        if (ownedByPlayer(convoy)) {
            wearPlayerShips(server, seaMap, convoy, inStorm);
        } else {
            wearComputerShips(seaMap, convoy, inStorm);
        }
    }
    // Cleared on both paths, arrival included. A mark left standing would count as a storm in the
    // next step, even if none reached the convoy.
    mover.setRemoveFlag(0);
}

// ---- Arrivals ----

void arriveAtSea(ServerSeaMap& seaMap, ServerData& server, Database::Convoy& convoy)
{
    switch (convoy.state()) {
    case kOrderNone:
        if (!ownedByPlayer(convoy)) {
            return;
        }
        // With a target set, the stop may be a visit to a hideout; without one, the convoy was
        // sent to a bare cell and picks up what floats there.
        if (convoy.targetTown() != nullptr) {
            DbAccess::checkHideoutArrival(convoy, seaMap);
        } else {
            DbAccess::collectFlotsamAt(seaMap, convoy);
        }
        return;
    case kOrderTradingA:
    case kOrderTradingB: {
        // The route ended short of the town, so the convoy is first sent on to the same target.
        // Only if that fails does it look for another port.
        if (Database::Town* target = convoy.getTargetTown();
            target != nullptr && DbAccess::sendConvoyTo(server, convoy, target, target->mapNode.cell())) {
            return;
        }
        const Database::World* world = seaMap.world();
        if (world == nullptr) {
            return;
        }
        const bool barred = barredFromRivers(convoy);
        // The substitute must have a harbour, be free of ice and of any blockade, and not lie on a
        // river if the convoy is barred from rivers. When no town qualifies, the convoy stays
        // where it is with its order unchanged.
        Database::Town* port = nearestTown(*world, convoy.mover().cell(), [barred](const Database::Town& town) {
            return (town.stickyFlags() & Database::Town::kNoHarbour) == 0 && !(barred && riverTown(town)) &&
                   !frozen(town) && blockaderOf(town) == nullptr;
        });
        if (port != nullptr) {
            DbAccess::sendConvoyTo(server, convoy, port, port->mapNode.cell());
        }
        return;
    }
    case kOrderTradeRoute:
        // A trade route that ends in open water is broken off: the convoy falls idle without an
        // order, loses its target and carries the notice for a broken route.
        convoy.setState(kOrderNone);
        if (convoy.mode() != kActivityIdle) {
            convoy.setMode(kActivityIdle);
        }
        // Dropping the followed convoy drops the target town too; the clients drop both alike.
        convoy.setFollowTarget(nullptr);
        queueAction(server, new ServerActionConvoyFollow(server, &convoy, nullptr));
        if ((convoy.byteN() & kNoticeRouteBroken) == 0) {
            convoy.setByteN(static_cast<std::uint8_t>(convoy.byteN() | kNoticeRouteBroken));
        }
        addToSyncSet(server, convoy);
        return;
    case kOrderExpedition:
        DbAccess::arriveAtMapEdge(seaMap, convoy);
        return;
    default:
        return;
    }
}

// Reached when the harbour is frozen or blockaded by another owner's convoy. A fight against the
// blockader is tried first; if none is allowed or none starts, the order decides. canBreakBlockade
// refuses frozen towns, so ice always leads on to the switch.
void arriveAtHostileTown(ServerData& server, Database::Convoy& convoy, Database::Town& town)
{
    if (blockaderOf(town) != nullptr && DbAccess::canBreakBlockade(convoy, town) &&
        DbAccess::startBlockadeBattle(town, server, convoy, false)) {
        return;
    }
    switch (convoy.state()) {
    case kOrderNone:
        if (frozen(town) && ownedByPlayer(convoy)) {
            sendUserMessage(server.context(), convoy.owner(), 0, UserMessage::HarbourFrozen, town.index, 0);
        }
        return;
    case kOrderTradingA:
    case kOrderTradingB:
        // The expected arrival is withdrawn while the old target still stands and entered again
        // once the new one is chosen. Changing the target in between keeps the entry in step with
        // where the convoy is really bound.
        server.seaMap().unregisterIncoming(convoy);
        DbAccess::retargetComputerConvoy(server, convoy);
        server.seaMap().registerIncoming(convoy);
        return;
    case kOrderTradeRoute:
        // The move that continues the route enters the cargo at its new target when it runs; a
        // route that stops, or a convoy given up, is expected nowhere.
        server.seaMap().unregisterIncoming(convoy);
        DbAccess::continueRoute(server, convoy);
        return;
    case kOrderPiracy:
    case kOrderFollowing:
    case kOrderEscort:
        endOrder(convoy);
        return;
    default:
        return;
    }
}

// The entry waits for the step's actions; meanwhile no one meets the convoy at sea.
void putIntoPort(ServerData& server, Database::Convoy& convoy, Database::Town& town)
{
    server.seaMap().notePuttingIntoPort(convoy);
    queueAction(server, new ServerActionConvoyIntoPort(server, &convoy, &town));
}

void enterPort(ServerData& server, Database::Convoy& convoy, Database::Town& town)
{
    // An entry with trade to follow: the trading event is set for portTime from now. An expedition
    // that returns uses putIntoPort alone and gets no such event.
    putIntoPort(server, convoy, town);
    insertEventIn<EventConvoyTradeAi>(server, server.rules().tradeSystem.portTime, &convoy);
}

void arriveAtFreeTown(ServerData& server, Database::Convoy& convoy, Database::Town& town)
{
    switch (convoy.state()) {
    case kOrderNone:
        if ((convoy.flagWord() & Database::Convoy::kStateFlag) != 0 && convoy.owner() != nullptr &&
            convoy.owner()->playerData) {
            // A convoy under the piracy flag waits outside.
            queueAction(server, new ServerActionConvoyStop(server, &convoy));
            return;
        }
        enterPort(server, convoy, town);
        return;
    case kOrderTradingA:
    case kOrderTradingB:
    case kOrderTradeRoute:
        enterPort(server, convoy, town);
        return;
    case kOrderPiracy:
        // Only a convoy with at least one armed ship can lay a blockade, and its strength at this
        // moment goes with the action. An unarmed one loses both the order and the piracy flag.
        if (Shared::DbAccess::countArmedShips(convoy) > 0) {
            queueAction(server, new ServerActionConvoyBlockade(server, &convoy, &town,
                                                               DbAccess::convoyStrength(convoy), false));
            return;
        }
        convoy.setState(kOrderNone);
        convoy.setFlags(Database::Convoy::kStateFlag, false);
        return;
    case kOrderFollowing:
        endOrder(convoy);
        return;
    case kOrderExpedition:
        endOrder(convoy);
        putIntoPort(server, convoy, town);
        return;
    default:
        return;
    }
}

} // namespace

// The earliest town of the world's list at the cell, or null when there is none or no world is
// given.
Database::Town* DbAccess::firstTownAt(const Database::World* world, Database::SeaMapCell cell)
{
    if (world == nullptr) {
        return nullptr;
    }
    for (const auto& town : world->towns()) {
        if (town && town->mapNode.cell() == cell) {
            return town.get();
        }
    }
    return nullptr;
}

// ---- The sea map's step ----

void ServerSeaMap::moveConvoys()
{
    Shared::SeaMapIndex* map = index();
    if (m_server == nullptr || map == nullptr || map->world() == nullptr) {
        return;
    }
    ServerData& server = *m_server;
    Database::World& world = *map->world();
    // Last step's entries into port have applied.
    m_puttingIntoPort.clear();

    // The removals wait for the flush, so the list stays as it is while it is walked.
    const std::vector<Core::RefPtr<Database::Storm>> storms(world.storms().begin(), world.storms().end());
    for (const auto& storm : storms) {
        if (!storm) {
            continue;
        }
        const bool ended = storm->mover().advance();
        // A storm whose own node carries the mark is removed just like one that has run out. On
        // its way out it no longer marks the nodes around it, so convoys in its circle are spared
        // this step.
        if (ended || storm->mover().removeFlag() != 0) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionGameStormRemove>(server, storm.get()));
        } else {
            DbAccess::flagStormArea(*storm);
        }
    }

    // Last to first: an arrival that takes a convoy off the map moves the last one into its place,
    // which has had its step already.
    auto& convoys = map->convoys();
    for (std::size_t i = convoys.size(); i-- > 0;) {
        // Checked anew on every turn, since an arrival can shorten the list while it is walked.
        if (i >= convoys.size() || !convoys[i]) {
            continue;
        }
        // The reference keeps the convoy alive to the end of its step, where its mark is still
        // cleared even if the arrival took it off the map.
        const Core::RefPtr<Database::Convoy> convoy = convoys[i];
        stepConvoy(*this, server, *convoy);
    }

    auto& treks = map->objects();
    for (std::size_t i = treks.size(); i-- > 0;) {
        if (i >= treks.size() || !treks[i]) {
            continue;
        }
        const Core::RefPtr<Database::Trek> trek = treks[i];
        if (trek->mover().advance()) {
            DbAccess::arriveTrek(*trek, *this);
        }
    }
}

void ServerSeaMap::onArrival(Database::Convoy& convoy)
{
    // Stopped before anything else, so that a new course given by the arrival code is not undone
    // afterwards.
    convoy.mover().stop();
    if (m_server == nullptr) {
        return;
    }
    ServerData& server = *m_server;
    const Core::RefPtr<Database::Convoy> hold(&convoy);
    Database::Town* town = arrivalTown(convoy, world());
    if (town == nullptr) {
        arriveAtSea(*this, server, convoy);
        return;
    }
    const Database::Convoy* blockader = blockaderOf(*town);
    // A blockade by the convoy's own owner does not shut it out, while frost shuts out everyone.
    if (frozen(*town) || (blockader != nullptr && blockader->owner() != convoy.owner())) {
        arriveAtHostileTown(server, convoy, *town);
    } else {
        arriveAtFreeTown(server, convoy, *town);
    }
}

namespace DbAccess {

void moveConvoys(ServerData& server) { server.seaMap().moveConvoys(); }

void flagStormArea(Database::Storm& storm)
{
    const Database::Mover& node = storm.mover();
    if (!node.isLinked()) {
        return;
    }
    const std::int64_t radius = storm.radius();
    const Database::SeaMapCell centre = node.cell();
    const auto flag = [&](Database::SeaMapNode& other) {
        // Squares are compared and the edge counts as inside. With a radius of 5, a node 3 columns
        // and 4 rows away gives 25 and is marked; one 4 and 4 away gives 32 and is not.
        if (squaredDistance(centre, other.cell()) <= radius * radius) {
            other.setRemoveFlag(1);
        }
    };
    // Along next the columns fall, along prev they rise.
    const std::int64_t x = centre.x;
    // This relies on the nodes being linked in order of their column, so each walk can end at the
    // first one out of reach. For a storm at column 100 with radius 5, this walk ends below 95 and
    // the next above 105. Rows are not ordered and are left to the distance test.
    for (Database::SeaMapNode* other = node.next(); other != nullptr && x - other->cell().x <= radius;
         other = other->next()) {
        flag(*other);
    }
    for (Database::SeaMapNode* other = node.prev(); other != nullptr && other->cell().x - x <= radius;
         other = other->prev()) {
        flag(*other);
    }
}

std::vector<Shared::MapPoint> stormDetour(const Shared::NavMap& navMap, const Database::Storm& storm,
                                          const Database::Convoy& convoy)
{
    const Database::Mover& mover = convoy.mover();
    const Database::Route* route = mover.route();
    if (!mover.isLinked() || route == nullptr) {
        return {};
    }
    const Database::SeaMapCell here = mover.cell();
    const auto& points = route->points();
    std::size_t exitIndex = mover.routeIndex();
    // The exit is the first route point still ahead that the storm does not cover. If it covers
    // them all, the destination itself lies in the storm and there is nothing to go round to.
    while (exitIndex < points.size() && storm.covers(points[exitIndex])) {
        ++exitIndex;
    }
    if (exitIndex >= points.size()) {
        return {};
    }
    const Database::SeaMapCell exit = points[exitIndex];

    const Database::SeaMapCell centre = storm.mover().cell();
    const Database::Vector2 direction = storm.mover().step();
    const double cx = here.x;
    const double cy = here.y;
    const double ex = exit.x;
    const double ey = exit.y;
    const double sx = centre.x;
    const double sy = centre.y;
    // The side of the storm's path the convoy is on gives the way round.
    const double turn = static_cast<double>(direction.x) * (cy - sy) - static_cast<double>(direction.y) * (cx - sx);
    const int sense = turn > 0.0 ? 1 : -1;

    struct CirclePoint {
        Shared::MapPoint cell;
        bool behind = false;
        double toConvoy = 0.0;
        double toExit = 0.0;
    };
    std::array<CirclePoint, kCirclePoints> circle;
    // One cell wider than the storm. With a radius of 5 the reach is 6: point 0 lies at offset (0,
    // -6) from the centre, point 3 at (6, 0) and point 6 at (0, 6).
    const double reach = static_cast<double>(storm.radius()) + 1.0;
    int nearConvoy = 0;
    int nearExit = 0;
    for (int j = 0; j < kCirclePoints; ++j) {
        const double ox = reach * std::sin(kCircleStepRadians * j);
        const double oy = -reach * std::cos(kCircleStepRadians * j);
        const double px = sx + ox;
        const double py = sy + oy;
        CirclePoint& point = circle[static_cast<std::size_t>(j)];
        point.cell = {cellCoordinate(px), cellCoordinate(py)};
        // Negative when the point lies on the far side of the storm's centre from where the convoy
        // is heading; the walk may not end at such a point.
        point.behind = ox * (ex - cx) + oy * (ey - cy) < 0.0;
        point.toConvoy = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        point.toExit = (px - ex) * (px - ex) + (py - ey) * (py - ey);
        // Both nearest indices start at 0 and never run ahead of j, so the entries compared here
        // have already been filled in.
        if (point.toConvoy < circle[static_cast<std::size_t>(nearConvoy)].toConvoy) {
            nearConvoy = j;
        }
        if (point.toExit < circle[static_cast<std::size_t>(nearExit)].toExit) {
            nearExit = j;
        }
    }
    // The remainder keeps the sign of its left side, hence the second addition: -1 becomes 11, and
    // 12 becomes 0.
    const auto wrap = [](int j) { return ((j % kCirclePoints) + kCirclePoints) % kCirclePoints; };

    std::vector<Shared::MapPoint> detour{here};
    if (nearConvoy == nearExit) {
        detour.push_back(circle[static_cast<std::size_t>(nearExit)].cell);
    } else {
        const int ahead = wrap(nearConvoy + sense);
        const int back = wrap(nearConvoy - sense);
        // The nearest point is used only if the convoy lies on the near side of it. If the next
        // point on the way round is as close as the one behind, or closer, the detour starts there
        // instead of doubling back.
        if (circle[static_cast<std::size_t>(ahead)].toConvoy > circle[static_cast<std::size_t>(back)].toConvoy) {
            detour.push_back(circle[static_cast<std::size_t>(nearConvoy)].cell);
        }
        // At most once round the circle: the walk meets the point nearest the exit on the way.
        for (int j = ahead; j != nearExit; j = wrap(j + sense)) {
            const CirclePoint& point = circle[static_cast<std::size_t>(j)];
            detour.push_back(point.cell);
            // The round is cut short as soon as the exit can be reached in a straight line from a
            // point not behind the storm.
            if (!point.behind && navMap.hasLineOfSight(point.cell, exit)) {
                break;
            }
        }
    }
    detour.push_back(exit);
    // Every leg up to the exit must be clear. If one is not, the empty result makes evadeStorm
    // leave the convoy on its old route through the storm.
    if (!navMap.isPathClear(detour)) {
        return {};
    }
    // The rest of the old route is kept after the exit, which is already in the list; hence the
    // step of one.
    detour.insert(detour.end(), points.begin() + static_cast<std::ptrdiff_t>(exitIndex + 1), points.end());
    return detour;
}

void evadeStorm(ServerData& server, Database::Convoy& convoy)
{
    const Database::Mover& mover = convoy.mover();
    if (!mover.isLinked() || mover.route() == nullptr) {
        return;
    }
    const Database::Storm* storm = findStormAt(server.context(), mover.cell().x, mover.cell().y);
    if (storm == nullptr) {
        return;
    }
    const std::vector<Shared::MapPoint> detour = stormDetour(server.context().navMap(), *storm, convoy);
    if (!detour.empty()) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyEvade>(server, &convoy, detour));
    }
}

bool canBreakBlockade(const Database::Convoy& convoy, const Database::Town& town)
{
    if (frozen(town)) {
        return false;
    }
    switch (convoy.state()) {
    case kOrderNone:
    case kOrderPiracy:
    case kOrderGuarding:
    case kOrderRaider:
        return true;
    case kOrderTradingA:
    case kOrderTradingB:
        // Computer traders need one and a half times the blockade's strength, in whole numbers:
        // against 20 a convoy of 30 passes with 60 to 60, and one of 29 fails with 58. The orders
        // above go in whatever the odds.
        return 2 * std::uint32_t{convoyStrength(convoy)} >= 3 * std::uint32_t{town.status.blockadeValue};
    default:
        return false;
    }
}

void collectFlotsamAt(ServerSeaMap& seaMap, Database::Convoy& convoy)
{
    ServerData* server = seaMap.server();
    const Database::World* world = seaMap.world();
    if (server == nullptr || world == nullptr) {
        return;
    }
    const Database::SeaMapCell cell = convoy.mover().cell();
    // Taking flotsam up may take it out of the list; the walk goes over a copy.
    const std::vector<Core::RefPtr<Database::Flotsam>> flotsam(world->flotsam().begin(), world->flotsam().end());
    for (const auto& piece : flotsam) {
        if (piece && piece->node().cell() == cell) {
            collectFlotsam(convoy, *server, *piece);
        }
    }
}

void checkHideoutArrival(Database::Convoy& convoy, ServerSeaMap& seaMap)
{
    const Database::Hideout* target = convoy.targetTown();
    // Real towns are left out; the message is for hideouts whose resident has a standing of at
    // least 1.
    if (seaMap.server() == nullptr || target == nullptr || target->isTown()) {
        return;
    }
    const Database::Trader* pirate = target->getResidentTrader();
    if (pirate != nullptr && pirate->standing() >= 1.0f) {
        post(*seaMap.server(), new ObjectMessage<Database::Convoy>(MessageCode::ConvoyAtHideout, &convoy));
    }
}

void arriveAtMapEdge(ServerSeaMap& seaMap, Database::Convoy& convoy)
{
    ServerData* server = seaMap.server();
    if (server == nullptr) {
        return;
    }
    const Shared::SeaMapData& band = seaMap.rules().seaMapMovement;
    const Database::SeaMapCell cell = convoy.mover().cell();
    // Expeditions leave by column 0 within the band of rows, both ends included. Elsewhere the
    // convoy just loses its order.
    if (cell.x == 0 && cell.y >= band.expeditionYMin && cell.y <= band.expeditionYMax) {
        Database::World* world = seaMap.world();
        if (Shared::DbAccess::canStartExpedition(convoy) == Shared::DbAccess::ExpeditionCheck::Allowed) {
            queueAction(*server, new ServerActionEventExpeditionCreate(*server, &convoy, world));
        } else if (Database::Trader* owner = convoy.owner()) {
            Database::Town* home = owner->homeTown.get();
            if (home != nullptr && riverTown(*home) && world != nullptr) {
                // The substitute for a home on a river is the port nearest to that home, not to
                // the convoy.
                home = nearestTown(*world, home->mapNode.cell(),
                                   [](const Database::Town& town) { return !riverTown(town); });
            }
            if (home != nullptr) {
                queueAction(*server, new ServerActionConvoyMove(*server, &convoy, home, home->mapNode.cell()));
            }
            if (owner->kind == Database::Trader::kHumanPlayer) {
                sendUserMessage(server->context(), owner, 0, UserMessage::ExpeditionReturned, 0,
                                static_cast<std::int32_t>(convoy.id()));
            }
        }
    }
    endOrder(convoy);
}

void arriveTrek(Database::Trek& trek, ServerSeaMap& seaMap)
{
    trek.mover().stop();
    if (ServerData* server = seaMap.server()) {
        queueTrekArrival(*server, trek);
    }
}

// Each ship that has its flag set counts its guns once in full, once by the share of its hit
// points and once by its crew. With 10 guns, 50 of 100 hit points, a valueR of 1500 and a valueS
// of 4, it adds 10 + 5 + 5 = 20. Divisions cut off the fraction, and a zero divisor drops that
// share.
std::uint16_t convoyStrength(const Database::Convoy& convoy)
{
    std::uint32_t strength = 0;
    for (const auto& ship : convoy.ships()) {
        if (!ship || !ship->flag()) {
            continue;
        }
        const std::uint64_t guns = ship->valueByte();
        std::uint64_t value = guns;
        if (ship->maximumHitPoints() != 0) {
            value += guns * ship->hitPoints() / ship->maximumHitPoints();
        }
        // A ship that carries no sailors adds nothing for its crew.
        if (ship->valueS() != 0) {
            // Rounded up to whole thousands, so 1500 counts as 2 and even 1 counts as 1.
            const std::uint64_t sailors = (std::uint64_t{ship->valueR()} + 999) / 1000;
            value += guns * sailors / ship->valueS();
        }
        strength += static_cast<std::uint32_t>(value);
    }
    return static_cast<std::uint16_t>(strength);
}

} // namespace DbAccess

} // namespace Server
