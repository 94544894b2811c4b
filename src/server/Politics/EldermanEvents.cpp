/*
 * Runs the elderman's tasks from offer to removal. A trigger draws a company kind with no running
 * task, lets that kind's handler test its conditions and change the world, then queues the task's
 * creation. Answers come in through takeEldermanOption and confirmEldermanOption, while
 * runEldermanEvent moves the task on each time its due step arrives. The check functions watch
 * town ratings, sovereigns and pirates and can resolve a company task before its deadline. All
 * progress lives in the task: its stage, due time, waitingStep, packed valueA and mission hash
 * valueB. Numeric stage order matters, because several tests compare stages with greater-than.
 */
#include "server/Politics/EldermanEvents.h"

#include "database/Battles/TownBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/ProductionEntry.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/DbTownBattle.h"
#include "server/Battles/TownBattleFields.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Missions/MissionManager.h"
#include "server/Pirates/PirateRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/RecordQueries.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Hideout/PirateLists.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::EventWorldEldermanEvent;
using Database::Sovereign;
using Database::Town;
using Database::Trader;
using Database::World;
using Database::kGoodCount;
using Database::kNoGood;

// The task's states.
constexpr std::uint32_t kOffered = 0;
// An option from 6 up was taken and valueB holds the mission's hash, but the mission still has to
// be created. A waiting company task is also put back here briefly so that advance accepts it.
constexpr std::uint32_t kMissionChosen = 1;
// An option below 6 was taken; its chronicle line is written at that moment, not when the decision
// is confirmed.
constexpr std::uint32_t kDecided = 2;
// Set just before createMission. Code after the call tests for this same value, so a stage that
// changed during the call is left as it is.
constexpr std::uint32_t kMissionStarting = 3;
constexpr std::uint32_t kEnded = 4;
// Means two things. A task of the world waits here until waitingStep and is then destroyed; a
// company task only passes through and goes on to kAwaitingResolution at its next step.
constexpr std::uint32_t kWaiting = 5;
// Reached only by company tasks. The due time is then the deadline, the next look of a war, or 0
// when there is no deadline.
constexpr std::uint32_t kAwaitingResolution = 6;
// The goal was met while the offer was still unanswered. From here on waitingStep holds the end of
// the cool-down and no longer the deadline.
constexpr std::uint32_t kResolved = 7;
// Has no case of its own in runEldermanEvent, so the default branch destroys the task when the
// cool-down's due step comes. Until then the task still counts as running.
constexpr std::uint32_t kCoolingDown = 8;

// The kinds of the players' company's tasks.
constexpr std::uint32_t kFirstCompanyKind = 14;
// The kinds run without gaps from 14, because kind minus 14 indexes both kHandlers and
// kStartLines. The numbers 15, 18 and 21 are also handed to createRoamingPirate and later compared
// with the pirate's points, so renumbering touches both uses.
constexpr std::uint32_t kHarbourToll = 14;
constexpr std::uint32_t kPirateRaid = 15;
constexpr std::uint32_t kTownDemand = 16;
constexpr std::uint32_t kSovereignHelp = 17;
constexpr std::uint32_t kRegionPirates = 18;
constexpr std::uint32_t kSovereignInNeed = 19;
constexpr std::uint32_t kSovereignCollapse = 20;
constexpr std::uint32_t kWar = 21;

// The largest signed 32-bit number. advance turns it into due time 0, so no later step comes and
// only a check function can end the task.
constexpr std::uint32_t kNoDeadline = 2147483647;
// This and the next two are added to the world time at the offer, so the steps allowed for the
// answer count against them.
constexpr std::uint32_t kTollDeadline = 12800;
constexpr std::uint32_t kSovereignDeadline = 7680;
constexpr std::uint32_t kWarDeadline = 10240;
constexpr std::uint32_t kWarExtension = 1024;
// A task of the world waits this long after its decision, or after a mission that did not start.
constexpr std::uint32_t kDecisionWait = 2560;
constexpr std::uint32_t kMissionWait = 7680;
constexpr std::uint32_t kLateMissionStart = 5;
// Applies to kinds 14 to 19; a collapse or a war takes the long one. See coolDownOf.
constexpr std::uint32_t kShortCoolDown = 25600;
constexpr std::uint32_t kLongCoolDown = 51200;
constexpr float kStandingLoss = 0.1f;

constexpr std::uint32_t kByte = 0xFF;
constexpr std::uint8_t kHighestEventTownLevel = 1;
constexpr std::uint32_t kMostRating = 100;
constexpr std::uint32_t kFewestCitizens = 3000;
constexpr std::uint32_t kMostCitizens = 65535;
constexpr std::uint32_t kMostOfficeBusinesses = 4;

// Town ratings, rank levels and the sovereigns' mood the handlers look for.
constexpr std::uint32_t kTollRating = 60;
constexpr std::uint32_t kDemandRating = 45;
constexpr float kDemandLowestFloatRating = 24.0f;
constexpr float kHighestFloatRating = 100.0f;
constexpr std::uint32_t kTollRatingMargin = 10;
// The whole quotient is the toll: a rank value of 25000 gives 2, and anything below 10000 gives 0,
// which means no toll task.
constexpr std::int32_t kTollRankDivisor = 10000;
constexpr std::uint8_t kRaidRank = 5;
constexpr std::uint8_t kRegionRank = 6;
constexpr std::uint8_t kSovereignRank = 8;
constexpr float kWeakSovereign = 0.2f;
constexpr std::uint8_t kHelpRegionA = 1;
constexpr std::uint8_t kHelpRegionB = 6;
constexpr std::uint32_t kHelpChoice = 1000;
// The draw is 0 to 999, so 0 to 500 picks region A and 501 to 999 picks region B.
constexpr std::uint32_t kHelpChoiceB = 500; // above it: region B
// A town whose rating falls to it resolves the demand task.
constexpr std::uint32_t kDemandResolvedRating = 40;
// Lies above kWeakSovereign on purpose of the rule: help is offered below 0.2 and resolved above
// 0.4, so a new task is not resolved at once by the same mood.
constexpr float kSovereignRestored = 0.4f;
// besiegeRegion sets the mood to 0 when a war starts, so it has to climb past 0.6 before the
// deadline for the war to be won.
constexpr float kWarWon = 0.6f;
constexpr std::uint32_t kWarWonVariant = 1;

