/*
 * Steers convoys on raids as a state machine. runRaidStep checks that the convoy is still under
 * the raid's order and free to act, then runs the current state, going straight on to the next one
 * where a handler asks for it. State, target place, sea point, cell and leg count live in the raid
 * event, while the quarry is the raider's own follow target, which findRaidPrey sets and the chase
 * and flight states read. Handlers plan the next look through the event's due time, and a due time
 * of 0 ends the raid. The owner's kind separates computer hunters from three kinds of pirates.
 */
#include "server/Pirates/PirateRaids.h"

#include "core/Report.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/PirateInfo.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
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
#include "server/Fleet/ShipSendActions.h"
#include "server/Pirates/PirateRules.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/Politics/ReputationRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/MapPoint.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/RandomBelow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::EventHideoutRaid;
using Database::GameDate;
using Database::Hideout;
using Database::SeaMapCell;
using Database::Town;
using Database::Trader;

// The owners' kinds as the raids tell them apart.
constexpr std::uint32_t kPirateClan = Trader::kFirstPirateKind;
constexpr std::uint32_t kPirateWithHideout = Trader::kFirstPirateKind + 1;
constexpr std::uint32_t kRoamingPirate = Trader::kLastPirateKind;
// The raider kinds have to be consecutive and end at the last one, because isRaiderKind tests a
// range.
static_assert(kPirateWithHideout + 1 == kRoamingPirate);

// The convoy's order while a raid steers it, and its activity under the raid.
constexpr std::uint32_t kRaidOrder = Shared::kOrderRaider;
constexpr std::uint32_t kReleased = 7;
constexpr std::uint32_t kActing = 8;
constexpr std::uint32_t kWaiting = 9;
constexpr std::uint32_t kPaused = 10; // in a sea battle
// A town's defence convoy that a port attack holds.
constexpr std::uint32_t kDefenceEngaged = 4;
// The activity of a convoy lying in port.
constexpr std::uint32_t kInPort = Shared::kInPortIdle;

// The raid's states.
enum RaidState : std::uint32_t {
    kPlan = 0,
    kTravel = 1,
    kWatch = 2,
    kRoam = 3,
    kChase = 4,
    kTurnAway = 5,
    kGoHome = 6,
    kArrive = 7,
    kLaidUp = 8,
    kPortAttack = 9,
    kOver = 10, // this state and any later end the raid
};

// The steps until the raid's next look.
constexpr std::uint32_t kSoon = 1;
constexpr std::uint32_t kChaseOnCourse = 2;
constexpr std::uint32_t kChaseNewCourse = 3;
constexpr std::uint32_t kAfterBattle = 3;
constexpr std::uint32_t kLater = 4;
constexpr std::uint32_t kBattlePause = 5;
constexpr std::uint32_t kAtRest = 5;
constexpr std::uint32_t kLaterLeg = 5;
constexpr std::uint32_t kWaitingPause = 8;
constexpr std::uint32_t kFirstLeg = 8;
constexpr std::uint32_t kPortBattle = 10;
constexpr std::uint32_t kPortDeparture = 10;
constexpr std::uint32_t kPortStay = 512;
constexpr std::uint32_t kRoamingLegs = 3;

// A convoy not attacked for this many steps may be attacked again.
constexpr std::uint32_t kAttackRest = 256;
// What a pirate wants of a convoy it falls upon.
constexpr std::uint32_t kPirateLeastCargo = 200;
constexpr std::uint8_t kPirateLeastPlayerRank = 4;
// Bit 3 of both convoys' network ids is the pirates' second test for fleeing a player.
constexpr std::uint32_t kFleeIdBit = 0x8;
// The chance that a raider drops its sea point after an attack.
constexpr float kDropSeaPointChance = 0.3f;
// A fit pirate's hold is at most 4/5 full, its condition at least 70 per cent.
constexpr std::uint64_t kPirateHoldParts = 5;
constexpr std::uint64_t kPirateHoldFull = 4;
constexpr std::uint8_t kPirateLeastCondition = 70;

// Squared cell distances.
constexpr std::int64_t kAlongside = 4;       // a chase falls upon its prey below it
constexpr std::int64_t kCourseKept = 4;      // a meeting point within it of the course keeps the course
constexpr std::int64_t kAtTargetCell = 8;    // a roaming pirate this close is at its raid position
constexpr std::int64_t kPortReach = 4;       // a port is attacked within it
constexpr std::int64_t kNearSeaPoint = 625;  // 25 cells
constexpr std::int64_t kTownSeaPoint = 900;  // 30 cells
constexpr std::int64_t kSeaPointReach = 2500; // 50 cells
// The sea points the choice looks at, and those of them tested for towns nearby.
constexpr std::size_t kMaxSeaPoints = 255;
// Sea points 250 to 254 therefore do not count as lying near a town; the choice can still reach
// them among the unused points or among all points.
constexpr std::size_t kTownTestedSeaPoints = 250;

// A fleeing raider puts 20 times its distance from its follower between them; without one it
// sails 10 cells on in both directions.
constexpr std::int64_t kFleeFactor = 20;
constexpr std::int64_t kFleeWithoutFollower = 10;

// The raid looks again after nine tenths of the reckoned time, just short of arrival. A state that
// finds the convoy still under way then waits for the rest by the same reckoning.
constexpr double kTravelShare = 0.9;
constexpr std::uint32_t kMaxTravelSteps = std::numeric_limits<std::int32_t>::max();

// The town flags the raids read.
// The town status flag of a town plundered by pirates.
constexpr std::uint32_t kPlundered = 0x20000;
constexpr std::uint8_t kChroniclePlundered = 22;
// A blockader with this bit of its flag word is no quarry for the computer's hunters.
constexpr std::uint16_t kSparedBlockade = 0x2;
// A user message for every town.
constexpr std::uint8_t kEveryTown = 255;

