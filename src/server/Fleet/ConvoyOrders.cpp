/*
 * Gives convoys their sailing orders, decides whether they may leave port, judges whether one
 * mover can catch another, shares out crews and builds new convoys. An order enters through
 * sendConvoyTo, which chooses by the convoy's place: a move action at sea, leavePort in port, or
 * the end of its own blockade followed by a move. Moves, blockades, upgrades and new ships go
 * through queueAction, while modes, orders, targets and crews are written straight to the records.
 * The functions that create ships and convoys read the result off the action right after queueing
 * it, so they depend on queueAction having applied it by then.
 */
#include "server/Fleet/ConvoyOrders.h"

#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Trade/TradePlanning.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Server::DbAccess {

namespace {

using Shared::kOrderNone;
using Shared::kOrderPiracy;
using Shared::kOrderTradingA;

// Order modes (the convoy record's state word).
// Activity states (the record's mode word).
constexpr std::uint32_t kStateArrived = 0;
constexpr std::uint32_t kStateRepairing = 1;
constexpr std::uint32_t kStateTrading = 2;
constexpr std::uint32_t kStateWaitingToLeave = 4;
// sendConvoyTo refuses orders to a convoy under way in this mode.
constexpr std::uint32_t kStateRepairingAtSea = 9;

// The town's harbour is frozen (a bit of its status flag word).

// The kind byte of a pirate's new convoy: it sails as a raider.
constexpr std::uint8_t kPirateConvoyKind = 6;
// Handed to the create action as the name slot; a player's convoy gets its name afterwards through
// a rename action.
constexpr std::uint16_t kNoNameSlot = 0xFFFF;
// Given to all four skills of the captain when createConvoyWithShips is called with the captain
// flag.
constexpr std::uint8_t kBestSkill = 5;

// Within this ratio of the squared speeds the chase is taken as one between equals.
constexpr float kEqualSpeedsLow = 0.995f;
constexpr float kEqualSpeedsHigh = 1.005f;
// The float epsilon. A chaser must be further ahead than this, which also keeps the division by 2c
// in canInterceptMover away from zero.
constexpr float kAhead = 1.1920929e-7f;

bool underWay(const Database::Convoy& convoy) { return convoy.mover().routeIndex() != Database::Mover::kStopped; }

// Applies to destinations in sendConvoyTo and to meeting points in canInterceptConvoy.
bool barredFromRivers(const Database::Convoy& convoy)
{
    return (convoy.flagWord() & Database::Convoy::kShipLacksFlagBit) != 0;
}

bool frozen(const Database::Town& town) { return (town.status.flagWord & Database::Town::kFrozenHarbour) != 0; }

// Null both for a town without a data part and for one that nobody blockades.
Database::Convoy* blockaderOf(const Database::Town& town)
{
    return town.dataPart ? town.dataPart->blockade.get() : nullptr;
}

// The convoy aims at either a town or a bare cell; the cell is ignored when a town is given.
void setTarget(Database::Convoy& convoy, Database::Town* target, Database::SeaMapCell cell)
{
    if (target != nullptr) {
        convoy.setTargetTown(target);
    } else {
        convoy.setTargetPosition(cell);
    }
}

// States before leaving port (arrived, repairing, trading) turn into waiting to leave.
void waitToLeave(Database::Convoy& convoy)
{
    // This leans on the numeric order of the modes: any mode numbered below kInPortIdle is turned
    // into waiting, so a new mode's number decides whether it is affected.
    if (convoy.mode() < Shared::kInPortIdle) {
        convoy.setMode(kStateWaitingToLeave);
    }
}

// Rounds up, so a started sailor counts as a whole one: with 1000 units to a sailor, 2500 units
// give 3.
std::uint32_t wholeSailors(const Database::Ship& ship)
{
    return (ship.valueR() + Database::Ship::kCrewUnit - 1) / Database::Ship::kCrewUnit;
}

// valueS counts whole sailors while valueR counts fractions of one; this brings the requirement to
// the unit of valueR so that the two can be compared.
std::uint32_t requiredCrew(const Database::Ship& ship)
{
    return std::uint32_t{ship.valueS()} * Database::Ship::kCrewUnit;
}

// Division rounded up, 7 by 2 giving 4. The divisor must not be zero, which the callers ensure;
// the 64-bit operands keep the products passed in from overflowing.
std::uint32_t ceilDiv(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

// The ships in the order crew is added: the fighting ones, then the others, each in list order.
std::vector<Database::Ship*> fightingFirst(const Database::RecordArray<Database::Ship>& ships)
{
    std::vector<Database::Ship*> order;
    // Two passes over the same list keep the list order within each group; empty slots are
    // dropped.
    for (const bool fighting : {true, false}) {
        for (const auto& ship : ships) {
            if (ship && ship->flag() == fighting) {
                order.push_back(ship.get());
            }
        }
    }
    return order;
}

Database::Ship* createShip(ServerData& server, Database::Trader& trader, Database::Town& town, std::uint8_t type)
{
    // The queue takes the new action over, so a second reference is held to read the ship from it
    // afterwards.
    auto* action = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &trader, &town, type,
                                                                        false);
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(action);
    queueAction(server, action);
    return hold->ship();
}

} // namespace

