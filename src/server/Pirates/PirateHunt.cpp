/*
 * Runs the world event that sends a pirate convoy after a chosen convoy. When a run is due, it
 * launches a pirate if the event holds none, leaves one that still has ships alone, and starts a
 * rest once the ships are gone. A launch picks the prey, then a town to sail from, then makes
 * ships, captain and convoy in that order, because the convoy action takes the others as input.
 * Between runs the state lives in the event: its two convoy pointers, its due time and the
 * earliest step for a run.
 */
#include "server/Pirates/PirateHunt.h"

#include "core/RefPtr.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Pirates/PirateRules.h"
#include "server/Players/MessageActions.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Ship/DbActionCreateShip.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::GameDate;
using Database::Town;
using Database::Trader;

// After a defeat the hunt starts again ten days after its last run, and not within five days.
constexpr std::uint32_t kRestAfterDefeat = 10 * GameDate::kStepsPerDay;
constexpr std::uint32_t kLeastRestAfterDefeat = 5 * GameDate::kStepsPerDay;

// A blockade is hunted once the town has counted more days of it than this.
constexpr std::uint16_t kBlockadeDaysTolerated = 2;
// A blockading convoy with this flag is not hunted.
constexpr std::uint16_t kNotHunted = 0x2;
// The pirate sets out more than five cells from the convoy it hunts.
constexpr std::uint64_t kNearestLaunch = 25;

// Ships of the lighter and the heavier type against a trader of each rank (0..9).
struct ShipCounts {
    std::uint32_t light;
    std::uint32_t heavy;
};
// A rank 6 trader meets two light ships and one heavy one. No row adds up to more than kMostShips,
// so that cap cuts nothing from the table as it stands.
constexpr std::array<ShipCounts, 10> kShipsByRank = {{
    {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 1}, {1, 2}, {0, 3}, {0, 3},
}};
constexpr std::uint8_t kLightType = 2;
constexpr std::uint8_t kHeavyType = 3;
constexpr std::uint8_t kRiverLightType = 0;
constexpr std::uint8_t kRiverHeavyType = 1;
constexpr std::size_t kMostShips = 3;
// The ships are manned for the guns of this upgrade level, in thousandths of a sailor.
constexpr std::uint32_t kCrewLevel = 2;
constexpr std::uint8_t kCaptainSkill = 5;
// The name slot that names the convoy after the pirate.
constexpr std::uint16_t kNamedPirateName = 0x8000;

// Null entries do not count, so a list that holds nothing but nulls is a convoy without ships.
bool hasShips(const Convoy& convoy)
{
    const auto& ships = convoy.ships();
    return std::any_of(ships.begin(), ships.end(), [](const auto& ship) { return ship != nullptr; });
}

Convoy* blockaderOf(const Town& town) { return town.dataPart ? town.dataPart->blockade.get() : nullptr; }

// The coordinates are widened to signed 64 bits before subtracting, so a negative difference
// cannot wrap. Callers compare squares and need no root: cells 0, 0 and 3, 4 give 25.
std::uint64_t squaredDistance(Database::SeaMapCell a, Database::SeaMapCell b)
{
    const std::int64_t dx = std::int64_t{a.x} - std::int64_t{b.x};
    const std::int64_t dy = std::int64_t{a.y} - std::int64_t{b.y};
    return static_cast<std::uint64_t>(dx * dx + dy * dy);
}

// Towns are compared by address with those the clients hold; empty client slots are skipped.
bool observed(const ClientList& clients, const Town& town)
{
    for (std::size_t slot = 0; slot < clients.slotCount(); ++slot) {
        const ClientRecord* client = clients.at(static_cast<std::uint8_t>(slot));
        if (client == nullptr) {
            continue;
        }
        for (const auto& looked : client->towns) {
            if (looked.get() == &town) {
                return true;
            }
        }
    }
    return false;
}

// The first trader of the town's own kind among the traders with an office there.
Trader* townTraderAt(const Town& town)
{
    for (const auto& office : town.offices) {
        if (office && office->owner && office->owner->kind == Trader::kTownTrader) {
            return office->owner.get();
        }
    }
    return nullptr;
}