std::int64_t squaredDistance(SeaMapCell a, SeaMapCell b)
{
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

std::uint32_t ownerKind(const Convoy& convoy) { return convoy.owner() != nullptr ? convoy.owner()->kind : 0; }
bool isComputerKind(std::uint32_t kind) { return kind == Trader::kTownTrader || kind == Trader::kComputerMerchant; }
bool isRaiderKind(std::uint32_t kind) { return kind >= kPirateClan && kind <= kRoamingPirate; }

bool onMap(const Convoy& convoy) { return convoy.mover().isLinked(); }
// A mover can hold a route and still be stopped, so both are tested.
bool underWay(const Convoy& convoy)
{
    return convoy.mover().route() != nullptr && convoy.mover().routeIndex() != Database::Mover::kStopped;
}
bool barredFromRivers(const Convoy& convoy) { return (convoy.flagWord() & Convoy::kShipLacksFlagBit) != 0; }
bool piracyFlag(const Convoy& convoy) { return (convoy.flagWord() & Convoy::kStateFlag) != 0; }

// Where the convoy's route ends; its own cell without a route.
SeaMapCell routeEnd(const Convoy& convoy)
{
    const Database::Route* route = convoy.mover().route();
    if (route == nullptr || route->points().empty()) {
        return convoy.mover().cell();
    }
    return route->points().back();
}

// A convoy without a hold reads as 0 of 0, which the tests for room in the hold accept.
std::uint64_t cargoTotal(const Convoy& convoy) { return convoy.cargo() != nullptr ? convoy.cargo()->total() : 0; }
std::uint64_t cargoCapacity(const Convoy& convoy)
{
    return convoy.cargo() != nullptr ? convoy.cargo()->capacity() : 0;
}

bool isRiverTown(const Town& town) { return (town.stickyFlags() & Town::kRiverTown) != 0; }
bool hasHarbour(const Town& town) { return (town.stickyFlags() & Town::kNoHarbour) == 0; }
// No place, or a hideout that is not a town, counts as not under siege. The isTown test has to
// come before the cast, which checks nothing itself.
bool underSiege(const Hideout* place)
{
    return place != nullptr && place->isTown() && static_cast<const Town*>(place)->townBattle;
}

Hideout* asPlace(Database::Dataset* record) { return dynamic_cast<Hideout*>(record); }
Town* asTown(Database::Dataset* record)
{
    Hideout* place = asPlace(record);
    return place != nullptr && place->isTown() ? static_cast<Town*>(place) : nullptr;
}

// An owner's hideout takes precedence over the home town.
Hideout* ownerHome(const Trader* owner)
{
    if (owner == nullptr) {
        return nullptr;
    }
    return owner->hideout ? owner->hideout.get() : owner->homeTown.get();
}

// The raid's home, or the convoy owner's without one.
Hideout* raidHome(const EventHideoutRaid& raid)
{
    if (Hideout* home = asPlace(raid.secondRecord.get())) {
        return home;
    }
    return ownerHome(raid.convoy ? raid.convoy->owner() : nullptr);
}

SeaMapCell raidCell(const EventHideoutRaid& raid)
{
    // The cast to 16 unsigned bits undoes the signed store in setRaidCell: column 40000 is stored
    // as -25536 and read back as 40000.
    return {static_cast<std::uint16_t>(raid.valueA), static_cast<std::uint16_t>(raid.valueB)};
}
void setRaidCell(EventHideoutRaid& raid, SeaMapCell cell)
{
    raid.valueA = static_cast<std::int16_t>(cell.x);
    raid.valueB = static_cast<std::int16_t>(cell.y);
}

const Shared::NavMap& navMap(ServerData& server) { return server.context().navMap(); }

bool validSeaPoint(const Shared::NavMap& nav, const EventHideoutRaid& raid)
{
    // A negative index means no sea point, and an index past the map's lane points is refused too;
    // setOutToSeaPoint then searches for the nearest point.
    return raid.lastValue >= 0 && static_cast<std::size_t>(raid.lastValue) < nav.lanePoints.size();
}

// The raid's sea point and its cell become the sea point's.
void takeSeaPoint(EventHideoutRaid& raid, std::uint16_t index, SeaMapCell cell)
{
    raid.lastValue = static_cast<std::int16_t>(index);
    setRaidCell(raid, cell);
}

// A cell inside a river area becomes the area's redirect point.
SeaMapCell outOfRivers(const Shared::NavMap& nav, SeaMapCell cell)
{
    nav.applyRedirectArea(cell);
    return cell;
}

std::uint32_t now(ServerData& server) { return server.simulation().currentStep(); }

// The step so many steps after the given one; the last step but one at most (the last is none).
std::uint32_t stepsAfter(std::uint32_t step, std::uint32_t steps)
{
    // The room left is worked out before adding, so the sum cannot overflow. At step 4294967290
    // with 10 steps to add, 4 are left, and the result is 4294967294.
    constexpr std::uint32_t kLastStep = std::numeric_limits<std::uint32_t>::max() - 1;
    return steps > kLastStep - std::min(step, kLastStep) ? kLastStep : step + steps;
}

// The raid's next step comes the given steps from now.
void scheduleIn(EventHideoutRaid& raid, ServerData& server, std::uint32_t steps)
{
    raid.setDueTime(stepsAfter(now(server), steps));
}
void endRaid(EventHideoutRaid& raid) { raid.setDueTime(0); }

std::uint32_t travelSteps(RuleContext& context, const Convoy& convoy, SeaMapCell target)
{
    return raidTravelSteps(target, convoy, context.rules().seaMapMovement.speedFactor);
}

// The steps until the convoy is where it is going: its route's end, else its target.
std::uint32_t travelToEnd(RuleContext& context, const Convoy& convoy)
{
    return travelSteps(context, convoy, underWay(convoy) ? routeEnd(convoy) : convoy.targetCell());
}

void sail(ServerData& server, Convoy& convoy, SeaMapCell cell)
{
    queueAction(server, new ServerActionConvoyMove(server, &convoy, nullptr, cell));
}

// The raid lets go of the convoy: no longer under its order, acting on its own again.
void release(Convoy& convoy)
{
    // Without the raid order on the convoy, a later runRaidStep ends the raid instead of steering
    // it.
    convoy.setState(Shared::kOrderNone);
    convoy.setMode(kReleased);
}

// The convoy follows nothing any more, on the server and the clients alike.
void stopFollowingAnything(ServerData& server, Convoy& convoy)
{
    queueAction(server, new ServerActionConvoyFollow(server, &convoy, nullptr));
}
// The raider's own pursuit ends (a target town drops a followed convoy).
void stopFollowing(Convoy& convoy) { convoy.setTargetTown(nullptr); }
// And the raider's target town goes (a followed convoy drops it).
void dropTargetTown(Convoy& convoy) { convoy.setFollowTarget(nullptr); }

void setPlundered(Town& town, bool on)
{
    town.setStatusFlags(kPlundered, on);
}
void clearTargetPlundered(EventHideoutRaid& raid)
{
    // Takes back the mark that travel sets on a plundered town; a target that is no town is left
    // alone.
    if (Town* town = asTown(raid.thirdRecord.get())) {
        setPlundered(*town, false);
    }
}

// A pirate (kind 2) ready for a raid: room in its hold, a sound convoy, a home not under siege.
bool fitPirate(const EventHideoutRaid& raid, const Convoy& convoy)
{
    // With a capacity of 1000 a cargo of 800 passes, since 4000 is not above 4000, and 801 fails.
    // Multiplying both sides avoids the rounding of a division.
    return cargoTotal(convoy) * kPirateHoldParts <= cargoCapacity(convoy) * kPirateHoldFull &&
           convoy.condition() >= kPirateLeastCondition && !underSiege(raidHome(raid));
}

// With a valueK of 1000 the convoy is left alone up to step 1255 and open to attack from step
// 1256. The subtraction is unsigned, so a valueK later than the step wraps to a large number and
// does not count as recent.
bool recentlyAttacked(const Convoy& convoy, std::uint32_t step) { return step - convoy.valueK() < kAttackRest; }

// The convoy's next route point lies on the raider's side of it.
bool headingTowards(const Convoy& convoy, const Convoy& raider)
{
    const SeaMapCell at = convoy.mover().cell();
    const SeaMapCell next = convoy.mover().currentTarget();
    const SeaMapCell to = raider.mover().cell();
    // The sign of a dot product gives the side. A convoy at 10, 10 with its next point at 12, 10
    // and a raider at 15, 14 gives 5 * 2 + 4 * 0 = 10, so it is heading towards the raider. A
    // right angle, or a next point equal to its own cell, gives 0 and does not count.
    return (std::int64_t{to.x} - at.x) * (std::int64_t{next.x} - at.x) +
               (std::int64_t{to.y} - at.y) * (std::int64_t{next.y} - at.y) >
           0;
}

// The convoy sails for the raid's target town, or its route starts there.
bool boundFor(const Convoy& convoy, const Hideout& target)
{
    if (convoy.targetTown() == &target) {
        return true;
    }
    const Database::Route* route = convoy.mover().route();
    return route != nullptr && !route->points().empty() && route->points().front() == target.mapNode.cell();
}

// The raider's verdict on one convoy it sees.
RaidPrey judge(const EventHideoutRaid& raid, const Convoy& raider, const Convoy& other, std::uint32_t step)
{
    const Trader* owner = other.owner();
    if (owner == nullptr) {
        return RaidPrey::None;
    }
    const std::uint32_t kind = ownerKind(raider);
    if (isComputerKind(kind)) {
        // Hunters take a player's convoy that carries the piracy flag, or the quarry named in the
        // raid whoever owns it. Strength, cargo and a recent attack play no part for them here.
        const bool prey = (Database::isHumanPlayer(owner) && piracyFlag(other)) || &other == raid.fourthRecord.get();
        return prey ? RaidPrey::Attack : RaidPrey::None;
    }
    const std::uint32_t ours = convoyStrength(raider);
    const std::uint32_t theirs = convoyStrength(other);
    if (kind == kPirateClan) {
        // A convoy that follows the clan's raider is a reason for flight or nothing, not prey.
        // Against a strength of 100, a follower of 201 puts the raider to flight. A player's
        // follower of 151 does so too if bit 3 is set in both ids, while at 150 neither test
        // holds.
        if (other.followTarget() == &raider) {
            const bool muchStronger = theirs > 2 * ours;
            const bool strongerPlayer = 3 * ours < 2 * theirs && Database::isHumanPlayer(owner) &&
                                        (raider.id() & kFleeIdBit) != 0 && (other.id() & kFleeIdBit) != 0;
            return muchStronger || strongerPlayer ? RaidPrey::Flee : RaidPrey::None;
        }
        const bool victim = isComputerKind(owner->kind) ||
                            (Database::isHumanPlayer(owner) && owner->rank() >= kPirateLeastPlayerRank);
        // The clan has to be strictly stronger than its victim; equal strength is not enough.
        const bool prey = !recentlyAttacked(other, step) && victim && ours > theirs &&
                          cargoTotal(other) > kPirateLeastCargo && headingTowards(other, raider);
        return prey ? RaidPrey::Attack : RaidPrey::None;
    }
    const Hideout* target = asPlace(raid.thirdRecord.get());
    // The other two pirate kinds need a target place and fall upon convoys sailing to it or from
    // it. Some cargo is enough for them, and they have no verdict for flight. Of these two, the
    // roaming pirate alone also takes players.
    const bool victim = isComputerKind(owner->kind) || (kind == kRoamingPirate && Database::isHumanPlayer(owner));
    const bool prey = other.followTarget() != &raider && !recentlyAttacked(other, step) && victim &&
                      theirs < ours && cargoTotal(other) > 0 && target != nullptr && boundFor(other, *target) &&
                      headingTowards(other, raider);
    return prey ? RaidPrey::Attack : RaidPrey::None;
}

// The cell a barred raider's course for its prey would end in lies in a river: it gives the prey up.
bool preyOutOfReach(const Shared::NavMap& nav, const Convoy& raider, SeaMapCell cell)
{
    return barredFromRivers(raider) && nav.isInRedirectArea(cell);
}

// ---- The states ----

// Whether another state runs in the same step.
enum class Then : std::uint8_t { Done, RunNow };

// The cell and the town the convoy heads for when it goes home: the home's (no town for a
// hideout); a convoy that cannot sail rivers is sent to the cell 0, 0 instead of a river town.
struct HomeTarget {
    Town* town = nullptr;
    SeaMapCell cell{0, 0};
};

HomeTarget homeTarget(const EventHideoutRaid& raid, const Convoy& convoy)
{
    Hideout* home = raidHome(raid);
    // Without a home the answer is the same as for a barred convoy: no town and the cell 0, 0.
    if (home == nullptr) {
        return {};
    }
    if (!home->isTown()) {
        return {nullptr, home->mapNode.cell()};
    }
    Town& town = static_cast<Town&>(*home);
    if (isRiverTown(town) && barredFromRivers(convoy)) {
        return {};
    }
    return {&town, town.mapNode.cell()};
}

Then goHome(EventHideoutRaid& raid)
{
    raid.raidState = kGoHome;
    return Then::RunNow;
}

Then planAgain(EventHideoutRaid& raid)
{
    raid.raidState = kPlan;
    return Then::RunNow;
}

// Decides by the owner's kind whether the convoy sets out and where to. Hunters need a quarry and
// pirates need room in the hold; failing that, they go home in the same step. Pirates leave for a
// sea point and end up in the travel state, while for other kinds the convoy is released and the
// raid ends.
Then plan(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    const std::uint32_t kind = ownerKind(convoy);
    if (isComputerKind(kind)) {
        if (!findHunterQuarry(server, raid)) {
            return goHome(raid);
        }
        // It roams when the event runs it again.
        raid.raidState = kRoam;
        return Then::Done;
    }
    if (kind == kPirateClan) {
        if (!fitPirate(raid, convoy)) {
            return goHome(raid);
        }
        convoy.setFlags(Convoy::kStateFlag, true);
        // A sea point kept from the last plan is sailed to again, unless it was dropped or the
        // target no longer suits the convoy.
        if (needsNewSeaPoint(raid)) {
            chooseRaidSeaPoint(server, raid);
        }
        setOutToSeaPoint(server, raid);
        return Then::Done;
    }
    if (kind == kPirateWithHideout || kind == kRoamingPirate) {
        const std::uint64_t load = cargoTotal(convoy);
        const std::uint64_t capacity = cargoCapacity(convoy);
        // With a capacity of 1000, a pirate of the first kind may carry up to 500 and still set
        // out, the other one up to 1000.
        const bool fit = kind == kPirateWithHideout ? 2 * load <= capacity : load <= capacity;
        if (!fit) {
            return goHome(raid);
        }
        convoy.setFlags(Convoy::kStateFlag, true);
        // A given target keeps its place and the raid takes the lane point nearest to it;
        // otherwise chooseRaidSeaPoint picks both the point and the target. If no lane point is
        // found, the raid's old values stay and setOutToSeaPoint works from those.
        if (const Hideout* target = asPlace(raid.thirdRecord.get())) {
            Shared::MapPoint lanePoint;
            std::uint16_t index = Shared::NavMap::kNoNode;
            navMap(server).nearestLanePoint(target->mapNode.cell(), lanePoint, index);
            if (index != Shared::NavMap::kNoNode) {
                takeSeaPoint(raid, index, lanePoint);
            }
        } else {
            chooseRaidSeaPoint(server, raid);
        }
        setOutToSeaPoint(server, raid);
        return Then::Done;
    }
    release(convoy);
    endRaid(raid);
    return Then::Done;
}

Then travel(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    // The reckoned time falls short of arrival, so this branch can run several times before the
    // convoy has stopped and the rest of the method is reached.
    if (underWay(convoy)) {
        scheduleIn(raid, server, travelToEnd(server.context(), convoy));
        return Then::Done;
    }
    const std::uint32_t kind = ownerKind(convoy);
    if (kind > kRoamingPirate) {
        release(convoy);
        endRaid(raid);
        return Then::Done;
    }
    raid.raidState = kWatch;
    if (isComputerKind(kind)) {
        scheduleIn(raid, server, kSoon);
        return Then::Done;
    }
    if (kind != kPirateClan || raid.byteA == 0) {
        scheduleIn(raid, server, kLater);
        return Then::Done;
    }
    // byteA works as a mark for one plundering: it is cleared on arrival whatever the target turns
    // out to be, so the next arrival goes straight to watching.
    raid.byteA = 0;
    Town* town = asTown(raid.thirdRecord.get());
    if (town != nullptr && hasHarbour(*town)) {
        setPlundered(*town, true);
        writeChronicle(server.context(), town->getWorld(), kChroniclePlundered, 0, 0, town->index);
        scheduleIn(raid, server, kLater);
    } else if (town != nullptr) {
        // Nothing to plunder at a town without a harbour: the pirates cruise on.
        chooseRaidSeaPoint(server, raid);
        setOutToSeaPoint(server, raid);
        // setOutToSeaPoint has just set the travel state and the due time. The state is replaced,
        // so that the raid goes straight to watching, and four steps are added to the due time: a
        // voyage reckoned at 60 steps leads to a look after 64.
        raid.raidState = kWatch;
        raid.setDueTime(stepsAfter(raid.dueTime(), kLater));
    } else {
        scheduleIn(raid, server, kLater);
    }
    return Then::Done;
}

Then watch(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    const std::uint32_t kind = ownerKind(convoy);
    // Tested before looking for prey, so a clan convoy that is too full or too battered starts no
    // new chase. The plundered mark goes with it when it leaves.
    if (kind == kPirateClan && !fitPirate(raid, convoy)) {
        clearTargetPlundered(raid);
        return goHome(raid);
    }
    // The pirate has to be close to the raid's cell to watch. An offset of 2, 2 gives 8 and it
    // stays; 3, 0 gives 9 and it plans again.
    if (kind == kRoamingPirate && raid.thirdRecord &&
        squaredDistance(convoy.mover().cell(), raidCell(raid)) > kAtTargetCell) {
        raid.raidState = kPlan;
        scheduleIn(raid, server, kSoon);
        return Then::Done;
    }
    // The search also stores the convoy it found as the raider's follow target, which chase and
    // turnAway rely on.
    switch (findRaidPrey(server, raid)) {
    case RaidPrey::Attack:
        clearTargetPlundered(raid);
        raid.raidState = kChase;
        return Then::RunNow;
    case RaidPrey::Flee:
        if (kind == kPirateClan) {
            return goHome(raid);
        }
        // It turns away when the event runs it again.
        raid.raidState = kTurnAway;
        return Then::Done;
    case RaidPrey::None:
        break;
    }
    Town* town = asTown(raid.thirdRecord.get());
    Convoy* defence = town != nullptr ? town->defenceConvoy.get() : nullptr;
    if ((kind == kPirateClan || kind == kRoamingPirate) && defence != nullptr && defence->mode() == kInPort &&
        !underSiege(town)) {
        if (needsNewSeaPoint(raid)) {
            // Changing the defence convoy's activity at once means it no longer reads as lying in
            // port, so another raid watching the same town does not pick it as well.
            defence->setMode(kDefenceEngaged);
            raid.raidState = kPortAttack;
            sail(server, convoy, town->mapNode.cell());
            setPlundered(*town, false);
        } else {
            raid.thirdRecord = nullptr;
        }
    }
    scheduleIn(raid, server, kLater);
    return Then::Done;
}

// The next leg of a computer trader's roaming: out to a sea point a day's sailing away, then to
// and fro between it and the place it was sent from.
Then takeLeg(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    // The counter is 0 on the first leg and 1 to 3 on the later ones, so a hunter sails four legs
    // and turns for home when it reads 4.
    if (raid.valueC > kRoamingLegs) {
        return goHome(raid);
    }
    const SeaMapCell here = convoy.mover().cell();
    if (raid.valueC == 0) {
        // A day's sailing: the cells covered in a day's steps.
        const float reach = convoy.mover().speed() * server.rules().seaMapMovement.speedFactor * GameDate::kStepsPerDay;
        // The negated comparison also turns a reach that is not a number into 0. A reach too large
        // for 32 bits is capped first, because converting it would be undefined.
        const auto day = !(reach > 0.0f) ? 0u
                         : reach >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())
                             ? std::numeric_limits<std::uint32_t>::max()
                             : static_cast<std::uint32_t>(reach);
        Shared::MapPoint first{SeaMapCell::kNone, SeaMapCell::kNone};
        Shared::MapPoint second{SeaMapCell::kNone, SeaMapCell::kNone};
        navMap(server).pickLanePoints(day, here, first, second);
        if (first == SeaMapCell{}) {
            // No sea point lies far enough away for a leg: the roaming is over.
            return goHome(raid);
        }
        sail(server, convoy, first);
        // The convoy sails to the first point while the raid keeps the second for the next leg.
        // That leg goes to the second point and stores the cell it leaves, so the later legs swing
        // between the two.
        setRaidCell(raid, second);
        ++raid.valueC;
        scheduleIn(raid, server, kFirstLeg);
        return Then::Done;
    }
    const SeaMapCell back = raidCell(raid);
    if (back == SeaMapCell{}) {
        // The first leg found no sea point to come back to.
        return goHome(raid);
    }
    sail(server, convoy, back);
    setRaidCell(raid, here);
    ++raid.valueC;
    scheduleIn(raid, server, kLaterLeg);
    return Then::Done;
}