// The river check may drop the target town, and everything after it works with the result, so such
// a convoy sails for a plain cell and gets no piracy order at the end. A convoy blockading a town
// whose harbour is frozen takes the in-port branch, where leavePortFor refuses it.
bool sendConvoyTo(ServerData& server, Database::Convoy& convoy, Database::Town* target, Database::SeaMapCell cell)
{
    if (target != nullptr) {
        cell = target->mapNode.cell();
    }
    // A convoy that cannot sail rivers is sent to the mouth instead of up the river.
    if (barredFromRivers(convoy)) {
        // applyRedirectArea returns false when it has moved the point out of a river area; only
        // then is the destination replaced.
        Shared::MapPoint point = cell;
        if (!server.context().navMap().applyRedirectArea(point)) {
            cell = point;
            target = nullptr;
        }
    }
    if (underWay(convoy)) {
        if (convoy.mode() == kStateRepairingAtSea) {
            return false;
        }
        // The old order is cleared before the move; the piracy order comes back at the end of the
        // function if the flag is set and a town is still the target.
        convoy.setState(kOrderNone);
        queueAction(server, new ServerActionConvoyMove(server, &convoy, target, cell));
    } else if (Database::Town* town = convoy.getTown(); town == nullptr) {
        // At sea (or in a hideout, which the move leaves).
        setTarget(convoy, target, cell);
        queueAction(server, new ServerActionConvoyMove(server, &convoy, convoy.getTargetTown(), convoy.targetCell()));
    } else if (blockaderOf(*town) != &convoy || frozen(*town)) {
        // A convoy that defends the town gives up that post before it tries to leave, so the post
        // is gone even if the departure is then refused.
        if (town->defenceConvoy.get() == &convoy) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyDefence>(server, nullptr, town, 0));
        }
        // The target has to be set first because leavePort reads it back from the convoy. If the
        // departure is refused, the convoy stays in port with the new target.
        setTarget(convoy, target, cell);
        if (!leavePort(server, convoy)) {
            return false;
        }
        // A normal departure has already set the idle mode. After a port-exit battle the mode is
        // still the old one, so a trading convoy is taken out of its arrived or trading mode here.
        if (convoy.state() == kOrderTradingA) {
            convoy.setState(kOrderNone);
            if (convoy.mode() == kStateArrived || convoy.mode() == kStateTrading) {
                convoy.setMode(Shared::kInPortIdle);
            }
        }
    } else {
        // The blockade ends first, then the convoy sails from the town's approach.
        convoy.setState(kOrderNone);
        queueAction(server, new ServerActionConvoyBlockade(server, nullptr, town, 0, false));
        queueAction(server, new ServerActionConvoyMove(server, &convoy, target, cell));
    }
    // A convoy under the piracy flag that sails for a town blockades it on arrival.
    if (target != nullptr && (convoy.flagWord() & Database::Convoy::kStateFlag) != 0 && convoy.state() != kOrderPiracy) {
        convoy.setState(kOrderPiracy);
    }
    return true;
}

