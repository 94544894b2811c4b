// A pirate hideout's life: the clan's daily points and the ships they buy, repairs, convoys put
// together from the repaired ships and sent out, the answer to a blockade and the loss of the
// hideout.
#include "server/Pirates/PirateRules.h"

#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Players/MessageActions.h"
#include "server/Players/UserMessages.h"
#include "server/World/EventSendActions.h"
#include "server/World/FlotsamActions.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/DbActionConvoyEnterMapAt.h"
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::GameDate;
using Database::Hideout;
using Database::HideoutData;
using Database::Ship;
using Database::Trader;
using Database::World;

// Residents of this kind get the one-time video of a first sailing, and when their hideout falls
// an entry in the history and the chronicle; others skip those steps.
constexpr std::uint32_t kClan = Trader::kFirstPirateKind;

// A clan's points a day, and the points from which it is known even unseen.
constexpr std::int32_t kDailyPoints = 10;
constexpr std::uint16_t kRenownPoints = 10000;
// Ships a clan keeps at most, by the world's activity level 0..2.
constexpr std::array<std::uint32_t, 3> kShipLimitByActivity = {6, 11, 16};
// Steps until a lost hideout's clan comes back, by the difficulty 0..2 (112, 84 and 56 days).
constexpr std::array<std::uint32_t, 3> kRespawnDelayByDifficulty = {28672, 21504, 14336};
// The points level that counts as the highest from this converted sum on.
constexpr std::uint16_t kTopLevelPoints = 29501;
// Even, so the parity test in buildPirateShips never asks for a video at the top level by itself.
constexpr std::uint32_t kTopLevel = 60;

// Convoys put to sea from the repaired ships: one for every four of them, of two ships (three
// once a player ranks above this); an emptying hideout makes convoys of three.
constexpr std::size_t kLaidUpToLaunch = 4;
// Larger than either convoy size, so a launch leaves repaired ships behind: 8 of them give two
// convoys of two and 4 stay in the hideout.
constexpr std::size_t kReadyPerConvoy = 4;
constexpr std::size_t kPairConvoy = 2;
constexpr std::size_t kTrioConvoy = 3;
// Compared with a strict "greater than", so rank 5 is the first that brings convoys of three.
constexpr std::uint32_t kStrongPlayerRank = 4;

// Convoy tasks (the order word): a pirate's raider, and none.
constexpr std::uint8_t kRaiderTask = 6;
constexpr std::uint8_t kNoTask = 0;
// The activity state of a blockader that is fighting.
constexpr std::uint32_t kFighting = 10;
constexpr std::uint8_t kFirstLevel = 1;
constexpr std::uint32_t kPerCent = 100;
constexpr std::uint32_t kCrewPerRank = 10;

// A blockader farther than this is gone; convoys nearer than that are called home.
constexpr float kBlockadeReach = 4.0f;
constexpr float kRecallReach = 16.0f;
// A fallen hideout leaves goods in the sea for 30 days.
constexpr std::uint8_t kGoodsFlotsam = 0;
// 30 days of 256 steps each.
constexpr std::uint32_t kFlotsamSteps = 7680;

// Chronicle kinds of the pirates.
constexpr std::uint8_t kChronicleFirstShips = 1;
constexpr std::uint8_t kChronicleHideoutLost = 3;

// loseHideout sets the reputation back to 0, so a clan whose hideout was destroyed counts as
// unknown again.
bool isKnown(const Trader& pirate) { return pirate.overallReputation() >= 1.0f; }

// A convoy given somewhere to sail (its target cell stays when it has arrived).
bool hasTargetCell(const Convoy& convoy) { return convoy.targetCell() != Database::SeaMapCell{}; }

std::uint8_t nameByte(const Trader& pirate) { return pirate.nameBytes.familyName; }