Then roam(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    // Prey is looked for before the test for being under way, so a hunter can break off a leg for
    // a chase.
    switch (findRaidPrey(server, raid)) {
    case RaidPrey::Attack:
        raid.raidState = kChase;
        return Then::RunNow;
    case RaidPrey::Flee:
        raid.raidState = kTurnAway;
        return Then::Done;
    case RaidPrey::None:
        break;
    }
    if (underWay(convoy)) {
        scheduleIn(raid, server, kLater);
        return Then::Done;
    }
    const std::uint32_t kind = ownerKind(convoy);
    if (isComputerKind(kind)) {
        return takeLeg(server, raid, convoy);
    }
    if (isRaiderKind(kind)) {
        raid.raidState = kWatch;
        scheduleIn(raid, server, kLater);
        return Then::Done;
    }
    release(convoy);
    endRaid(raid);
    return Then::Done;
}

void noteAttack(ServerData& server, EventHideoutRaid& raid, Convoy& raider, Convoy& prey)
{
    Trader& owner = *raider.owner();
    if (owner.kind == kPirateClan && owner.pirateInfo()) {
        // The attack is noted with its step and cell, and the changed owner is then put in the
        // sync set, if there is one.
        owner.notePirateAttack(now(server), raider.mover().cell());
        if (SyncSet* set = server.clients().syncSet()) {
            set->addTrader(&owner);
        }
    }
    // An attack by a town's own trader costs the victim reputation, and the victim gets a message
    // about it.
    if (owner.kind == Trader::kTownTrader) {
        if (Trader* victim = prey.owner()) {
            sendUserMessage(server.context(), victim, 0, UserMessage::ReputationDown, kEveryTown, 0);
            lowerReputationEverywhere(*victim, server);
        }
    }
    // Without a sea point needsNewSeaPoint holds, so a clan chooses a new one when it next plans.
    // The kind is tested first, which means that no random number is drawn for a hunter.
    if (isRaiderKind(owner.kind) && server.random().nextFloat() < kDropSeaPointChance) {
        raid.lastValue = EventHideoutRaid::kNoValue;
    }
}