bool leavePort(ServerData& server, Database::Convoy& convoy)
{
    return leavePortFor(server, convoy, convoy.getTargetTown());
}

bool leavePortFor(ServerData& server, Database::Convoy& convoy, Database::Town* target)
{
    // The checks run in a fixed order: at sea, overload, ice, blockade. Each refusal returns
    // before any move is queued.
    Database::Town* town = convoy.getTown();
    if (town == nullptr) {
        return true;
    }
    // A full hold may leave, an overfull one may not: with a capacity of 100, a load of 100 passes
    // and 101 is refused. This refusal leaves the mode as it was, unlike the waiting set further
    // down.
    if (const Database::GoodsContainer* cargo = convoy.cargo(); cargo != nullptr && cargo->capacity() < cargo->total()) {
        return false;
    }
    if (frozen(*town)) {
        if (convoy.mode() != kStateRepairing) {
            waitToLeave(convoy);
        }
        return false;
    }
    if (!isPortBlockaded(convoy)) {
        convoy.recordLoad();
        if (convoy.mode() == kStateRepairing) {
            // The repair ends with the departure.
            clearRepairSteps(convoy);
        }
        if (target != nullptr) {
            queueAction(server, new ServerActionConvoyMoveVia(server, &convoy, target));
        } else {
            queueAction(server, new ServerActionConvoyMove(server, &convoy, nullptr, convoy.targetCell()));
        }
        // Set after the move is queued, and on both kinds of departure, so the mode from port does
        // not linger.
        convoy.setMode(Shared::kInPortIdle);
        return true;
    }
    // Against a foreign blockader the way out is a battle. No move is queued here when one starts,
    // yet the caller gets true as for a departure.
    if (startPortExitBattle(convoy, server, false)) {
        convoy.recordLoad();
        return true;
    }
    waitToLeave(convoy);
    return false;
}

bool isPortBlockaded(const Database::Convoy& convoy)
{
    const Database::Town* town = convoy.getTown();
    const Database::Convoy* blockader = town != nullptr ? blockaderOf(*town) : nullptr;
    // Compares owners, not convoys: a trader's other convoys pass freely through a blockade of his
    // own.
    return blockader != nullptr && blockader->owner() != convoy.owner();
}

void sendPirateRaid(Database::Convoy& convoy, ServerData& server, Database::Town* target)
{
    // Without a location to start from, the call does nothing.
    if (Database::Hideout* base = convoy.location()) {
        queueAction(server, new ServerActionConvoyPirateAi(server, &convoy, base, target));
    }
}

bool canInterceptConvoy(const Shared::NavMap& navMap, const Database::Convoy& target, const Database::Convoy& chaser,
                        Database::SeaMapCell& meeting)
{
    // Reduces the convoys to their route followers; only the chaser's river bar matters, not the
    // target's.
    return canInterceptMover(navMap, target.mover(), chaser.mover(), barredFromRivers(chaser), meeting);
}