// A demand order asks for this many days of the good's need; its price factors lie above the
// world's curve.
constexpr std::uint32_t kDemandDays = 30;
constexpr float kDemandFactorRaise = 0.05f;
constexpr float kDemandFactorScale = 1.05f;
constexpr std::uint64_t kAdvisorShift = 1024; // the advisor factors are 1024ths
constexpr std::uint64_t kRawAmountParts = 64; // raw amounts are 64ths

// The sieges of a sovereign's collapse and of a war.
constexpr float kSoldierShare = 0.95f;
constexpr std::uint32_t kFirstRing = Shared::DbActionTownBattleCreate::kFirstRing;
constexpr std::uint32_t kRings = 3;
constexpr std::size_t kWarTargets = 3;
constexpr std::uint32_t kHistoryWar = 10; // the action of the history row that starts a war

// The chronicle's lines: the decisions, the starts and the ends of the company's tasks.
constexpr std::array<std::uint8_t, 6> kDecisionLines = {39, 40, 66, 41, 42, 43};
constexpr std::uint8_t kDecisionWithoutTown = 5;
// Options 0 to 5 index kDecisionLines directly; from 6 up, option minus 6 indexes kMissionNames.
// Option 8 gives index 2, "GM04".
constexpr std::uint32_t kFirstMissionOption = 6;
// The position is the option number less 6, and the name is hashed into valueB. Reordering the
// list would make the same option start another mission.
constexpr std::array<const char*, 15> kMissionNames = {"GM00", "GM01", "GM04", "GM07", "GM08",
                                                       "GM10", "GM12", "GM13", "GM15", "GM16",
                                                       "GM17", "GM18", "GM22", "GM11", "GM21"};
constexpr std::array<std::uint8_t, 8> kStartLines = {44, 37, 46, 48, 50, 52, 54, 55};
constexpr std::uint32_t kUnknownToll = 10; // the start line's toll of a town that is gone
constexpr std::uint8_t kTollEnded = 45;
constexpr std::uint8_t kDemandMet = 47;
constexpr std::uint8_t kSovereignHelped = 49;
constexpr std::uint8_t kRegionFreed = 51;
constexpr std::uint8_t kSovereignSaved = 53;
constexpr std::uint8_t kWarEnded = 57;
constexpr std::uint8_t kWarWonLine = 56;
// A toll's rating byte above every mood: the town's next day lifts the toll.
constexpr std::uint8_t kTollLifted = Database::TownStatus::kDefaultTripleByte;

// ---- Records ----

Trader* eldermanOf(const World& world) { return dynamic_cast<Trader*>(world.specialRecord()); }

bool playerElderman(const World& world) { return Database::isHumanPlayer(eldermanOf(world)); }

// The players' company: the first human trader of the world's list, or the last.
Trader* firstCompany(const World& world)
{
    for (const auto& trader : world.traders()) {
        if (Database::isHumanPlayer(trader.get())) {
            return trader.get();
        }
    }
    return nullptr;
}

// Differs from firstCompany only when the world holds several human traders. New tasks test the
// first one, while missions are created for the last.
Trader* lastCompany(const World& world)
{
    const auto& traders = world.traders();
    for (auto it = traders.rbegin(); it != traders.rend(); ++it) {
        if (Database::isHumanPlayer(it->get())) {
            return it->get();
        }
    }
    return nullptr;
}

Sovereign* sovereignOfRegion(const World& world, std::uint32_t region)
{
    for (const auto& sovereign : world.sovereigns()) {
        if (sovereign && sovereign->region() == region) {
            return sovereign.get();
        }
    }
    return nullptr;
}

// A town without a market counts as 0 citizens and so fails the floor of 3000 in
// collectEventTowns. That is why offerTownDemand can use the market without a null test.
std::uint32_t citizensOf(const Town& town) { return town.market() != nullptr ? town.market()->countValue() : 0; }

bool hasHarbour(const Town& town) { return (town.stickyFlags() & Town::kNoHarbour) == 0; }

bool battleRunning(const Town& town)
{
    return town.townBattle && town.townBattle->state() < Town::kBattleEndedState;
}

// A roaming pirate of the pirate kind, which its points word holds.
bool roamingPirateOf(const Trader* trader, std::uint32_t pirateKind)
{
    // The kind must be tested first: only for this pirate kind is money() a task kind, for other
    // traders it is an amount.
    return trader != nullptr && trader->kind == Trader::kLastPirateKind &&
           static_cast<std::uint32_t>(trader->money()) == pirateKind;
}

template <class T>
T* pick(ServerData& server, const std::vector<T*>& from)
{
    // The list must not be empty, since the remainder would divide by zero. Each caller returns
    // early on an empty list.
    return from[server.random().nextUInt32() % from.size()];
}

// The elderman tasks of the world, held while the caller works on them.
std::vector<Core::RefPtr<EventWorldEldermanEvent>> tasksOf(const World& world)
{
    // The references keep each task alive and the separate list keeps the loop valid while a
    // caller resolves tasks and queues actions on them.
    std::vector<Core::RefPtr<EventWorldEldermanEvent>> tasks;
    for (const auto& event : world.worldEvents()) {
        if (event && event->kind() == EventWorldEldermanEvent::kKind) {
            if (auto* task = dynamic_cast<EventWorldEldermanEvent*>(event.get())) {
                tasks.emplace_back(task);
            }
        }
    }
    return tasks;
}

std::uint32_t coolDownOf(std::uint32_t kind)
{
    // Kinds 14 to 19 fall in this range. Kinds below 14 get a single step from the last line.
    if (kind >= kFirstCompanyKind && kind < kSovereignCollapse) {
        return kShortCoolDown;
    }
    return kind == kSovereignCollapse || kind == kWar ? kLongCoolDown : 1;
}

void queueUpdate(ServerData& server, EventWorldEldermanEvent& task)
{
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventEldermanEventUpdate>(server, &task));
}

void destroyTask(ServerData& server, World& world, EventWorldEldermanEvent& task)
{
    // Due time 0 marks a task without a further step, so it is cleared before the removal is
    // queued.
    task.setDueTime(0);
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionEventWorldDestroy>(server, &world, &task));
}