Then chase(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    Convoy* prey = convoy.followTarget();
    // Prey that has left the map cannot be chased. Clearing both the follow target and the target
    // town leaves nothing of the old pursuit behind before the new plan.
    if (prey == nullptr || !onMap(*prey)) {
        dropTargetTown(convoy);
        stopFollowing(convoy);
        return planAgain(raid);
    }
    const SeaMapCell here = convoy.mover().cell();
    const SeaMapCell there = prey->mover().cell();
    // One column and one row apart gives 2, which is alongside; two columns give 4, which is not
    // yet.
    if (squaredDistance(here, there) < kAlongside) {
        if (prey == raid.fourthRecord.get()) {
            stopFollowingAnything(server, convoy);
        }
        // Raiders spare a convoy attacked a short while ago, while hunters do not. The battle is
        // tried when the prey is not spared, and either way the raid returns to planning: 3 steps
        // later if the battle started, 4 if not.
        const bool spared = isRaiderKind(ownerKind(convoy)) && recentlyAttacked(*prey, now(server));
        if (!spared && startSeaBattle(server, &convoy, prey)) {
            noteAttack(server, raid, convoy, *prey);
            raid.raidState = kPlan;
            scheduleIn(raid, server, kAfterBattle);
            return Then::Done;
        }
        stopFollowing(convoy);
        raid.raidState = kPlan;
        scheduleIn(raid, server, kLater);
        return Then::Done;
    }
    SeaMapCell meeting;
    // Prey under way is met at a point ahead of it rather than followed to where it is now.
    if (underWay(*prey) && canInterceptConvoy(navMap(server), *prey, convoy, meeting)) {
        if (preyOutOfReach(navMap(server), convoy, meeting)) {
            stopFollowing(convoy);
            return planAgain(raid);
        }
        // A new course is ordered when the meeting point lies more than 2 cells from the end of
        // the present route. Otherwise the convoy holds its course, which spares a new move action
        // for small shifts.
        if (squaredDistance(meeting, routeEnd(convoy)) > kCourseKept) {
            sail(server, convoy, meeting);
            scheduleIn(raid, server, kChaseNewCourse);
        } else {
            scheduleIn(raid, server, kChaseOnCourse);
        }
        return Then::Done;
    }
    // The prey is at rest or cannot be intercepted, so the course goes to its present cell.
    if (preyOutOfReach(navMap(server), convoy, there)) {
        stopFollowing(convoy);
        return planAgain(raid);
    }
    // No new move is ordered when the route already ends at the prey.
    if (!(underWay(convoy) && routeEnd(convoy) == there)) {
        sail(server, convoy, there);
    }
    scheduleIn(raid, server, kAtRest);
    return Then::Done;
}