bool canInterceptMover(const Shared::NavMap& navMap, const Database::Mover& target, const Database::Mover& chaser,
                       bool chaserBarredFromRivers, Database::SeaMapCell& meeting)
{
    const Database::SeaMapCell p = target.cell();
    const Database::SeaMapCell w = target.currentTarget();
    const Database::SeaMapCell q = chaser.cell();
    const float v = target.speed();
    const float u = chaser.speed();
    // The meeting point handed back is the route point ahead of the target, not the spot
    // calculated below; it is set even when the answer is false.
    meeting = w;
    // A chaser that does not move meets nobody.
    if (!(u > 0.0f) || !std::isfinite(u)) {
        return false;
    }
    const float legX = static_cast<float>(w.x) - static_cast<float>(p.x);
    const float legY = static_cast<float>(w.y) - static_cast<float>(p.y);
    const float leg = std::sqrt(legX * legX + legY * legY);
    // A target speed of zero makes this infinite, which the isfinite test below sorts out before
    // the ratio is used.
    const float k = u * u / (v * v);
    bool intercept = false;
    if (!(leg > 0.0f) || !(v > 0.0f) || !std::isfinite(k)) {
        // The target is at rest (no leg to sail, or no speed): the moving chaser reaches it where
        // it lies.
        meeting = p;
        intercept = true;
    } else {
        // The chaser's position is split along the target's course: c is how far ahead of the
        // target it lies (negative when behind) and h its distance from the course line. For a
        // target at (0,0) bound for (10,0) and a chaser at (6,8), c is 6 and h is 8.
        const float dx = legX / leg;
        const float dy = legY / leg;
        const float rx = static_cast<float>(q.x) - static_cast<float>(p.x);
        const float ry = static_cast<float>(q.y) - static_cast<float>(p.y);
        const float h = std::fabs(dy * rx - ry * dx);
        const float c = dx * rx + dy * ry;
        if (kEqualSpeedsLow < k && k < kEqualSpeedsHigh) {
            // Equal speeds: only a chaser ahead of the target along its leg can wait for it.
            intercept = c > kAhead && c + (h * h - c * c) / (2.0f * c) > 0.0f;
        } else {
            // With y the distance along the course from the point abreast of the chaser, equal
            // sailing times mean y² + h² = k(y + c)². Divided by k - 1 this becomes y² + ay + b =
            // 0. The division is why nearly equal speeds are handled apart.
            const float b = (c * (k * c) - h * h) / (k - 1.0f);
            const float a = 2.0f * k * c / (k - 1.0f);
            const float discriminant = a * a / 4.0f - b;
            // A negative discriminant means that no point on the course suits both speeds. A
            // chaser at half the target's speed with c 3 and h 4 has k 0.25, a -2 and b about
            // 18.3, so 1 - 18.3 is negative and there is no interception.
            if (discriminant >= 0.0f) {
                const float s = std::sqrt(discriminant);
                const float e1 = c - s - a / 2.0f;
                const float e2 = s - (c + a / 2.0f);
                intercept = (e1 >= 0.0f && (e1 < e2 || e2 < 0.0f)) || e2 > 0.0f;
            }
        }
    }
    if (!intercept) {
        return false;
    }
    if (chaserBarredFromRivers) {
        // Works on a copy, so the redirect serves purely as a test and meeting keeps the route
        // point.
        Shared::MapPoint point = meeting;
        return navMap.applyRedirectArea(point);
    }
    return true;
}

void updateFightingFlag(Database::Convoy& convoy)
{
    // Computer traders' convoys keep the flag whatever ships they have.
    const Database::Trader* owner = convoy.owner();
    if (owner == nullptr || owner->kind != Database::Trader::kHumanPlayer ||
        (convoy.flagWord() & Database::Convoy::kStateFlag) == 0) {
        return;
    }
    if (convoy.countFlaggedShips() == 0) {
        convoy.setFlags(Database::Convoy::kStateFlag, false);
    }
}