// Straight-line distance in cells. The coordinates become floats before the subtraction, so an
// unsigned difference cannot wrap below zero. Three cells across and four down give 5: outside the
// blockade reach of 4, inside the recall reach of 16.
float cellDistance(Database::SeaMapCell a, Database::SeaMapCell b)
{
    const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
    const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

// The clamp keeps the result usable as an index into kShipLimitByActivity; raising
// World::kMaxSetting means adding entries there.
std::uint32_t activityLevel(const World& world)
{
    return std::min<std::uint32_t>(world.activityLevel(), World::kMaxSetting);
}

// Counts what the ship limit applies to: ships laid up here plus those in every convoy the pirate
// owns, at home or at sea. An empty convoy slot adds nothing.
std::uint32_t shipCount(const Trader& pirate, const HideoutData& data)
{
    std::size_t ships = data.laidUpShips.size();
    for (const auto& convoy : pirate.convoys) {
        ships += convoy ? convoy->ships().size() : 0;
    }
    return static_cast<std::uint32_t>(ships);
}

// Looks at all human players of the world, however far they are from the hideout.
bool strongPlayerPlays(const World& world)
{
    return std::any_of(world.traders().begin(), world.traders().end(), [](const auto& trader) {
        return Database::isHumanPlayer(trader.get()) && trader->rank() > kStrongPlayerRank;
    });
}

Database::Captain* captainWithRandomSkills(ServerData& server, Hideout& hideout)
{
    Shared::DbActionCreateCaptain::Skills skills{};
    rollCaptainSkills(server.random(), skills);
    return createCaptainAt(server, hideout, skills);
}

// Convoys of the resident pirate from the pool of laid-up ships, each ship drawn at random (the
// last of the pool moving into its place); ships still at the first upgrade level get the next.
// Whether a convoy was formed.
bool launchConvoys(ServerData& server, Hideout& hideout, std::vector<Ship*> pool, std::size_t convoys,
                   std::size_t perConvoy, std::uint8_t task)
{
    Trader* pirate = hideout.getResidentTrader();
    if (pirate == nullptr) {
        return false;
    }
    // Stays true once one convoy was founded, even if a later one fails; defendHideout relies on
    // it to tell whether ships are still on their way out.
    bool formed = false;
    for (std::size_t n = 0; n < convoys; ++n) {
        // Starts empty in each round, so the first ship drawn founds the convoy and the following
        // ones join it.
        Convoy* convoy = nullptr;
        // The pool may run dry before the last convoy is full: 7 ships in three convoys of three
        // sail as 3, 3 and 1.
        for (std::size_t s = 0; s < perConvoy && !pool.empty(); ++s) {
            // The loop condition has already ruled out an empty pool, which the modulo needs.
            const std::size_t at = server.random().nextUInt32() % pool.size();
            Ship* ship = pool[at];
            // Filling the gap from the end removes the ship without shifting the rest, so no ship
            // can be drawn twice. The pool is a copy, so the hideout's own list is untouched by
            // this.
            pool[at] = pool.back();
            pool.pop_back();
            if (ship->byteT() == 0) {
                queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, ship, kFirstLevel));
            }
            if (convoy == nullptr) {
                // Each convoy needs its own captain. If founding fails, convoy stays null and the
                // next ship drawn tries again with a new captain.
                Database::Captain* captain = captainWithRandomSkills(server, hideout);
                convoy = foundPirateConvoy(server, *pirate, hideout, *ship, captain, task);
                formed = formed || convoy != nullptr;
            } else {
                queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipTransfer>(server, ship, convoy));
            }
        }
    }
    return formed;
}

// The pointers are borrowed from the hideout, which keeps owning the ships. With repairedOnly a
// ship passes when its valueQ is 0, meaning no repair is running; damage itself is not looked at
// here.
std::vector<Ship*> laidUpShips(const HideoutData& data, bool repairedOnly)
{
    std::vector<Ship*> ships;
    for (const auto& ship : data.laidUpShips) {
        if (ship && (!repairedOnly || ship->valueQ() == 0)) {
            ships.push_back(ship.get());
        }
    }
    return ships;
}