// The cells a course may point at: the navigation map's, or every cell for a map without cells.
SeaMapCell onTheMap(const Shared::NavMap& nav, std::int64_t x, std::int64_t y)
{
    std::int64_t maxX = SeaMapCell::kNone - 1;
    std::int64_t maxY = SeaMapCell::kNone - 1;
    if (nav.waterGrid.width > 0 && nav.waterGrid.height > 0) {
        maxX = nav.waterGrid.width - 1;
        maxY = nav.waterGrid.height - 1;
    }
    // Clamping comes before the narrowing to 16 bits, which would otherwise wrap a point outside
    // the map to some other column. On a map 500 cells wide, column -40 becomes 0 and column 620
    // becomes 499.
    return {static_cast<std::uint16_t>(std::clamp<std::int64_t>(x, 0, maxX)),
            static_cast<std::uint16_t>(std::clamp<std::int64_t>(y, 0, maxY))};
}

Then turnAway(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    // A leg of the flight is sailed to its end before the raider decides anew.
    if (underWay(convoy)) {
        scheduleIn(raid, server, travelToEnd(server.context(), convoy));
        return Then::Done;
    }
    const Convoy* follower = convoy.followTarget();
    // The follow target is the convoy being fled from. Once it no longer follows the raider, the
    // flight is over.
    if (follower != nullptr && follower->followTarget() != &convoy) {
        return planAgain(raid);
    }
    const SeaMapCell here = convoy.mover().cell();
    SeaMapCell away;
    if (follower != nullptr) {
        const SeaMapCell from = follower->mover().cell();
        // From 100, 100 with the follower at 98, 101 the differences are 2 and -1, so the goal is
        // 140, 80: directly away from the follower.
        away = onTheMap(navMap(server), here.x + kFleeFactor * (std::int64_t{here.x} - from.x),
                        here.y + kFleeFactor * (std::int64_t{here.y} - from.y));
    } else {
        away = onTheMap(navMap(server), std::int64_t{here.x} + kFleeWithoutFollower,
                        std::int64_t{here.y} + kFleeWithoutFollower);
    }
    navMap(server).clipToWater(here, away);
    if (barredFromRivers(convoy)) {
        away = outOfRivers(navMap(server), away);
    }
    // Compared after the clip to water and the river redirect, since both can move the goal. If it
    // ends up on the raider's own cell, there is nowhere to flee to and the raider goes home.
    if (away == here) {
        sendRaiderHome(server, raid);
        // This replaces the travel time that sendRaiderHome has just set, so the arrive state runs
        // after 4 steps.
        scheduleIn(raid, server, kLater);
        return Then::Done;
    }
    sail(server, convoy, away);
    raid.raidState = kTurnAway;
    scheduleIn(raid, server, kSoon);
    return Then::Done;
}