// The task cools down: it goes when its due step comes.
void closeTask(EventWorldEldermanEvent& task, std::uint32_t now)
{
    // A resolved task already has its cool-down's end in waitingStep, counted from the moment it
    // was resolved. Others count from now: a demand task closed at step 1000 comes back at 26600.
    task.setDueTime(task.stage == kResolved ? task.waitingStep : now + coolDownOf(task.taskKind));
    task.stage = kCoolingDown;
    // The stored end may already have passed. The next step must lie after now, or the task would
    // come due again within the step that closed it.
    if (task.dueTime() <= now) {
        task.setDueTime(now + 1);
    }
}

// ---- Sieges and war ----

// The sovereign's mood breaks: every town of its region may keep 0.95 of its soldiers ready, and
// a town not under siege yet is besieged.
void besiegeRegion(ServerData& server, World& world, Sovereign& sovereign, bool flag)
{
    // Mood 0 is also below the weak limit of 0.2, so this sovereign becomes a candidate for the
    // other tasks that look for weak ones.
    sovereign.setRatio(0.0f);
    // Held copies of the references, so the loop does not depend on the world's own list while
    // sieges are queued.
    const std::vector<Core::RefPtr<Town>> towns(world.towns().begin(), world.towns().end());
    for (const auto& town : towns) {
        if (!town || town->region != sovereign.region()) {
            continue;
        }
        const std::uint8_t entry = sovereign.findEntry(town->index);
        if (entry != Sovereign::kNoEntry) {
            // With 200 as the entry's value the target becomes 190. Towns without an entry keep
            // what they have but can still be besieged.
            sovereign.setEntryTarget(entry, kSoldierShare * sovereign.getEntryValue(entry));
        }
        // A battle that has reached its ended state does not count as running, so such a town can
        // be besieged again.
        if (!battleRunning(*town)) {
            const std::uint32_t ring = kFirstRing + server.random().nextUInt32() % kRings;
            auto* siege = new ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(server);
            siege->set(town.get(), ring, flag, server.rules());
            queueAction(server, siege);
        }
    }
}

// Where a war's pirates sail from and to: the first harbour town of the region, and the three
// most populous harbour towns outside it that are not excluded (most populous first; equal ones
// in the world's order).
struct WarFront {
    Town* base = nullptr;
    std::vector<Town*> targets;
};
WarFront warFront(const World& world, std::uint32_t region, const std::set<const Town*>& excluded)
{
    WarFront front;
    for (const auto& town : world.towns()) {
        if (!town || !hasHarbour(*town)) {
            continue;
        }
        if (town->region == region) {
            // The first harbour town in the world's order becomes the base, and the excluded set
            // is not asked for it. Without such a town the base stays null and sendWarPirates
            // sends nobody.
            if (front.base == nullptr) {
                front.base = town.get();
            }
            continue;
        }
        if (excluded.contains(town.get())) {
            continue;
        }
        const std::uint32_t citizens = citizensOf(*town);
        // Finds the first target with strictly fewer citizens, so equal towns keep the world's
        // order. With 9000, 7000 and 5000 listed, a new town of 7000 goes in before the 5000,
        // which then drops off the end.
        const auto at = std::find_if(front.targets.begin(), front.targets.end(),
                                     [citizens](const Town* other) { return citizensOf(*other) < citizens; });
        front.targets.insert(at, town.get());
        if (front.targets.size() > kWarTargets) {
            front.targets.pop_back();
        }
    }
    return front;
}

void sendWarPirates(ServerData& server, const WarFront& front)
{
    if (front.base == nullptr) {
        return;
    }
    for (Town* target : front.targets) {
        createRoamingPirate(server, front.base, target, kWar);
    }
}

// The towns that the war's pirates already raid.
std::set<const Town*> warPirateTargets(const World& world)
{
    std::set<const Town*> targets;
    for (const auto& town : world.towns()) {
        if (!town || !town->dataPart) {
            continue;
        }
        for (const auto& event : town->dataPart->events) {
            const auto* raid = dynamic_cast<const Database::EventHideoutRaid*>(event.get());
            // A raid whose due time is 0 is over and no longer blocks its target. The pirate's
            // kind is tested too, so raids of other tasks do not count.
            if (raid == nullptr || raid->dueTime() == 0 || !raid->convoy ||
                !roamingPirateOf(raid->convoy->owner(), kWar)) {
                continue;
            }
            if (const auto* target = dynamic_cast<const Town*>(raid->thirdRecord.get())) {
                targets.insert(target);
            }
        }
    }
    return targets;
}

// A war task before its deadline runs on: more pirates and a later look.
bool warExtends(const EventWorldEldermanEvent& task)
{
    // For a war, waitingStep is the deadline. Once extendWar has moved the due time up to it this
    // turns false, so the extension happens once and the next step ends the war.
    return task.taskKind == kWar && task.dueTime() < task.waitingStep;
}

void extendWar(ServerData& server, World& world, EventWorldEldermanEvent& task)
{
    // Towns already raided by this war's pirates are excluded, so the reinforcements go to the
    // next most populous harbours instead of doubling up.
    sendWarPirates(server, warFront(world, task.valueA, warPirateTargets(world)));
    task.setDueTime(task.waitingStep);
}

// ---- The task's course ----

// States 0 to 3 move on: a company's task waits for its resolution until its deadline (a war
// keeps going), a task of the world waits for its decision's day.
void advance(EventWorldEldermanEvent& task)
{
    // Leaves a stage beyond 3 alone. computerChoice or a mission's creation may already have set
    // kWaiting with its own due time, which must not be overwritten.
    if (task.stage > kMissionStarting) {
        return;
    }
    if (task.taskKind >= kFirstCompanyKind) {
        task.stage = kAwaitingResolution;
        if (warExtends(task)) {
            // Example with a war offered at step 0 to a human elderman: first due at 2560, next
            // look at 3584, where more pirates sail, then the deadline at 10240.
            task.setDueTime(task.dueTime() + kWarExtension);
        } else {
            // With due time 0 no step follows. completeEldermanEvent recognises that 0 later and
            // inserts a new event for the cool-down.
            task.setDueTime(task.waitingStep == kNoDeadline ? 0 : task.waitingStep);
        }
    } else {
        task.stage = kWaiting;
        task.setDueTime(task.dueTime() + kDecisionWait);
    }
}