// Every ship of the convoy that may fight is armed.
void armShips(Convoy& convoy)
{
    // A ship that fails the check keeps the flag it had; nothing is disarmed here.
    for (const auto& ship : convoy.ships()) {
        if (ship && Shared::DbAccess::shipArmingCheck(true, *ship) == Shared::DbAccess::ArmingCheck::Allowed) {
            ship->setFlag(true);
        }
    }
}

} // namespace

bool updatePirateHideout(Hideout& hideout, ServerData& server)
{
    Trader* pirate = hideout.getResidentTrader();
    if (!hideout.dataPart || hideout.getWorld() == nullptr || pirate == nullptr) {
        return false;
    }
    // Added before anything else, so today's points already count for the renown test and for the
    // ships bought below.
    pirate->addPoints(kDailyPoints);
    if (!isKnown(*pirate) && pirate->earnedPoints() > kRenownPoints) {
        revealPirate(server.context(), *pirate);
    }
    buildPirateShips(server, hideout);
    // Must run before the launch: it gives damaged ships a repair time in valueQ, and only that
    // keeps them out of the pool of repaired ships. Launched first, a freshly damaged ship would
    // pass as ready.
    repairHideoutShips(hideout);
    launchPirateConvoys(server, hideout);
    sendPirateConvoysOut(server, hideout, false);
    return true;
}

void buildPirateShips(ServerData& server, Hideout& hideout)
{
    Trader* pirate = hideout.getResidentTrader();
    World* world = hideout.getWorld();
    HideoutData* data = hideout.dataPart.get();
    if (pirate == nullptr || world == nullptr || data == nullptr) {
        return;
    }
    // Taken before the limit is known; steps cut off further down are not given back in this
    // method.
    std::int64_t steps = pirate->takePointSteps();
    const std::uint16_t converted = pirate->convertedPoints();
    // Integer division, so the level changes only at full multiples of the point step. From
    // kTopLevelPoints on the level is fixed at 60.
    const std::uint32_t level = converted >= kTopLevelPoints ? kTopLevel : converted / Trader::kPointStep;
    bool video = level % 2 != 0;
    // Signed, because a clan may already be over its limit: 7 ships against a limit of 6 make
    // steps -1, which the test below turns into no purchase.
    const std::int64_t ships = shipCount(*pirate, *data);
    const std::int64_t limit = kShipLimitByActivity[activityLevel(*world)];
    // With a limit of 11, 9 ships and 4 steps, 13 exceeds 11 and steps becomes 2.
    if (ships + steps > limit) {
        steps = limit - ships;
    }
    if (steps < 1) {
        return;
    }
    // Judged after the cut to the limit, so more than one ship really bought brings the video at
    // even levels too.
    video = video || steps > 1;
    // Noted before the loop, since the ships created there would make the hideout look settled
    // already.
    const bool first = pirate->convoys.empty() && data->laidUpShips.empty();
    bool shown = false;
    for (std::int64_t n = 0; n < steps; ++n) {
        const std::uint8_t type = pirateShipType(*world, server.random().nextUInt32(), false);
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), pirate,
                                                                                &hideout, type, false));
        // One video for the whole batch. A clan's very first ships get the chronicle entry below
        // instead.
        if (!first && video && !shown) {
            sendVideo(server.context(), nullptr, Video::PirateNewShips, nameByte(*pirate));
            shown = true;
        }
    }
    if (first) {
        writeChronicle(server.context(), world, kChronicleFirstShips, 0, 0, nameByte(*pirate));
    }
}

void repairHideoutShips(Hideout& hideout)
{
    World* world = hideout.getWorld();
    if (world == nullptr || !hideout.dataPart) {
        return;
    }
    const std::uint32_t now = world->worldTime();
    for (const auto& ship : hideout.dataPart->laidUpShips) {
        // Only hit points decide whether a ship needs work; sound ships are passed over with their
        // valueQ unchanged.
        if (!ship || ship->hitPoints() >= ship->maximumHitPoints()) {
            continue;
        }
        if (ship->valueQ() == 0) {
            // The first call that finds the damage only sets the step at which the repair ends. At
            // step 1000, with 256 steps a day, a repair of two days ends at 1512.
            ship->setValueQ(now + GameDate::kStepsPerDay * Shared::DbAccess::shipRepairTime(*ship));
        } else if (now >= ship->valueQ()) {
            // The hit points come back all at once, not day by day, and the zero makes the ship
            // eligible for launchPirateConvoys again. In the example a call at step 1511 changes
            // nothing and one at 1512 completes the repair.
            ship->setValueQ(0);
            ship->setHitPoints(ship->maximumHitPoints());
        }
    }
}