Then arrive(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    // The home is worked out again on each run. If it has changed during the voyage, the end of
    // the route no longer matches and the convoy is sent off again.
    const HomeTarget home = homeTarget(raid, convoy);
    if (underWay(convoy)) {
        if (routeEnd(convoy) != home.cell) {
            sendRaiderHome(server, raid);
        } else {
            scheduleIn(raid, server, travelToEnd(server.context(), convoy));
        }
        return Then::Done;
    }
    if (convoy.mover().cell() != home.cell) {
        sendRaiderHome(server, raid);
        return Then::Done;
    }
    // The reference relies on runRaidStep, which ends the raid before any state runs if the convoy
    // has no owner.
    Trader& owner = *convoy.owner();
    Hideout* place = raidHome(raid);
    switch (owner.kind) {
    case Trader::kTownTrader:
    case Trader::kComputerMerchant:
        if (Database::World* world = server.simulation().world()) {
            // The hunt event may hold this convoy as its pirate. With the pointer cleared, its
            // next run goes down the branch that launches a new pirate, not the one that rests
            // after a defeat.
            if (Database::EventWorldBunteKuh* hunt = findBunteKuhEvent(*world);
                hunt != nullptr && hunt->pirateConvoy.get() == &convoy) {
                hunt->pirateConvoy = nullptr;
            }
        }
        dissolveRaider(server, convoy);
        break;
    case kPirateClan:
        checkPirateSighted(server, owner, place);
        // Banking works on the convoy, so it has to come before laying up, which destroys it.
        bankPirateLoot(convoy);
        if (place != nullptr) {
            layUpRaider(server, convoy, *place);
        }
        break;
    case kPirateWithHideout:
        if (place != nullptr && place->isTown()) {
            queueAction(server, new ServerActionConvoyIntoPort(server, &convoy, static_cast<Town*>(place)));
        }
        bankPirateLoot(convoy);
        // This pirate keeps both convoy and raid: after 512 steps laidUp sends it out again. That
        // is why the case returns here instead of reaching endRaid below.
        raid.raidState = kLaidUp;
        scheduleIn(raid, server, kPortStay);
        return Then::Done;
    case kRoamingPirate:
        bankPirateLoot(convoy);
        dissolveRaider(server, convoy);
        // The pirate is destroyed last, once the actions that remove his convoy have been queued.
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionPirateDestroy>(server, &owner));
        break;
    default:
        release(convoy);
        break;
    }
    endRaid(raid);
    return Then::Done;
}

Then laidUp(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    // Reached in two ways: from runRaidStep while the convoy is off the map, and from runState if
    // it is on the map after all, in which case it plans a raid at once.
    if (onMap(convoy)) {
        raid.raidState = kPlan;
        scheduleIn(raid, server, kSoon);
        return Then::Done;
    }
    if (ownerKind(convoy) != kPirateWithHideout) {
        endRaid(raid);
        return Then::Done;
    }
    // The goal is the raid cell kept from the last plan. The travel state then leads on to
    // watching there.
    sail(server, convoy, raidCell(raid));
    raid.raidState = kTravel;
    scheduleIn(raid, server, kPortDeparture);
    return Then::Done;
}

Then attackPort(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    const std::uint32_t kind = ownerKind(convoy);
    if (kind != kPirateClan && kind != kRoamingPirate) {
        return planAgain(raid);
    }
    if (underWay(convoy)) {
        scheduleIn(raid, server, travelToEnd(server.context(), convoy));
        return Then::Done;
    }
    Town* town = asTown(raid.thirdRecord.get());
    Convoy* defence = town != nullptr ? town->defenceConvoy.get() : nullptr;
    // The defence convoy and the siege are tested again, as both can have changed during the
    // voyage. Two columns from the town give 4 and are within reach; two columns and one row give
    // 5 and are not.
    if (defence != nullptr && !underSiege(town) &&
        squaredDistance(convoy.mover().cell(), town->mapNode.cell()) <= kPortReach) {
        // The ships and both convoys go into the sync set before the battle starts.
        if (SyncSet* set = server.clients().syncSet()) {
            for (const auto& ship : convoy.ships()) {
                set->addShip(ship.get());
            }
            set->addConvoy(&convoy);
            set->addConvoy(defence);
        }
        if (startPortRaidBattle(&convoy, server, defence)) {
            raid.raidState = kPlan;
            scheduleIn(raid, server, kPortBattle);
            return Then::Done;
        }
    }
    return planAgain(raid);
}

Then runState(ServerData& server, EventHideoutRaid& raid, Convoy& convoy)
{
    switch (raid.raidState) {
    case kPlan:
        return plan(server, raid, convoy);
    case kTravel:
        return travel(server, raid, convoy);
    case kWatch:
        return watch(server, raid, convoy);
    case kRoam:
        return roam(server, raid, convoy);
    case kChase:
        return chase(server, raid, convoy);
    case kTurnAway:
        return turnAway(server, raid, convoy);
    case kGoHome:
        sendRaiderHome(server, raid);
        return Then::Done;
    case kArrive:
        return arrive(server, raid, convoy);
    case kLaidUp:
        return laidUp(server, raid, convoy);
    case kPortAttack:
        return attackPort(server, raid, convoy);
    default:
        endRaid(raid);
        return Then::Done;
    }
}

} // namespace

void runRaidStep(EventHideoutRaid& raid, ServerData& server)
{
    // The counted pointer keeps the convoy alive through the whole step, because arrive can queue
    // its destruction while the loop below still holds a reference to it.
    const Core::RefPtr<Convoy> held = raid.convoy;
    Convoy* convoy = held.get();
    if (convoy == nullptr || convoy->owner() == nullptr) {
        endRaid(raid);
        return;
    }
    if (!onMap(*convoy)) {
        // Off the map the raid lives on in two cases, during a sea battle and while laid up in
        // port, and in both the convoy must still be under the raid's order.
        if (convoy->state() != kRaidOrder) {
            endRaid(raid);
        } else if (convoy->mode() == kPaused) {
            scheduleIn(raid, server, kBattlePause);
        } else if (raid.raidState == kLaidUp) {
            laidUp(server, raid, *convoy);
        } else {
            endRaid(raid);
        }
        return;
    }
    if (convoy->state() != kRaidOrder) {
        // The convoy is now under another order, so the raid withdraws. Just the raid's own acting
        // mode is reset; a different activity is left as it stands.
        if (convoy->mode() == kActing) {
            convoy->setMode(kReleased);
        }
        endRaid(raid);
        return;
    }
    if (convoy->mode() == kWaiting) {
        scheduleIn(raid, server, kWaitingPause);
        return;
    }
    if (convoy->mode() != kActing) {
        // The convoy has not acted for the raid yet, or something else has changed its activity.
        // The raid takes it over now and runs its state from the next step on.
        convoy->setMode(kActing);
        scheduleIn(raid, server, kSoon);
        const Trader& owner = *convoy->owner();
        const Hideout* home = ownerHome(&owner);
        // A clan whose raid target is its own home has nothing to raid and turns back.
        if (owner.kind == kPirateClan && home != nullptr && home == raid.thirdRecord.get()) {
            raid.raidState = kGoHome;
        }
        return;
    }
    // The loop ends because the states that run on form no circle: chase, turning away and port
    // attack lead to planning, and planning leads at most to going home. The longest way is watch
    // or roam, chase, plan, go home.
    while (runState(server, raid, *convoy) == Then::RunNow) {
    }
    if (raid.raidState >= kOver) {
        endRaid(raid);
    }
}