// The task's mission is created for the company in a town drawn from the world's.
void startMission(ServerData& server, World& world, EventWorldEldermanEvent& task)
{
    Trader* company = lastCompany(world);
    const auto& towns = world.towns();
    if (company != nullptr && !towns.empty()) {
        Town* town = towns[server.random().nextUInt32() % towns.size()].get();
        server.missions().createMission(*company, town, task.valueB);
        const std::uint32_t now = world.worldTime();
        // Both callers set kMissionStarting first, so kWaiting here means the stage changed during
        // createMission. A due step already reached is then moved to waitingStep or, if that has
        // passed too, to five steps from now.
        if (task.stage == kWaiting && task.dueTime() <= now) {
            task.setDueTime(task.waitingStep > now ? task.waitingStep : now + kLateMissionStart);
        }
    }
    server.missions().update();
}

// A computer elderman answers at random for the company.
void computerChoice(ServerData& server, World& world, EventWorldEldermanEvent& task)
{
    Trader* company = lastCompany(world);
    if (company == nullptr) {
        return;
    }
    std::vector<std::uint32_t> options;
    Shared::DbAccess::eldermanEventMeasures(task.taskKind, options);
    if (options.empty()) {
        return;
    }
    const std::uint32_t option = options[server.random().nextUInt32() % options.size()];
    // Takes the same path as a player's answer, including the test that the option belongs to the
    // kind. A decision leaves the stage at kDecided, and the function returns below; advance in
    // runEldermanEvent then moves it on.
    takeEldermanOption(static_cast<std::uint8_t>(option), server, task);
    if (task.stage != kMissionChosen || world.towns().empty()) {
        return;
    }
    const auto& towns = world.towns();
    Town* town = towns[server.random().nextUInt32() % towns.size()].get();
    task.stage = kMissionStarting;
    const bool started = server.missions().createMission(*company, town, task.valueB);
    // Only a task of the world whose stage the creation did not touch is handled here. A company
    // task stays at kMissionStarting for advance to send on to its resolution.
    if (task.taskKind < kFirstCompanyKind && task.stage == kMissionStarting) {
        task.stage = kWaiting;
        const std::uint32_t now = world.worldTime();
        // A started mission keeps the task until waitingStep if that lies ahead. Otherwise it
        // waits 7680 steps from its due step: due at 5000, it comes back at 12680.
        task.setDueTime(started && task.waitingStep > now ? task.waitingStep : task.dueTime() + kMissionWait);
    }
}

void resolve(ServerData& server, EventWorldEldermanEvent& task, std::uint32_t variant)
{
    // The stage is moved on first and the outcome's effects follow. For a collapse the outcome
    // adds nothing.
    completeEldermanEvent(server, task);
    chronicleEldermanOutcome(server.context(), task, variant);
}

// ---- The company's new tasks ----

struct TaskStart {
    std::uint32_t kind = 0;
    // The low byte is a town index or a region. Above it a toll keeps its rating threshold and a
    // demand its good: town 12 with threshold 65 gives 12 + 65 * 256 = 16652.
    std::uint32_t parameter = 0;
    // A world step, not a duration; the handlers add the current time themselves.
    std::uint32_t deadline = kNoDeadline;
};

// What every handler works on. It holds references only, so it must not outlive the trigger call
// that built it, and the world time is read once for all handlers tried.
struct Offer {
    ServerData& server;
    World& world;
    Trader& company;
    std::uint32_t now;
};

std::vector<Sovereign*> weakSovereigns(const World& world)
{
    std::vector<Sovereign*> weak;
    for (const auto& sovereign : world.sovereigns()) {
        if (sovereign && sovereign->ratio() < kWeakSovereign) {
            weak.push_back(sovereign.get());
        }
    }
    return weak;
}

std::optional<TaskStart> offerHarbourToll(const Offer& o)
{
    // This kind is gated by the toll itself where the other handlers except the war ask for a rank
    // level.
    const std::int32_t toll = Shared::DbAccess::playerRank(o.server.rules(), &o.company) / kTollRankDivisor;
    if (toll < 1) {
        return std::nullopt;
    }
    std::vector<Town*> towns;
    collectEventTowns(o.server.rules(), towns, o.company, kTollRating, 0.0f, kHighestFloatRating, true, true);
    if (towns.empty()) {
        return std::nullopt;
    }
    Town& town = *pick(o.server, towns);
    town.setStatusValues(static_cast<std::uint32_t>(toll));
    const std::uint32_t rating = town.actAlq();
    const std::uint32_t threshold = rating > kTollRatingMargin ? rating - kTollRatingMargin : 0;
    // The task ends once the rating has dropped by 10 from its value now: offered at 75, the
    // threshold is 65. checkTownEldermanEvents unpacks both parts again.
    return TaskStart{kHarbourToll, town.index | threshold << 8, o.now + kTollDeadline};
}

std::optional<TaskStart> offerPirateRaid(const Offer& o)
{
    if (o.company.rank() < kRaidRank) {
        return std::nullopt;
    }
    std::vector<Town*> towns;
    collectEventTowns(o.server.rules(), towns, o.company, kTollRating, 0.0f, kHighestFloatRating, true, true);
    if (towns.empty()) {
        return std::nullopt;
    }
    Town& base = *pick(o.server, towns);
    std::vector<Town*> victims;
    for (const auto& town : o.world.towns()) {
        if (town && hasHarbour(*town) && town->region != base.region) {
            victims.push_back(town.get());
        }
    }
    // No harbour in another region: there is no town to raid.
    if (victims.empty()) {
        return std::nullopt;
    }
    Town* victim = pick(o.server, victims);
    createRoamingPirate(o.server, &base, victim, kPirateRaid);
    // No deadline: the task ends through checkPirateEldermanEvents, which recognises this pirate
    // by kind 15.
    return TaskStart{kPirateRaid, base.index, kNoDeadline};
}