void launchPirateConvoys(ServerData& server, Hideout& hideout)
{
    World* world = hideout.getWorld();
    // This counts ships under repair too, so passing it does not guarantee a launch: with 5 laid
    // up and 3 repaired, 3 / 4 gives no convoy.
    if (world == nullptr || !hideout.dataPart || hideout.dataPart->laidUpShips.size() < kLaidUpToLaunch) {
        return;
    }
    std::vector<Ship*> ready = laidUpShips(*hideout.dataPart, true);
    const std::size_t perConvoy = strongPlayerPlays(*world) ? kTrioConvoy : kPairConvoy;
    // Worked out in its own statement because the list is moved away in the call below and its
    // size could not be relied on there.
    const std::size_t convoys = ready.size() / kReadyPerConvoy;
    launchConvoys(server, hideout, std::move(ready), convoys, perConvoy, kRaiderTask);
}

// Empties the hideout for a defence: ships still under repair go as well, and the convoys get no
// task until defendHideout sends one out.
bool launchAllHideoutShips(ServerData& server, Hideout& hideout)
{
    if (!hideout.dataPart) {
        return false;
    }
    std::vector<Ship*> all = laidUpShips(*hideout.dataPart, false);
    // Rounds up so that no ship stays behind: 7 ships need (7 + 2) / 3 = 3 convoys, and none need
    // 0, which makes the result false.
    const std::size_t convoys = (all.size() + kTrioConvoy - 1) / kTrioConvoy;
    return launchConvoys(server, hideout, std::move(all), convoys, kTrioConvoy, kNoTask);
}

void sendPirateConvoysOut(ServerData& server, Hideout& hideout, bool ignoreRank)
{
    HideoutData* data = hideout.dataPart.get();
    Trader* pirate = hideout.getResidentTrader();
    World* world = hideout.getWorld();
    // A hunted pirate (its standing turned negative) keeps its convoys at home.
    if (data == nullptr || world == nullptr || pirate == nullptr || pirate->standing() < 0.0f ||
        data->convoys.empty() || data->blockade) {
        return;
    }
    // The crews grow with the rank of the first player: rank 0 gives 10 per cent, rank 3 gives 40.
    // With ignoreRank the ships sail fully manned.
    const std::uint32_t percent = ignoreRank ? kPerCent : (firstPlayerRank(*world) + 1) * kCrewPerRank;
    // Sending a convoy out changes the list only when the actions are applied; hold them anyway.
    const std::vector<Core::RefPtr<Convoy>> convoys(data->convoys.begin(), data->convoys.end());
    for (const auto& convoy : convoys) {
        if (!convoy) {
            continue;
        }
        armShips(*convoy);
        for (const auto& ship : convoy->ships()) {
            if (ship) {
                // Multiplied in 32 bits before dividing, so the product does not overflow and
                // precision is kept. Fractions are dropped: 25 at 30 per cent gives 7.
                const auto crew = static_cast<std::uint16_t>(std::uint32_t{ship->valueS()} * percent / kPerCent);
                ship->setValueR(std::uint32_t{crew} * Ship::kCrewUnit);
            }
        }
        sendConvoyTo(server, *convoy, nullptr, hideout.mapNode.cell());
        // Read after sendConvoyTo: the pirate's own steering is queued only for a convoy that
        // still has a location then.
        if (Hideout* base = convoy->location()) {
            queueAction(server, new ServerActionConvoyPirateAi(server, convoy.get(), base, nullptr));
        }
        checkPirateSighted(server, *pirate, &hideout);
        if (pirate->kind == kClan && (pirate->byteI() & 1u) == 0) {
            // The lowest bit of byteI remembers that the video was sent. It is set inside the
            // loop, so the second convoy of the same call does not send it again; the other bits
            // are kept.
            pirate->setByteI(static_cast<std::uint8_t>(pirate->byteI() | 1u));
            sendVideo(server.context(), nullptr, Video::PirateFirstSail, nameByte(*pirate));
        }
    }
}