RaidPrey findRaidPrey(ServerData& server, EventHideoutRaid& raid)
{
    Convoy* raider = raid.convoy.get();
    if (raider == nullptr || raider->owner() == nullptr) {
        return RaidPrey::None;
    }
    const std::uint32_t kind = ownerKind(*raider);
    if (kind > kRoamingPirate) {
        release(*raider);
        return RaidPrey::None;
    }
    // judge needs a target place for a roaming pirate, so without one the search is skipped.
    if (kind == kRoamingPirate && !raid.thirdRecord) {
        return RaidPrey::None;
    }
    const Database::Mover& node = raider->mover();
    const Shared::SeaMapIndex* index = server.seaMap().index();
    if (!node.isLinked() || index == nullptr) {
        return RaidPrey::None;
    }
    const std::int64_t sight = server.rules().seaMapMovement.rangeOfVision1;
    const SeaMapCell here = node.cell();
    const std::uint32_t step = now(server);
    const auto& convoys = index->convoys();
    Convoy* found = nullptr;
    RaidPrey verdict = RaidPrey::None;
    // Entries outside the index's convoy list, the raider itself and convoys beyond the circle of
    // sight are passed over. The first convoy with a verdict ends the search, so the one found
    // need not be the nearest.
    const auto examine = [&](const Database::SeaMapNode& other) {
        if (other.listId() < 0 || static_cast<std::size_t>(other.listId()) >= convoys.size()) {
            return false;
        }
        Convoy* candidate = convoys[static_cast<std::size_t>(other.listId())].get();
        if (candidate == nullptr || candidate == raider || squaredDistance(here, other.cell()) > sight * sight) {
            return false;
        }
        verdict = judge(raid, *raider, *candidate, step);
        found = candidate;
        return verdict != RaidPrey::None;
    };
    // Along next the columns fall, along prev they rise.
    const std::int64_t x = here.x;
    bool seen = false;
    // The order by column lets both walks stop early. With a sight of 10 at column 50, this one
    // goes down to column 40 and the next one up to column 60.
    for (const Database::SeaMapNode* other = node.next(); !seen && other != nullptr && x - other->cell().x <= sight;
         other = other->next()) {
        seen = examine(*other);
    }
    for (const Database::SeaMapNode* other = node.prev(); !seen && other != nullptr && other->cell().x - x <= sight;
         other = other->prev()) {
        seen = examine(*other);
    }
    if (!seen) {
        return RaidPrey::None;
    }
    // The convoy is stored for a flight verdict too, as turnAway needs to know whom to sail away
    // from.
    raider->setFollowTarget(found);
    return verdict;
}

std::uint32_t raidTravelSteps(SeaMapCell target, const Convoy& convoy, float speedFactor)
{
    const SeaMapCell here = convoy.mover().cell();
    const double distance = std::sqrt(static_cast<double>(squaredDistance(here, target)));
    const double perStep = static_cast<double>(convoy.mover().speed()) * static_cast<double>(speedFactor);
    // The negated test catches a zero speed, a negative one and one that is not a number before
    // the division.
    if (!(perStep > 0.0)) {
        CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::raidTravelSteps",
                    "The sea map's speed factor (\"SpeedFactor\") is not above 0 in the rules: a raider never gets "
                    "where it sails");
        return kMaxTravelSteps;
    }
    // For 100 cells at half a cell a step this gives 0.9 * 100 / 0.5 = 180 steps. The distance is
    // the straight line, not the length of the route.
    const double steps = std::trunc(kTravelShare * distance / perStep);
    if (!(steps < static_cast<double>(kMaxTravelSteps))) {
        return kMaxTravelSteps;
    }
    // At least one step, so that the next look lies after the present step even when the convoy is
    // already there.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(steps));
}

// Looks for a hunter's quarry in a fixed order: the hunt event's second convoy, then a blockaded
// town, then a player's convoy with the piracy flag. The first find is stored as the raid's fourth
// record, the raider's target town or its follow target, in that order.
bool findHunterQuarry(ServerData& server, EventHideoutRaid& raid)
{
    Convoy* raider = raid.convoy.get();
    Trader* owner = raider != nullptr ? raider->owner() : nullptr;
    if (owner == nullptr || raider->valueO() != 0 || !owner->world) {
        return false;
    }
    Database::World& world = *owner->world;
    if (Database::EventWorldBunteKuh* hunt = findBunteKuhEvent(world); hunt != nullptr && hunt->secondConvoy) {
        // Held before the event lets go of it, since the event's pointer could be the last one.
        // The event's pointer is used up even if the convoy turns out to have no ships, and
        // sendNamedPirate can then no longer fall back on it.
        const Core::RefPtr<Convoy> hunted = hunt->secondConvoy;
        hunt->secondConvoy = nullptr;
        if (!hunted->ships().empty()) {
            raid.fourthRecord = hunted.get();
            stopFollowingAnything(server, *raider);
            return true;
        }
    }
    for (const auto& town : world.towns()) {
        const Convoy* blockade = town && town->dataPart ? town->dataPart->blockade.get() : nullptr;
        // Here neither the length of the blockade nor the blockader's owner matters, unlike in
        // findPlayerGuardConvoy.
        if (blockade != nullptr && (blockade->flagWord() & kSparedBlockade) == 0) {
            raider->setTargetTown(town.get());
            return true;
        }
    }
    for (const auto& trader : world.traders()) {
        if (!Database::isHumanPlayer(trader.get())) {
            continue;
        }
        for (const auto& convoy : trader->convoys) {
            if (convoy && piracyFlag(*convoy)) {
                raider->setFollowTarget(convoy.get());
                return true;
            }
        }
    }
    return false;
}

bool needsNewSeaPoint(const EventHideoutRaid& raid)
{
    const Town* town = asTown(raid.thirdRecord.get());
    // No convoy, no town as target or no sea point means that the raid has nothing usable to sail
    // to.
    if (!raid.convoy || town == nullptr || raid.lastValue < 0) {
        return true;
    }
    // A barred convoy cannot reach a harbour town on a river, so such a target calls for another
    // sea point.
    return isRiverTown(*town) && hasHarbour(*town) && barredFromRivers(*raid.convoy);
}

void setOutToSeaPoint(ServerData& server, EventHideoutRaid& raid)
{
    Convoy* convoy = raid.convoy.get();
    if (convoy == nullptr) {
        return;
    }
    const Shared::NavMap& nav = navMap(server);
    SeaMapCell cell;
    if (validSeaPoint(nav, raid)) {
        cell = nav.lanePoints[static_cast<std::size_t>(raid.lastValue)];
    } else {
        const Hideout* target = asPlace(raid.thirdRecord.get());
        cell = target != nullptr ? target->mapNode.cell() : convoy->mover().cell();
        std::uint16_t index = Shared::NavMap::kNoNode;
        nav.nearestLanePoint(cell, cell, index);
        // The raid stores the index in a signed 16-bit field. One that does not fit is left out,
        // and the convoy still sails to the cell.
        if (index <= static_cast<std::uint16_t>(std::numeric_limits<std::int16_t>::max())) {
            raid.lastValue = static_cast<std::int16_t>(index);
        }
    }
    // The redirect comes before sailing and before the travel time is worked out, so both use the
    // cell the convoy really heads for.
    if (barredFromRivers(*convoy)) {
        cell = outOfRivers(nav, cell);
    }
    sail(server, *convoy, cell);
    raid.raidState = kTravel;
    scheduleIn(raid, server, travelSteps(server.context(), *convoy, cell));
}