// What the town needs of the good a day: its citizens' demand and its offices' materials.
std::uint64_t demandNeed(const Shared::DataMgr& rules, const Town& town, std::uint32_t good)
{
    const auto& trade = rules.tradeSystem;
    // Starts from the market's own value for the good; the offices' materials are added on top.
    // The town must have a market, which collectEventTowns ensures for the caller.
    std::uint64_t need = town.market()->valueC(good);
    const std::uint64_t barrel = trade.barrelSize;
    // Without a barrel size the offices' materials count for nothing.
    if (barrel == 0) {
        return need;
    }
    for (const auto& office : town.offices) {
        if (!office) {
            continue;
        }
        const Database::OfficeSettings& settings = office->settings;
        for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
            const std::uint32_t product = settings.slotGood[slot];
            if (product >= kGoodCount) {
                continue;
            }
            // The product's list of raw goods ends at the first entry that is not a valid good.
            for (std::size_t m = 0; m < trade.rawGoods[product].size() && trade.rawGoods[product][m] < kGoodCount;
                 ++m) {
                if (trade.rawGoods[product][m] != good) {
                    continue;
                }
                // Computed in 64 bits with the divisions last, each rounding down. Advisor 512,
                // 200 per worker, 30 workers and a barrel of 100 give 3072000 / 1024 / 100 = 30
                // made.
                const std::uint64_t made = std::uint64_t{town.status.getAdvisorValue(product)} *
                                           trade.productionPerWorker[product] * settings.worker[slot] /
                                           kAdvisorShift / barrel;
                // Continuing with 30 made, a raw amount of 32 adds 30 * 32 / 64 = 15. The break
                // means a raw good counts once per product.
                need += made * trade.rawAmounts[product][m] / kRawAmountParts;
                break;
            }
        }
    }
    return need;
}

std::optional<TaskStart> offerTownDemand(const Offer& o)
{
    if (o.company.rank() < kRegionRank) {
        return std::nullopt;
    }
    const Shared::DataMgr& rules = o.server.rules();
    std::vector<Town*> towns;
    // Unlike the toll and the raid, any office of the company in the town rules it out.
    collectEventTowns(rules, towns, o.company, kDemandRating, kDemandLowestFloatRating, kHighestFloatRating, false,
                      true);
    if (towns.empty()) {
        return std::nullopt;
    }
    Town& town = *pick(o.server, towns);
    Database::TradeContainer& market = *town.market();
    // The good most needed of those the town's region does not exclude; the lowest on a tie.
    std::uint32_t wanted = kNoGood;
    std::uint64_t most = 0;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        if (o.world.markerIndex().townKeys().findInRow(town.region, good)) {
            continue;
        }
        const std::uint64_t need = demandNeed(rules, town, good);
        // The first good not excluded is taken even with need 0, so kNoGood remains only if the
        // region excludes every good.
        if (wanted == kNoGood || need > most) {
            wanted = good;
            most = need;
        }
    }
    if (wanted == kNoGood) {
        return std::nullopt;
    }
    // Looks for empty order slots; a slot is filled only if no earlier one asks for the wanted
    // good. An order set here counts as an earlier one for the slots after it, so at most one is
    // added.
    for (std::size_t slot = 0; slot < Database::TradeContainer::kProductionCount; ++slot) {
        if (market.productionEntry(slot).good < Database::ProductionEntry::kEmpty) {
            continue;
        }
        bool asked = false;
        for (std::size_t before = 0; before < slot; ++before) {
            asked = asked || market.productionEntry(before).good == wanted;
        }
        if (asked) {
            continue;
        }
        const auto& curve = o.world.defaultPriceCurve();
        Database::ProductionEntry order;
        order.good = wanted;
        // A need of 15 a day asks for 450. The cap keeps a huge need from wrapping in the 32-bit
        // amount.
        order.value = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(most * kDemandDays, std::numeric_limits<std::uint32_t>::max()));
        // The first two factors are raised by 0.05 and the other three by 5 percent, so 1.0
        // becomes 1.05 either way but a factor of 2.0 becomes 2.05 or 2.1.
        order.values = {curve[0] + kDemandFactorRaise, curve[1] + kDemandFactorRaise, curve[2] * kDemandFactorScale,
                        curve[3] * kDemandFactorScale, curve[4] * kDemandFactorScale};
        order.valuesChanged = 1;
        market.setProductionEntry(slot, order);
    }
    return TaskStart{kTownDemand, wanted << 8 | town.index, kNoDeadline};
}

std::optional<TaskStart> offerSovereignHelp(const Offer& o)
{
    if (o.company.rank() < kSovereignRank) {
        return std::nullopt;
    }
    const auto weak = [&](std::uint8_t region) {
        const Sovereign* sovereign = sovereignOfRegion(o.world, region);
        return sovereign != nullptr && sovereign->ratio() < kWeakSovereign;
    };
    const bool a = weak(kHelpRegionA);
    const bool b = weak(kHelpRegionB);
    if (!a && !b) {
        return std::nullopt;
    }
    // A single weak region is taken without a draw; the random number is used only when both are
    // weak.
    std::uint8_t region = a ? kHelpRegionA : kHelpRegionB;
    if (a && b) {
        region = o.server.random().nextUInt32() % kHelpChoice > kHelpChoiceB ? kHelpRegionB : kHelpRegionA;
    }
    return TaskStart{kSovereignHelp, region, o.now + kSovereignDeadline};
}

std::optional<TaskStart> offerRegionPirates(const Offer& o)
{
    if (o.company.rank() < kRegionRank) {
        return std::nullopt;
    }
    const std::vector<Sovereign*> weak = weakSovereigns(o.world);
    if (weak.empty()) {
        return std::nullopt;
    }
    const Sovereign& sovereign = *pick(o.server, weak);
    const std::vector<Core::RefPtr<Town>> towns(o.world.towns().begin(), o.world.towns().end());
    for (const auto& town : towns) {
        if (town && town->region == sovereign.region() && hasHarbour(*town)) {
            // The harbour is both base and target, so each pirate belongs to its own town. One is
            // made per harbour, and the task is resolved when the last of them is gone.
            createRoamingPirate(o.server, town.get(), town.get(), kRegionPirates);
        }
    }
    return TaskStart{kRegionPirates, sovereign.region(), kNoDeadline};
}

std::optional<TaskStart> offerSovereignInNeed(const Offer& o)
{
    if (o.company.rank() < kSovereignRank) {
        return std::nullopt;
    }
    const std::vector<Sovereign*> weak = weakSovereigns(o.world);
    if (weak.empty()) {
        return std::nullopt;
    }
    return TaskStart{kSovereignInNeed, pick(o.server, weak)->region(), o.now + kSovereignDeadline};
}