void distributeCrew(Database::Convoy& convoy)
{
    const auto& ships = convoy.ships();
    // The pool is in whole sailors from every ship, fighting or not, while need covers the
    // fighting ships alone.
    std::uint32_t pool = 0;
    std::uint32_t need = 0;
    bool underManned = false;
    for (const auto& ship : ships) {
        if (!ship) {
            continue;
        }
        pool += wholeSailors(*ship);
        if (ship->flag()) {
            need += ship->valueS();
            underManned = underManned || ship->valueR() < requiredCrew(*ship);
        }
    }
    // With all fighting ships fully manned nothing is touched, not even the fractions of sailors.
    if (!underManned) {
        return;
    }
    std::uint32_t remainingNeed = need;
    for (const auto& ship : ships) {
        if (!ship || !ship->flag()) {
            continue;
        }
        const std::uint32_t required = ship->valueS();
        std::uint32_t crew = required;
        if (pool < remainingNeed) {
            // Each share is worked out from what is still left, so rounding up cannot overspend
            // the pool. Ten sailors for needs of 8 and 12 give ceil(10 * 8 / 20) = 4, then ceil(6
            // * 12 / 12) = 6. The branch needs pool below remainingNeed, so the divisor is above
            // zero.
            crew = std::min({ceilDiv(std::uint64_t{pool} * required, remainingNeed), required, pool});
        }
        ship->setValueR(crew * Database::Ship::kCrewUnit);
        pool -= crew;
        remainingNeed -= required;
    }
    for (const auto& ship : ships) {
        if (!ship || ship->flag()) {
            continue;
        }
        // Other ships get what the fighting ships left over, possibly nothing, which sets their
        // crew to 0.
        const std::uint32_t crew = std::min<std::uint32_t>(ship->valueS(), pool);
        ship->setValueR(crew * Database::Ship::kCrewUnit);
        pool -= crew;
    }
}

void addCrew(const Database::RecordArray<Database::Ship>& ships, std::uint32_t& amount)
{
    const std::vector<Database::Ship*> order = fightingFirst(ships);
    for (std::size_t i = 0; i < order.size() && amount > 0; ++i) {
        Database::Ship& ship = *order[i];
        // Tested before subtracting because the values are unsigned: a ship already above its
        // required crew would otherwise appear to have enormous room.
        const std::uint32_t room = requiredCrew(ship) > ship.valueR() ? requiredCrew(ship) - ship.valueR() : 0;
        // The last ship in the order takes the whole remainder, even beyond its required crew, so
        // nothing is lost while there is a ship.
        const std::uint32_t added = i + 1 == order.size() ? amount : std::min(room, amount);
        if (added > 0) {
            ship.setValueR(ship.valueR() + added);
            amount -= added;
        }
    }
}

void removeCrew(const Database::RecordArray<Database::Ship>& ships, std::uint32_t& amount)
{
    // Summed over the full list before any fighting ship is reduced, since the proportions below
    // need the total.
    std::uint64_t fightingCrew = 0;
    for (const auto& ship : ships) {
        if (!ship) {
            continue;
        }
        if (ship->flag()) {
            fightingCrew += ship->valueR();
        } else if (amount > 0) {
            const std::uint32_t taken = std::min(ship->valueR(), amount);
            ship->setValueR(ship->valueR() - taken);
            amount -= taken;
        }
    }
    // Also keeps the division below from a zero total when the fighting ships have no crew.
    if (amount == 0 || fightingCrew == 0) {
        return;
    }
    // What is left comes off the fighting ships in proportion to their crews.
    const std::uint64_t share = amount;
    for (const auto& ship : ships) {
        if (!ship || !ship->flag() || amount == 0) {
            continue;
        }
        // Share and total stay fixed while amount runs down, and the cap by amount absorbs the
        // rounding up: taking 100 from crews of 200, 200 and 200 removes 34, 34 and 32.
        const std::uint32_t taken =
            std::min({ceilDiv(share * ship->valueR(), fightingCrew), ship->valueR(), amount});
        ship->setValueR(ship->valueR() - taken);
        amount -= taken;
    }
}

std::uint32_t fightingGuns(const Database::Convoy& convoy)
{
    std::uint32_t guns = 0;
    for (const auto& ship : convoy.ships()) {
        if (ship && ship->flag()) {
            guns += ship->valueByte();
        }
    }
    return guns;
}