void chooseRaidSeaPoint(ServerData& server, EventHideoutRaid& raid)
{
    Database::World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    const Shared::NavMap& nav = navMap(server);
    // Just the first 255 lane points of the map take part.
    const std::size_t count = std::min(nav.lanePoints.size(), kMaxSeaPoints);
    const auto point = [&nav](std::size_t i) { return nav.lanePoints[i]; };
    const Convoy* convoy = raid.convoy.get();

    // A point is used when a raid listed at a hideout or a town already holds it. This keeps raids
    // spread over the map.
    std::vector<bool> used(count, false);
    const auto markUsed = [&](const Hideout* place) {
        if (place == nullptr || !place->dataPart) {
            return;
        }
        for (const auto& event : place->dataPart->events) {
            if (event && event->kind() == EventHideoutRaid::kKind) {
                const std::int16_t index = static_cast<const EventHideoutRaid&>(*event).lastValue;
                if (index >= 0 && static_cast<std::size_t>(index) < count) {
                    used[static_cast<std::size_t>(index)] = true;
                }
            }
        }
    };
    for (const auto& hideout : world->pirates().hideouts) {
        markUsed(hideout.get());
    }
    for (const auto& town : world->towns()) {
        markUsed(town.get());
    }
    // Points closed to a convoy barred from rivers are marked as used as well, which takes them
    // out of the lists below.
    if (convoy != nullptr && barredFromRivers(*convoy)) {
        for (std::size_t i = 0; i < count; ++i) {
            used[i] = used[i] || nav.isLanePointBlocked(static_cast<std::uint32_t>(i));
        }
    }

    // The lists narrow down: unused holds the free points, open those of them less than 30 cells
    // from a town, and near those of the open ones at most 50 cells from the convoy.
    std::vector<std::size_t> open;
    std::vector<std::size_t> near;
    std::vector<std::size_t> unused;
    for (std::size_t i = 0; i < count; ++i) {
        if (used[i]) {
            continue;
        }
        unused.push_back(i);
        const bool byTown =
            i < kTownTestedSeaPoints && std::any_of(world->towns().begin(), world->towns().end(), [&](const auto& town) {
                return town && squaredDistance(point(i), town->mapNode.cell()) < kTownSeaPoint;
            });
        if (!byTown) {
            continue;
        }
        open.push_back(i);
        if (convoy != nullptr && squaredDistance(point(i), convoy->mover().cell()) <= kSeaPointReach) {
            near.push_back(i);
        }
    }

    std::optional<std::size_t> chosen;
    if (convoy != nullptr) {
        // An open point less than 25 cells from the convoy is taken without drawing lots, and the
        // closest one wins. Walking backwards with a strict comparison gives a tie to the higher
        // index.
        std::int64_t best = kNearSeaPoint;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            const std::int64_t distance = squaredDistance(point(*it), convoy->mover().cell());
            if (distance < best) {
                best = distance;
                chosen = *it;
            }
        }
    }
    if (!chosen && count > 0) {
        std::vector<std::size_t> all;
        // Otherwise a point is drawn from the first list that is not empty: near, open, unused.
        const std::vector<std::size_t>* from = &near;
        if (from->empty()) {
            from = &open;
        }
        if (from->empty()) {
            from = &unused;
        }
        // With every point taken, the draw covers all of them and ignores the marks for used and
        // blocked points.
        if (from->empty()) {
            for (std::size_t i = 0; i < count; ++i) {
                all.push_back(i);
            }
            from = &all;
        }
        chosen = (*from)[Shared::randomBelow(server.random(), static_cast<std::uint32_t>(from->size()))];
    }

    // This happens when the map has no lane points. The raid's cell becomes its home, or 0, 0
    // without one, and the target is dropped.
    if (!chosen) {
        const Hideout* home = raidHome(raid);
        setRaidCell(raid, home != nullptr ? home->mapNode.cell() : SeaMapCell{0, 0});
        raid.lastValue = EventHideoutRaid::kNoValue;
        raid.thirdRecord = nullptr;
        return;
    }
    const SeaMapCell cell = point(*chosen);
    takeSeaPoint(raid, static_cast<std::uint16_t>(*chosen), cell);
    Town* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    // The target becomes the harbour town nearest to the chosen point, with ties going to the
    // earlier town. It is null if no town has a harbour.
    for (const auto& town : world->towns()) {
        if (!town || !hasHarbour(*town)) {
            continue;
        }
        const std::int64_t distance = squaredDistance(cell, town->mapNode.cell());
        if (distance < best) {
            best = distance;
            nearest = town.get();
        }
    }
    raid.thirdRecord = nearest;
}

void sendRaiderHome(ServerData& server, EventHideoutRaid& raid)
{
    Convoy* convoy = raid.convoy.get();
    if (convoy == nullptr) {
        return;
    }
    const HomeTarget home = homeTarget(raid, *convoy);
    // The home's town is passed along with its cell; for a hideout the town is null. The arrive
    // state checks the same cell when it runs.
    queueAction(server, new ServerActionConvoyMove(server, convoy, home.town, home.cell));
    raid.raidState = kArrive;
    scheduleIn(raid, server, travelSteps(server.context(), *convoy, home.cell));
}

void dissolveRaider(ServerData& server, Convoy& convoy)
{
    // The ship pointers are gathered first because the destroy action takes one ship in its
    // constructor and the rest through addShip. Ships and captain go before the convoy that names
    // them.
    std::vector<Database::Ship*> ships;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            ships.push_back(ship.get());
        }
    }
    if (!ships.empty()) {
        auto* destroy = new ServerActionSendShipDestroy(server, ships.front());
        for (std::size_t i = 1; i < ships.size(); ++i) {
            destroy->addShip(ships[i]);
        }
        queueAction(server, destroy);
    }
    if (Database::Captain* captain = convoy.captain()) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionDeleteCaptain>(server, captain));
    }
    queueAction(server, new ServerActionConvoyDestroy(server, &convoy));
}

void layUpRaider(ServerData& server, Convoy& convoy, Hideout& home)
{
    // The convoy and its ships are held by counted pointers, so they outlast the actions queued
    // below. The ships are copied to a list of their own, so the transfer loop does not depend on
    // the convoy's list staying unchanged.
    const Core::RefPtr<Convoy> held(&convoy);
    // A hideout that is no town has no port to enter, so its ships are transferred without that
    // step.
    if (home.isTown()) {
        queueAction(server, new ServerActionConvoyIntoPort(server, &convoy, static_cast<Town*>(&home)));
    }
    std::vector<Core::RefPtr<Database::Ship>> ships;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            ships.push_back(ship);
        }
    }
    for (const auto& ship : ships) {
        queueAction(server, new ServerActionSendShipTransfer(server, ship.get(), &home));
    }
    if (Database::Captain* captain = convoy.captain()) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionDeleteCaptain>(server, captain));
    }
    // Destroyed last, after the ships have been handed to the home and the captain has been
    // removed.
    queueAction(server, new ServerActionConvoyDestroy(server, &convoy));
}

} // namespace Server::DbAccess