std::optional<TaskStart> offerSovereignCollapse(const Offer& o)
{
    if (o.company.rank() < kSovereignRank) {
        return std::nullopt;
    }
    const std::vector<Sovereign*> weak = weakSovereigns(o.world);
    if (weak.empty()) {
        return std::nullopt;
    }
    Sovereign& sovereign = *pick(o.server, weak);
    besiegeRegion(o.server, o.world, sovereign, true);
    // startTask makes the first step due after the answer steps, so this deadline lies one step
    // behind it. advance then sets that step and the collapse ends there; no check function
    // resolves this kind.
    return TaskStart{kSovereignCollapse, sovereign.region(), o.now + eldermanAnswerSteps(o.world) + 1};
}

// A war comes only with the history's row of war, whose town names the sovereign.
std::optional<TaskStart> offerWar(const Offer& o)
{
    const auto& rows = o.server.rules().chronicle.entries;
    const std::int32_t row = o.server.simulation().chronicleRunning();
    // A negative row means no row is running, so it is tested before the cast to an unsigned
    // index.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() ||
        rows[static_cast<std::size_t>(row)].action != kHistoryWar) {
        return std::nullopt;
    }
    const Town* town = Shared::DbAccess::findTownByIndex(o.world, rows[static_cast<std::size_t>(row)].info).town;
    Sovereign* sovereign = town != nullptr ? sovereignOfRegion(o.world, town->region) : nullptr;
    if (sovereign == nullptr) {
        return std::nullopt;
    }
    besiegeRegion(o.server, o.world, *sovereign, false);
    // Nothing is excluded at the start; extendWar later leaves out the towns still being raided.
    sendWarPirates(o.server, warFront(o.world, sovereign->region(), {}));
    return TaskStart{kWar, sovereign->region(), o.now + kWarDeadline};
}

using Handler = std::optional<TaskStart> (*)(const Offer&);
// The order must follow the kinds from 14 on, as the trigger calls the entry at kind minus 14.
constexpr std::array<Handler, kEldermanKinds - kFirstCompanyKind> kHandlers = {
    offerHarbourToll,     offerPirateRaid,      offerTownDemand,        offerSovereignHelp,
    offerRegionPirates,   offerSovereignInNeed, offerSovereignCollapse, offerWar,
};

// The chronicle's line of the new task, then the task.
void startTask(const Offer& o, const TaskStart& start)
{
    const std::uint32_t subject = start.parameter & kByte;
    std::uint32_t value = subject;
    if (start.kind == kHarbourToll) {
        const Town* town = Shared::DbAccess::findTownByIndex(o.world, static_cast<std::uint8_t>(subject)).town;
        // The handler has already set the town's values, so the line reads the state after the
        // toll's change.
        value = town != nullptr ? town->status.tripleValue : kUnknownToll;
    } else if (start.kind == kTownDemand) {
        value = start.parameter >> 8 & kByte;
    }
    writeChronicle(o.server.context(), &o.world, kStartLines[start.kind - kFirstCompanyKind], value, 0,
                   static_cast<std::uint8_t>(subject));
    // The first due step is the end of the time to answer. If no answer has come by then,
    // runEldermanEvent handles the offer itself.
    const std::uint32_t due = o.now + eldermanAnswerSteps(o.world);
    queueAction(o.server, new ServerActionEventEldermanEventCreate(o.server, &o.world, due,
                                                                   static_cast<std::uint8_t>(start.kind),
                                                                   start.parameter, start.deadline));
}

} // namespace

// ---- Counting and choosing ----

EldermanEventCounts countEldermanEvents(const World& world)
{
    EldermanEventCounts counts{};
    for (const auto& event : world.worldEvents()) {
        if (!event || event->kind() != EventWorldEldermanEvent::kKind) {
            continue;
        }
        const auto* task = dynamic_cast<const EventWorldEldermanEvent*>(event.get());
        // Tasks in every stage count, cooling down included. This is what keeps a kind from being
        // offered again until its cool-down ends. The count stops at 255.
        if (task != nullptr && task->taskKind < kEldermanKinds && counts[task->taskKind] < kByte) {
            ++counts[task->taskKind];
        }
    }
    return counts;
}

std::uint32_t eldermanAnswerSteps(const World& world)
{
    constexpr std::uint32_t kPlayerSteps = 2560;
    constexpr std::uint32_t kComputerSteps = 128;
    return playerElderman(world) ? kPlayerSteps : kComputerSteps;
}

void collectEventTowns(const Shared::DataMgr& rules, std::vector<Town*>& towns, const Trader& trader,
                       std::uint32_t minRating, float lowest, float highest, bool officeAllowed, bool skipNoHarbour)
{
    towns.clear();
    const World* world = trader.world.get();
    if (world == nullptr) {
        return;
    }
    for (const auto& town : world->towns()) {
        if (!town || town->rankValue() > kHighestEventTownLevel) {
            continue;
        }
        const std::uint32_t rating = town->actAlq();
        if (rating < minRating || rating > kMostRating || town->actElq() < lowest || town->actElq() > highest) {
            continue;
        }
        const std::uint32_t citizens = citizensOf(*town);
        if (citizens < kFewestCitizens || citizens > kMostCitizens) {
            continue;
        }
        // A town without an office of the trader passes in either mode. With offices allowed, one
        // with up to 4 businesses still passes and a fifth rules the town out.
        if (const Database::Office* office = trader.findOffice(town.get());
            office != nullptr &&
            (!officeAllowed ||
             Shared::DbAccess::officeBuildingCount(rules, *office, Shared::DbAccess::kAllGoods) > kMostOfficeBusinesses)) {
            continue;
        }
        if (skipNoHarbour && !hasHarbour(*town)) {
            continue;
        }
        towns.push_back(town.get());
    }
}

bool isEldermanOption(std::uint32_t kind, std::uint8_t option)
{
    std::vector<std::uint32_t> options;
    Shared::DbAccess::eldermanEventMeasures(kind, options);
    return std::find(options.begin(), options.end(), option) != options.end();
}

// ---- New tasks ----