void armConvoy(ServerData& server, Database::Convoy& convoy)
{
    const auto& ships = convoy.ships();
    const bool fights = std::any_of(ships.begin(), ships.end(), [](const auto& ship) { return ship && ship->flag(); });
    if (fights) {
        return;
    }
    // May be null, in which case the ships are not registered for the clients but the upgrades
    // still go ahead.
    SyncSet* sync = server.clients().syncSet();
    const bool armed =
        std::any_of(ships.begin(), ships.end(), [](const auto& ship) { return ship && ship->valueByte() > 0; });
    for (const auto& ship : ships) {
        if (!ship) {
            continue;
        }
        // Whether any ship has guns is settled once before the loop, so an upgrade queued for one
        // ship does not change how the next is treated.
        if (armed) {
            if (ship->valueByte() > 0 && sync != nullptr) {
                sync->addShip(ship.get());
            }
        } else if (Shared::DbAccess::shipUpgradeStats(server.rules(), *ship, 1)) {
            if (sync != nullptr) {
                sync->addShip(ship.get());
            }
            // Ships for which shipUpgradeStats reports no first upgrade are passed over.
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, ship.get(), 1));
        }
    }
}

Database::Convoy* createConvoyWithShips(ServerData& server, Database::Trader* trader, Database::Town* town,
                                        std::uint32_t nameSeed, std::span<const std::uint8_t> types,
                                        std::span<const std::uint32_t> counts, bool captainFlag)
{
    // A zero count is refused for any type; for the first type it would also make counts[0] - 1
    // below wrap around to a huge number.
    if (trader == nullptr || town == nullptr || types.empty() || types.size() != counts.size() ||
        std::find(counts.begin(), counts.end(), 0u) != counts.end()) {
        return nullptr;
    }
    // The first ship has to exist before the convoy, because the create action takes it as an
    // argument.
    Database::Ship* first = createShip(server, *trader, *town, types[0]);
    if (first == nullptr) {
        return nullptr;
    }
    auto* captainAction = captainFlag ? createCaptain(server, *town, {kBestSkill, kBestSkill, kBestSkill, kBestSkill})
                                      : createCaptainWithRandomSkills(server, *town);
    // Stays null when the captain rule yields no action; the convoy is then created without a
    // captain.
    Database::Captain* captain = nullptr;
    if (captainAction != nullptr) {
        // The queue takes over the rule's reference; ours keeps the applied action readable.
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(captainAction);
        queueAction(server, captainAction);
        captain = hold->captain();
    }
    const bool pirate =
        trader->kind >= Database::Trader::kFirstPirateKind && trader->kind <= Database::Trader::kLastPirateKind;
    auto* create = new ServerActionConvoyCreate(server, trader, first, captain, town, town->mapNode.cell(),
                                                pirate ? kPirateConvoyKind : 0,
                                                ServerActionConvoyCreate::kNoSelectingPlayer, kNoNameSlot);
    const Core::RefPtr<ServerActionConvoyCreate> holdCreate(create);
    queueAction(server, create);
    Database::Convoy* convoy = holdCreate->convoy();
    if (convoy == nullptr) {
        return nullptr;
    }
    if (trader->kind == Database::Trader::kHumanPlayer) {
        // Only the low byte of the seed counts, so 256 acts like 0 and gives the fixed first name;
        // other values choose a name key by the town's region.
        const auto seed = static_cast<std::uint8_t>(nameSeed & 0xFF);
        std::string key = "ID_NAME_CONVOY_FIRST";
        if (seed != 0) {
            key = server.context().names().convoyNameKey(seed, town->region);
        }
        const Core::WideString name = key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
        // An empty key or text leaves the convoy without a rename.
        if (!name.isEmpty()) {
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionConvoyRename>(server, convoy, seed, name));
        }
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        // The first type is one short because its first ship founded the convoy: counts of 2 and 1
        // add one more ship of the first type and one of the second.
        const std::uint32_t more = i == 0 ? counts[i] - 1 : counts[i];
        for (std::uint32_t n = 0; n < more; ++n) {
            // A ship that cannot be created is skipped, so the convoy returned may hold fewer
            // ships than asked for.
            if (Database::Ship* ship = createShip(server, *trader, *town, types[i])) {
                queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipTransfer>(server, ship, convoy));
            }
        }
    }
    return convoy;
}

} // namespace Server::DbAccess