HideoutDefence defendHideout(ServerData& server, Hideout& hideout)
{
    // Comes before the blockade is examined, so the ships are put into convoys even when the
    // blockade turns out to be over.
    const bool launched = launchAllHideoutShips(server, hideout);
    HideoutData* data = hideout.dataPart.get();
    if (data == nullptr) {
        return HideoutDefence::Lifted;
    }
    Convoy* blockader = data->blockade.get();
    // A blockader in battle counts as present wherever it is. Otherwise it must have a target
    // cell, be on the sea map and lie within reach; a distance of exactly 4 still holds the
    // blockade.
    const bool gone = blockader == nullptr ||
                      (blockader->mode() != kFighting &&
                       (!hasTargetCell(*blockader) || !Shared::isOnSeaMap(*blockader) ||
                        cellDistance(blockader->mover().cell(), hideout.mapNode.cell()) > kBlockadeReach));
    if (gone) {
        server.sendQueue().push(new Shared::DbActionHideoutBlockade(&hideout, nullptr));
        return HideoutDefence::Lifted;
    }
    // A counted copy, because the loop queues the destruction of convoys that may be in this very
    // list.
    const std::vector<Core::RefPtr<Convoy>> convoys(data->convoys.begin(), data->convoys.end());
    for (const auto& convoy : convoys) {
        if (!convoy) {
            continue;
        }
        // The first convoy with ships sallies and ends the call; the others stay for a later one.
        if (!convoy->ships().empty()) {
            armShips(*convoy);
            for (const auto& ship : convoy->ships()) {
                if (ship) {
                    // A defender sails with its full crew, unlike the raiders of
                    // sendPirateConvoysOut, whose crew depends on a player's rank.
                    ship->setValueR(std::uint32_t{ship->valueS()} * Ship::kCrewUnit);
                }
            }
            // Convoys from launchAllHideoutShips have no task yet, so it is given before the
            // convoy enters the map and the battle starts.
            convoy->setState(kRaiderTask);
            convoy->setFlags(Convoy::kStateFlag, true);
            server.sendQueue().push(new Shared::DbActionConvoyEnterMapAt(convoy.get(), hideout.mapNode.cell()));
            queueAction(server, new ServerActionConvoyPirateAi(server, convoy.get(), &hideout, nullptr));
            startHideoutSally(blockader, server, convoy.get());
            return HideoutDefence::Sallied;
        }
        // An empty convoy that belongs to nobody and lies nowhere is cleared away in passing;
        // other empty ones are skipped.
        if (convoy->owner() == nullptr && convoy->location() == nullptr) {
            queueAction(server, new ServerActionConvoyDestroy(server, convoy.get()));
        }
    }
    // The recall is tried only when nothing was launched. Either way help is coming, so the
    // hideout is not given up yet and the caller gets Pending.
    if (launched || recallPirateConvoys(server, hideout)) {
        return HideoutDefence::Pending;
    }
    if (World* world = hideout.getWorld()) {
        auto* flotsam = new ServerActionSv2ClGameFlotsamCreate(server);
        const Database::SeaMapCell at = hideout.mapNode.cell();
        // The goods appear at the hideout's own cell, which is read before loseHideout takes the
        // hideout away.
        flotsam->setFlotsam(at.x, at.y, kGoodsFlotsam, world->worldTime() + kFlotsamSteps);
        queueAction(server, flotsam);
    }
    loseHideout(server, hideout);
    return HideoutDefence::Lost;
}