void triggerEldermanEvent(ServerData& server)
{
    World* world = server.simulation().world();
    Trader* company = world != nullptr ? firstCompany(*world) : nullptr;
    if (company == nullptr) {
        return;
    }
    const EldermanEventCounts running = countEldermanEvents(*world);
    std::vector<std::uint32_t> free;
    for (std::uint32_t kind = kFirstCompanyKind; kind < kEldermanKinds; ++kind) {
        if (running[kind] == 0) {
            free.push_back(kind);
        }
    }
    const Offer offer{server, *world, *company, world->worldTime()};
    while (!free.empty()) {
        // Draws without repeating: the chosen kind is overwritten by the last one and the list
        // shrinks. The loop ends with the first handler that accepts or when no kind is left.
        const std::size_t at = server.random().nextUInt32() % free.size();
        const std::uint32_t kind = free[at];
        free[at] = free.back();
        free.pop_back();
        // A handler that returns nothing must have left the world unchanged, because another kind
        // is tried next. Each one finishes its tests before it sets values, sends pirates or
        // starts sieges.
        if (const std::optional<TaskStart> start = kHandlers[kind - kFirstCompanyKind](offer)) {
            startTask(offer, *start);
            return;
        }
    }
}

void triggerWarEldermanEvent(ServerData& server)
{
    World* world = server.simulation().world();
    Trader* company = world != nullptr ? firstCompany(*world) : nullptr;
    // At most one war task exists at a time, and one still cooling down blocks the next as well.
    if (company == nullptr || countEldermanEvents(*world)[kWar] != 0) {
        return;
    }
    const Offer offer{server, *world, *company, world->worldTime()};
    if (const std::optional<TaskStart> start = offerWar(offer)) {
        startTask(offer, *start);
    }
}

// ---- The elder's answer ----

void takeEldermanOption(std::uint8_t option, ServerData& server, EventWorldEldermanEvent& task)
{
    // Only the first answer counts: taking an option moves the stage off kOffered. An option that
    // does not belong to the task's kind is ignored.
    if (task.stage != kOffered || !isEldermanOption(task.taskKind, option)) {
        return;
    }
    World* world = server.simulation().world();
    if (option < kFirstMissionOption) {
        const Trader* elder = world != nullptr ? eldermanOf(*world) : nullptr;
        const std::uint8_t subject = option == kDecisionWithoutTown ? 0 : static_cast<std::uint8_t>(task.valueA);
        writeChronicle(server.context(), world, kDecisionLines[option], elder != nullptr ? elder->id() : 0, 0, subject);
        task.stage = kDecided;
    } else {
        const char* name = kMissionNames[option - kFirstMissionOption];
        task.stage = kMissionChosen;
        // createMission later gets this hash as its mission.
        task.valueB = Shared::MissionData::hashName(name);
    }
    queueUpdate(server, task);
}

void confirmEldermanOption(EventWorldEldermanEvent& task, ServerData& server)
{
    World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    if (task.stage == kDecided) {
        if (playerElderman(*world)) {
            // Confirming moves the stage on, so the loss is not taken again by the kDecided step
            // of runEldermanEvent.
            eldermanOf(*world)->changeStanding(-kStandingLoss);
        }
        task.stage = kWaiting;
        if (task.taskKind < kFirstCompanyKind) {
            // The due time stays, so the next step finds it below waitingStep and moves it there.
            // Due at 5000, the task is destroyed at 7560. For a company task waitingStep is the
            // deadline and must not be overwritten.
            task.waitingStep = task.dueTime() + kDecisionWait;
        }
    } else if (task.stage == kMissionChosen) {
        task.stage = kMissionStarting;
        startMission(server, *world, task);
        if (task.taskKind >= kFirstCompanyKind) {
            task.stage = kWaiting;
        } else if (task.stage == kMissionStarting) {
            // The stage did not change during the creation, so the task goes back to the chosen
            // state and its due step tries to start the mission again.
            task.stage = kMissionChosen;
        }
    }
    queueUpdate(server, task);
}

// ---- The task's step ----

void runEldermanEvent(World& world, EventWorldEldermanEvent& task, ServerData& server)
{
    const std::uint32_t now = world.worldTime();
    // Closed while it waited: it comes back at its new due step.
    if (task.dueTime() > now) {
        return;
    }
    Trader* elder = eldermanOf(world);
    const bool player = Database::isHumanPlayer(elder);
    switch (task.stage) {
    case kOffered:
        // The time to answer is over: a human elderman loses standing for it, a computer one
        // answers only now.
        if (player) {
            elder->changeStanding(-kStandingLoss);
        } else {
            computerChoice(server, world, task);
        }
        advance(task);
        queueUpdate(server, task);
        break;
    case kMissionChosen:
    case kMissionStarting:
        task.stage = kMissionStarting;
        startMission(server, world, task);
        advance(task);
        queueUpdate(server, task);
        break;
    case kDecided:
        // Decided but never confirmed, as confirming would have set kWaiting. The loss is the same
        // as on confirming.
        if (player) {
            elder->changeStanding(-kStandingLoss);
        }
        advance(task);
        queueUpdate(server, task);
        break;
    case kEnded:
        task.setDueTime(0);
        break;
    case kWaiting:
        if (task.taskKind >= kFirstCompanyKind) {
            // The clients learn of the new state.
            task.stage = kMissionChosen;
            // advance ignores stages above 3, so the task is first put back below that limit to be
            // moved on to kAwaitingResolution.
            advance(task);
            queueUpdate(server, task);
        } else if (task.dueTime() < task.waitingStep) {
            task.setDueTime(task.waitingStep);
        } else {
            destroyTask(server, world, task);
        }
        break;
    case kAwaitingResolution:
        if (warExtends(task)) {
            extendWar(server, world, task);
        } else {
            // Deadline reached. This already closes the task; closing it again below at the same
            // world time gives the same due step.
            completeEldermanEvent(server, task);
            chronicleEldermanOutcome(server.context(), task, 0);
            closeTask(task, now);
        }
        break;
    case kResolved:
        // This is the offer's original due step. The task now waits out the cool-down that began
        // when it was resolved.
        closeTask(task, now);
        queueUpdate(server, task);
        break;
    default:
        destroyTask(server, world, task);
        break;
    }
}