// A counted pointer holds the action, because the new ship is read from it after it has been
// queued. The result can be null, which the caller checks.
Database::Ship* createShip(ServerData& server, Trader& owner, Town& town, std::uint8_t type)
{
    auto* action = new ServerActionDbUpdate<Shared::DbActionCreateShip>(server, server.rules(), &owner, &town, type,
                                                                        false);
    const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateShip>> hold(action);
    queueAction(server, action);
    return hold->ship();
}

// The pirate sets out after the blockading player, or else after the player who attacked the
// merchants, and every player hears of it.
void sendNamedPirate(ServerData& server, Database::World& world, Database::EventWorldBunteKuh& event)
{
    GuardConvoy target = findPlayerGuardConvoy(world);
    if (target.convoy == nullptr) {
        // Without a blockader the event's own convoy is the prey, with river false: sea-going ship
        // types are used and the search for the nearest town leaves out river towns.
        target = {event.secondConvoy.get(), false};
    }
    Convoy* hunted = target.convoy;
    // Giving up here leaves the event unchanged, so a launch is tried again on its next run, a day
    // later.
    if (hunted == nullptr || hunted->owner() == nullptr) {
        return;
    }
    const Database::SeaMapCell cell = hunted->mover().cell();
    Town* start = pickPirateLaunchTown(world, server, cell, target.river);
    // A world without towns has nowhere to launch from.
    Convoy* pirate =
        start != nullptr ? createNamedPirateConvoy(server, *hunted->owner(), *start, target.river) : nullptr;
    // The result is stored even when it is null, which keeps the event in its launching state.
    event.pirateConvoy = pirate;
    if (pirate == nullptr) {
        return;
    }
    queueAction(server, new ServerActionConvoyMove(server, pirate, hunted->getTown(), cell));
    queueAction(server, new ServerActionConvoyPirateAi(server, pirate, start, nullptr));
    for (const auto& trader : world.traders()) {
        if (trader && trader->kind == Trader::kHumanPlayer) {
            sendUserMessage(server.context(), trader.get(), 0, UserMessage::PirateSetsOut, 0, 0);
        }
    }
}

} // namespace

Database::EventWorldBunteKuh* findBunteKuhEvent(Database::World& world)
{
    for (const auto& event : world.worldEvents()) {
        if (event && event->kind() == Database::EventWorldBunteKuh::kKind) {
            if (auto* hunt = dynamic_cast<Database::EventWorldBunteKuh*>(event.get())) {
                return hunt;
            }
        }
    }
    return nullptr;
}

void runBunteKuhEvent(ServerData& server, Database::World& world, Database::EventWorldBunteKuh& event)
{
    const std::uint32_t next = event.dueTime();
    // A run before the earliest step does nothing but move the due time to a day after that step.
    if (next < event.earliestStep) {
        event.setDueTime(event.earliestStep + GameDate::kStepsPerDay);
        return;
    }
    if (!event.pirateConvoy) {
        sendNamedPirate(server, world, event);
    } else if (!hasShips(*event.pirateConvoy)) {
        // The pirate was beaten: the hunt rests.
        event.pirateConvoy = nullptr;
        event.secondConvoy = nullptr;
        event.value = 0;
        // The due time counts from the old due time, the earliest step from the world's clock,
        // which matters when a run comes late. Due and run on day 100, the hunt is due again on
        // day 110 and allowed from day 105. Run on day 107 instead, it is due on day 110 but
        // allowed from day 112, so it is put off to day 113.
        event.setDueTime(next + kRestAfterDefeat);
        event.earliestStep = world.worldTime() + kLeastRestAfterDefeat;
        return;
    }
    // Reached after a launch, after a failed launch and while the pirate still has ships.
    event.setDueTime(next + GameDate::kStepsPerDay);
}

GuardConvoy findPlayerGuardConvoy(Database::World& world)
{
    for (const auto& town : world.towns()) {
        if (!town) {
            continue;
        }
        Convoy* blockader = blockaderOf(*town);
        // A blockade counter of 2 is still tolerated; 3 makes the blockader prey.
        if (blockader == nullptr || (blockader->flagWord() & kNotHunted) != 0 ||
            !Database::isHumanPlayer(blockader->owner()) || town->status.blockadeCounter <= kBlockadeDaysTolerated) {
            continue;
        }
        return {blockader, (town->stickyFlags() & Town::kRiverTown) != 0};
    }
    return {};
}