void loseHideout(ServerData& server, Hideout& hideout)
{
    Trader* pirate = hideout.getResidentTrader();
    World* world = hideout.getWorld();
    if (pirate != nullptr && pirate->kind == kClan && world != nullptr) {
        // Done for a clan in both outcomes, whether the hideout is destroyed or only moves.
        server.sendQueue().push(new Shared::DbActionClanToHistory(pirate, nullptr,
                                                                  static_cast<std::int32_t>(world->worldTime())));
        writeChronicle(server.context(), world, kChronicleHideoutLost, 0, 0, nameByte(*pirate));
        // With no convoy left the clan has nothing to carry on with, so it disappears until the
        // respawn event falls due.
        if (pirate->convoys.empty()) {
            server.sendQueue().push(new Shared::DbActionHideoutDestroy(&hideout));
            // Only the server keeps the clan's return: no action tells the clients of it.
            auto respawn = Core::makeRef<Database::EventWorldPirateClanRespawn>();
            respawn->pirates = pirate;
            // Clamped so that it stays a valid index into the table of three delays.
            const std::uint32_t difficulty = std::min<std::uint32_t>(world->difficulty(), World::kMaxSetting);
            respawn->setDueTime(world->worldTime() + kRespawnDelayByDifficulty[difficulty]);
            world->worldEvents().emplace_back(respawn.get());
            // The world's list and the queue share one event; its due time is set before it is
            // queued.
            server.eventQueue().insert(
                std::make_unique<DbEvent<World, Database::EventWorldPirateClanRespawn>>(world, respawn.get()));
            // The clan returns from zero: unknown, without points or rank, and no longer tied to
            // the old hideout. That reference goes last but for plain resets, and hideout is not
            // used afterwards.
            pirate->setOverallReputation(0.0f);
            pirate->hideout.reset();
            pirate->setPointsWord(0);
            pirate->setRank(0);
            return;
        }
    }
    // The clan still has convoys at sea (or the resident is no clan): the hideout moves on.
    if (ServerActionHideoutTransfer* transfer = ServerActionHideoutTransfer::create(server, hideout)) {
        // If no transfer could be created, nothing is queued and the hideout stays where it is.
        queueAction(server, transfer);
    }
}

// Calls the pirate's convoys near the hideout back into it and tells whether at least one was
// called, which gains defendHideout time.
bool recallPirateConvoys(ServerData& server, Hideout& hideout)
{
    Trader* pirate = hideout.getResidentTrader();
    if (pirate == nullptr) {
        return false;
    }
    bool recalled = false;
    const std::vector<Core::RefPtr<Convoy>> convoys(pirate->convoys.begin(), pirate->convoys.end());
    for (const auto& convoy : convoys) {
        // Left out are convoys lying in some place, those off the sea map and those without a
        // target cell.
        if (!convoy || convoy->location() != nullptr || !Shared::isOnSeaMap(*convoy) || !hasTargetCell(*convoy)) {
            continue;
        }
        // Inclusive: a convoy exactly 16 cells away is still called home.
        if (cellDistance(convoy->mover().cell(), hideout.mapNode.cell()) <= kRecallReach) {
            queueAction(server, new ServerActionConvoyIntoPort(server, convoy.get(), &hideout));
            recalled = true;
        }
    }
    return recalled;
}

// Builds one ship of the given type and founds a raider convoy around it in the same call,
// bypassing points and the ship limit. Null when the clan has no usable hideout or no ship came of
// the action.
Convoy* createHideoutConvoy(ServerData& server, Trader& clan, std::uint8_t shipType)
{
    Hideout* hideout = clan.hideout.get();
    if (hideout == nullptr || !hideout->dataPart) {
        return nullptr;
    }
    auto* create = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &clan, hideout,
                                                                        shipType, false);
    // Keeps the action alive beyond queueAction, so that the ship it made can be read from it
    // afterwards.
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(create);
    queueAction(server, create);
    Ship* ship = hold->ship();
    if (ship == nullptr) {
        return nullptr;
    }
    // Only created once the ship exists, so a failed ship leaves no captain without a convoy.
    Database::Captain* captain = captainWithRandomSkills(server, *hideout);
    return foundPirateConvoy(server, clan, *hideout, *ship, captain, kRaiderTask);
}

} // namespace Server::DbAccess