// ---- Resolution ----

void completeEldermanEvent(ServerData& server, EventWorldEldermanEvent& task)
{
    World* world = server.simulation().world();
    if (task.taskKind < kFirstCompanyKind || world == nullptr) {
        return;
    }
    const std::uint32_t now = world->worldTime();
    if (task.stage == kWaiting || task.stage == kAwaitingResolution) {
        // A task whose event had ended gets a new one for its cool-down; one still waiting for its
        // due step keeps it, and comes back at the later step.
        const bool ended = task.dueTime() == 0;
        // Sets a new due time, so whether the old one was 0 has to be read before.
        closeTask(task, now);
        if (ended) {
            server.eventQueue().insert(std::make_unique<DbEvent<World, EventWorldEldermanEvent>>(world, &task));
        }
    } else if (task.stage == kOffered) {
        // The task keeps its due step and only notes the result, so no second event is needed.
        // waitingStep is reused for the cool-down's end, and closeTask picks it up from there.
        task.stage = kResolved;
        task.waitingStep = now + coolDownOf(task.taskKind);
    }
    queueUpdate(server, task);
}

void chronicleEldermanOutcome(RuleContext& context, EventWorldEldermanEvent& task, std::uint32_t variant)
{
    World* world = context.currentWorld();
    if (world == nullptr) {
        return;
    }
    const std::uint32_t subject = task.valueA & kByte;
    const auto line = [&](std::uint8_t kind, std::uint32_t value) {
        writeChronicle(context, world, kind, value, 0, static_cast<std::uint8_t>(subject));
    };
    switch (task.taskKind) {
    case kHarbourToll:
        line(kTollEnded, subject);
        if (Town* town = Shared::DbAccess::findTownByIndex(*world, static_cast<std::uint8_t>(subject)).town) {
            town->setTripleByte(kTollLifted);
        }
        break;
    case kTownDemand:
        line(kDemandMet, task.valueA >> 8 & kByte);
        break;
    case kSovereignHelp:
        line(kSovereignHelped, subject);
        break;
    case kRegionPirates:
        line(kRegionFreed, subject);
        break;
    case kSovereignInNeed:
        line(kSovereignSaved, subject);
        break;
    case kWar: {
        // Only a war has two endings: variant 1 when the mood passed 0.6, otherwise the line for a
        // war that ran out.
        line(variant == kWarWonVariant ? kWarWonLine : kWarEnded, subject);
        for (const auto& town : world->towns()) {
            // Only running battles of the war's region that are no further than the siege phase
            // give up; a later phase is left to run its course.
            Database::TownBattle* battle = town && town->region == subject ? town->townBattle.get() : nullptr;
            if (battle != nullptr && battle->state() < Town::kBattleEndedState &&
                TownBattleFields::phase(*battle) <= DbTownBattle::kSiege) {
                TownBattleFields::setSiegeState(*battle, DbTownBattle::kGiveUp);
            }
        }
        const auto pirates = Shared::PirateLists::forKind(*world, Trader::kLastPirateKind);
        for (const auto& pirate : pirates) {
            // Pirates of the raid and region tasks share this trader kind, so the points decide
            // which belong to the war.
            if (!roamingPirateOf(pirate.get(), kWar)) {
                continue;
            }
            for (std::size_t convoy = 0; convoy < pirate->convoys.size(); ++convoy) {
                endPirateRaid(*pirate);
            }
        }
        break;
    }
    default:
        break;
    }
}

void checkTownEldermanEvents(ServerData& server, Town& town)
{
    const World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    for (const auto& task : tasksOf(*world)) {
        // For other kinds the low byte may be a region that happens to equal this index; the kind
        // tests below keep those tasks out.
        if (task->stage >= kResolved || (task->valueA & kByte) != town.index) {
            continue;
        }
        const std::uint32_t rating = town.actAlq();
        // The toll compares with the threshold stored at its start, the demand with the fixed 40.
        // Both end when the rating falls to the limit, not when it rises.
        if ((task->taskKind == kHarbourToll && rating <= task->valueA >> 8) ||
            (task->taskKind == kTownDemand && rating <= kDemandResolvedRating)) {
            resolve(server, *task, 0);
        }
    }
}

void checkSovereignEldermanEvents(ServerData& server)
{
    const World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    for (const auto& task : tasksOf(*world)) {
        if (task->stage >= kResolved) {
            continue;
        }
        const bool helped = task->taskKind == kSovereignHelp || task->taskKind == kSovereignInNeed;
        if (!helped && task->taskKind != kWar) {
            continue;
        }
        // The whole of valueA is the region here, as these kinds store nothing above the low byte.
        const Sovereign* sovereign = sovereignOfRegion(*world, task->valueA);
        if (sovereign == nullptr) {
            continue;
        }
        if (helped && sovereign->ratio() > kSovereignRestored) {
            resolve(server, *task, 0);
        } else if (!helped && sovereign->ratio() > kWarWon) {
            resolve(server, *task, kWarWonVariant);
        }
    }
}

void checkPirateEldermanEvents(ServerData& server, Database::Convoy& convoy)
{
    const Trader* owner = convoy.owner();
    World* world = owner != nullptr ? owner->world.get() : nullptr;
    if (world == nullptr || owner->kind != Trader::kLastPirateKind) {
        return;
    }
    const auto lastOfItsKind = [&] {
        const auto& pirates = Shared::PirateLists::forKind(*world, Trader::kLastPirateKind);
        return std::none_of(pirates.begin(), pirates.end(), [&](const auto& other) {
            // The owner is left out of the search because it can still be in the list when this
            // runs.
            return other.get() != owner && roamingPirateOf(other.get(), kRegionPirates);
        });
    };
    for (const auto& task : tasksOf(*world)) {
        if (task->stage >= kResolved) {
            continue;
        }
        // A raid has a single pirate, so one is enough. The region's task needs all its other
        // pirates gone, and the list is searched only after the cheaper tests hold.
        if ((task->taskKind == kPirateRaid && roamingPirateOf(owner, kPirateRaid)) ||
            (task->taskKind == kRegionPirates && roamingPirateOf(owner, kRegionPirates) && lastOfItsKind())) {
            resolve(server, *task, 0);
        }
    }
}

} // namespace Server::DbAccess