Town* pickPirateLaunchTown(Database::World& world, ServerData& server, Database::SeaMapCell position, bool river)
{
    const ClientList& clients = server.clients();
    // One pass tracks two candidates with a distance for each, since the nearest town that no
    // client looks at can be farther away than the nearest of all.
    Town* nearest = nullptr;
    Town* nearestUnseen = nullptr;
    std::uint64_t nearestDistance = 0;
    std::uint64_t unseenDistance = 0;
    for (const auto& town : world.towns()) {
        if (!town || (town->status.flagWord & Database::Town::kFrozenHarbour) != 0 || blockaderOf(*town) != nullptr ||
            (!river && (town->stickyFlags() & Town::kRiverTown) != 0)) {
            continue;
        }
        const std::uint64_t distance = squaredDistance(town->mapNode.cell(), position);
        // A town 5 columns away gives 25 and is skipped; 5 columns and 1 row give 26 and it
        // counts.
        if (distance <= kNearestLaunch) {
            continue;
        }
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = town.get();
            nearestDistance = distance;
        }
        if (!observed(clients, *town) && (nearestUnseen == nullptr || distance < unseenDistance)) {
            nearestUnseen = town.get();
            unseenDistance = distance;
        }
    }
    if (nearestUnseen != nullptr) {
        return nearestUnseen;
    }
    if (nearest != nullptr) {
        return nearest;
    }
    // This last resort ignores the filters of the loop, so the town can be frozen, blockaded or
    // close by. The entry can also be null, which the launching code checks for.
    return world.towns().empty() ? nullptr : world.towns().front().get();
}

Convoy* createNamedPirateConvoy(ServerData& server, const Trader& hunted, Town& town, bool river)
{
    // Looked up before anything is made, so that giving up here leaves no ships behind.
    Trader* pirate = townTraderAt(town);
    if (pirate == nullptr) {
        return nullptr;
    }
    // Ranks past the table use its last row: rank 12 would get the three heavy ships of rank 9.
    const ShipCounts counts = kShipsByRank[std::min<std::size_t>(hunted.rank(), kShipsByRank.size() - 1)];
    const std::array<std::pair<std::uint8_t, std::uint32_t>, 2> wanted = {{
        {river ? kRiverLightType : kLightType, counts.light},
        {river ? kRiverHeavyType : kHeavyType, counts.heavy},
    }};
    SyncSet* sync = server.clients().syncSet();
    std::vector<Database::Ship*> ships;
    for (const auto& [type, count] : wanted) {
        // A ship that cannot be made uses up its turn and is not tried again, so the convoy can
        // end up smaller than the table says.
        for (std::uint32_t n = 0; n < count && ships.size() < kMostShips; ++n) {
            Database::Ship* ship = createShip(server, *pirate, town, type);
            if (ship == nullptr) {
                continue;
            }
            ship->setValueR(Shared::DbAccess::upgradeGunCrew(server.rules(), type, kCrewLevel) *
                            Database::Ship::kCrewUnit);
            if (sync != nullptr) {
                sync->addShip(ship);
            }
            ships.push_back(ship);
        }
    }
    // Stopping before the captain is made leaves no captain without a convoy.
    if (ships.empty()) {
        return nullptr;
    }
    // The captain is optional: when none can be made, the convoy is created with a null one.
    Database::Captain* captain = nullptr;
    if (auto* created = createCaptain(server, town, {kCaptainSkill, kCaptainSkill, kCaptainSkill, kCaptainSkill})) {
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(created);
        queueAction(server, created);
        captain = hold->captain();
    }
    // The first ship goes in through the constructor and the others are added before the action is
    // queued, so the convoy is created with all of them.
    auto* create = new ServerActionConvoyCreate(server, pirate, ships.front(), captain, &town, town.mapNode.cell(),
                                                static_cast<std::uint8_t>(Shared::kOrderRaider),
                                                ServerActionConvoyCreate::kNoSelectingPlayer, kNamedPirateName);
    const Core::RefPtr<ServerActionConvoyCreate> hold(create);
    for (std::size_t i = 1; i < ships.size(); ++i) {
        create->addShip(ships[i]);
    }
    queueAction(server, create);
    return hold->convoy();
}

} // namespace Server::DbAccess
