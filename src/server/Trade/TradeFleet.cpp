// The computer traders' fleets: the review of a merchant convoy's size after its last voyages, the
// ships they order and buy, and the choice of a convoy's fighting ships with its crew.
#include "database/GameNumbers.h"
#include "server/Trade/TradePlanning.h"

#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/CaptainRules.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Fleet/ShipSendActions.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Towns/TownRules.h"
#include "server/World/WorldCreation.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Ship/DbActionShipBuild.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/RandomBelow.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Convoy;
using Database::Ship;
using Database::Town;
using Database::Trader;
namespace ShipType = Database::ShipType;

constexpr std::uint32_t kOrderGoingHome = Shared::kOrderTradingB;
// The kind byte of a new convoy of the computer's trade.
constexpr std::uint8_t kComputerTradingKind = Shared::kOrderTradingA;


// The review reads the newest voyages of the load history, in per cent of the cargo capacity.
constexpr std::size_t kReviewedVoyages = 5;
constexpr std::uint8_t kLowLoad = 30;
constexpr std::uint8_t kHighLoad = 50;
constexpr std::uint8_t kFullLoad = 100;
// Two voyages of a kind decide.
constexpr std::uint32_t kDecidingVoyages = 2;

// Bits of a shipyard's ship-type masks.
// A ship bought for a new convoy is of one of the first types allowed.
constexpr std::size_t kAllowedTypes = 8;
// The types of a new ship when the yard offers none: the larger when allowed, else the smaller.
constexpr std::uint8_t kPreferredNewType = 2;
constexpr std::uint8_t kFallbackNewType = 1;
constexpr std::uint8_t kFirstUpgrade = 1;
// A convoy without a name of its region.
constexpr std::uint16_t kNoConvoyName = 0xFFFF;

// The ships that fight for a convoy.
constexpr std::size_t kFightingShips = 3;

bool riverTown(const Town& town) { return (town.stickyFlags() & Town::kRiverTown) != 0; }

std::vector<Ship*> shipsOf(const Convoy& convoy)
{
    std::vector<Ship*> ships;
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            ships.push_back(ship.get());
        }
    }
    return ships;
}

// Sells a random ship to the town's yard, or scraps it where there is none.
void shedShip(ServerData& server, Convoy& convoy, Town& town)
{
    const std::vector<Ship*> ships = shipsOf(convoy);
    if (ships.empty()) {
        return;
    }
    Ship* ship = ships[Shared::randomBelow(server.random(), static_cast<std::uint32_t>(ships.size()))];
    if (Database::ShipYard* yard = town.shipYard.get()) {
        auto* sale = new ServerActionShipTrade(server);
        sale->setSale(yard, ship);
        queueAction(server, sale);
    } else {
        queueAction(server, new ServerActionSendShipDestroy(server, ship));
    }
}

// Buys a random ship the town's yard offers into the convoy; false when it offers none.
bool addYardShip(ServerData& server, Convoy& convoy, Town& town)
{
    Database::ShipYard* yard = town.shipYard.get();
    if (yard == nullptr || yard->ships().empty()) {
        return false;
    }
    const auto& offered = yard->ships();
    Ship* ship = offered[Shared::randomBelow(server.random(), static_cast<std::uint32_t>(offered.size()))].get();
    if (ship != nullptr) {
        auto* purchase = new ServerActionShipTrade(server);
        purchase->setPurchase(ship, yard, convoy.owner(), &convoy);
        queueAction(server, purchase);
    }
    return true;
}

// The ship types a yard may build for the town: researched and buildable there.
std::uint16_t yardTypes(RuleContext& context, const Town& town)
{
    if (const Database::ShipYard* yard = town.shipYard.get()) {
        return static_cast<std::uint16_t>(yard->shortA() & yard->shortB());
    }
    return static_cast<std::uint16_t>(researchedShipTypes(context, town) & buildableShipTypes(context, town));
}

bool allows(const std::vector<std::uint8_t>& types, std::uint8_t type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The ship a computer trader puts into a new convoy at the town: one the yard offers, one of its
// own laid up there, or a new one (made at once); null when none can be had.
struct NewConvoyShip {
    Ship* ship = nullptr;
    Database::ShipYard* yard = nullptr; // the yard it is bought from
};

NewConvoyShip findNewConvoyShip(ServerData& server, Trader& trader, Town& town)
{
    const Shared::DataMgr& rules = server.rules();
    const std::uint16_t mask = yardTypes(server.context(), town);
    std::vector<std::uint8_t> allowed;
    for (std::size_t i = 0; i < rules.shipTypes.size() && i < ShipType::kMaskBits && allowed.size() < kAllowedTypes;
         ++i) {
        if ((mask & (1u << i)) != 0 && isRiverGoing(rules.shipTypes[i]) == riverTown(town)) {
            allowed.push_back(static_cast<std::uint8_t>(i));
        }
    }
    if (Database::ShipYard* yard = town.shipYard.get()) {
        for (const auto& ship : yard->ships()) {
            if (ship && allows(allowed, ship->type())) {
                return {ship.get(), yard};
            }
        }
    }
    if (town.dataPart) {
        for (const auto& ship : town.dataPart->laidUpShips) {
            if (ship && ship->owner() == &trader && ship->convoy() == nullptr && allows(allowed, ship->type())) {
                return {ship.get(), nullptr};
            }
        }
    }
    const std::uint8_t type = allows(allowed, kPreferredNewType) ? kPreferredNewType : kFallbackNewType;
    const Core::RefPtr<ServerActionCreateShip> create(
        new ServerActionCreateShip(server, rules, &trader, &town, type, false));
    queueAction(server, create.get());
    return {create->ship(), nullptr};
}

} // namespace

// ---- The fleet review ----

void manageComputerFleet(Database::Convoy& convoy, ServerData& server)
{
    Town* town = convoy.getTown();
    if (town == nullptr) {
        return;
    }
    const std::uint64_t reviewDue = std::uint64_t{convoy.fleetTime()} + server.rules().tradeSystem.aiConvoySizeInterval;
    if (reviewDue >= server.simulation().currentStep()) {
        return;
    }
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t full = 0;
    const Database::LoadHistory& history = convoy.loadHistory();
    for (std::size_t i = 0; i < kReviewedVoyages; ++i) {
        low += history[i] < kLowLoad ? 1 : 0;
        high += history[i] >= kHighLoad ? 1 : 0;
        full += history[i] >= kFullLoad ? 1 : 0;
    }
    if (full < kDecidingVoyages) {
        if (low >= kDecidingVoyages && high == 0 && canShrinkConvoy(convoy)) {
            shedShip(server, convoy, *town);
        }
        return;
    }
    if (!addYardShip(server, convoy, *town)) {
        // Home, for a ship laid up there.
        Shared::ConvoyChanges::setOrder(convoy, kOrderGoingHome);
    }
}

bool canShrinkConvoy(const Database::Convoy& convoy)
{
    if (shipsOf(convoy).size() >= 2) {
        return true;
    }
    const Trader* owner = convoy.owner();
    if (owner == nullptr) {
        return true;
    }
    const std::size_t convoys = owner->convoys.size();
    if (owner->kind == Trader::kComputerMerchant) {
        const Town* home = owner->homeTown.get();
        const Database::World* world = home != nullptr ? home->getWorld() : nullptr;
        if (world != nullptr) {
            const auto regionTowns = static_cast<std::size_t>(
                std::count_if(world->towns().begin(), world->towns().end(),
                              [home](const auto& town) { return town && town->region == home->region; }));
            if (convoys <= regionTowns) {
                return false;
            }
        }
    } else if (owner->kind == Trader::kTownTrader && convoys < 2) {
        return false;
    }
    return true;
}

// ---- Ships for the computer traders ----

bool aiOrderShip(Database::Trader& trader, ServerData& server)
{
    Town* home = trader.homeTown.get();
    if (home == nullptr || !home->shipYard) {
        return false;
    }
    Database::ShipYard& yard = *home->shipYard;
    const Shared::DataMgr& rules = server.rules();
    const auto mask = static_cast<std::uint16_t>(yard.shortA() & yard.shortB());
    const bool riverHome = riverTown(*home);
    // A sea-going type is drawn twice as often as a river type at a sea home.
    std::vector<std::uint8_t> draw;
    for (std::size_t i = std::min<std::size_t>(rules.shipTypes.size(), ShipType::kMaskBits); i-- > 0;) {
        if ((mask & (1u << i)) == 0) {
            continue;
        }
        const auto type = static_cast<std::uint8_t>(i);
        const bool river = isRiverGoing(rules.shipTypes[i]);
        if (riverHome) {
            if (river) {
                draw.push_back(type);
            }
        } else if (!river) {
            draw.insert(draw.end(), 2, type);
        } else if (trader.kind == Trader::kComputerMerchant) {
            draw.push_back(type);
        }
    }
    if (draw.empty()) {
        return false;
    }
    const std::uint8_t type = draw[Shared::randomBelow(server.random(), static_cast<std::uint32_t>(draw.size()))];
    // The computer pays nothing for the materials.
    queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipBuild>(
                            server, &trader, &yard, 0u, type, Shared::DbAccess::shipBuildDuration(rules, type, yard)));
    return true;
}

void aiBuyShip(ServerData& server, Database::Trader& trader, Database::Town& town)
{
    const NewConvoyShip found = findNewConvoyShip(server, trader, town);
    Ship* ship = found.ship;
    if (ship == nullptr) {
        return;
    }
    const Core::RefPtr<Ship> held(ship);
    if (ship->byteT() == 0) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionShipUpgrade>(server, ship, kFirstUpgrade));
        consumeGunMetal(server.rules(), ship->type(), town, kFirstUpgrade);
    }
    Database::Captain* captain = nullptr;
    if (auto* create = createCaptainWithRandomSkills(server, town)) {
        // The creation applies at once; our reference keeps the applied action readable.
        const Core::RefPtr<ServerActionDbUpdate<Shared::DbActionCreateCaptain>> hold(create);
        queueAction(server, create);
        captain = hold->captain();
    }
    std::uint16_t name = kNoConvoyName;
    if (Database::World* world = town.getWorld()) {
        name = pickConvoyName(trader, world->nameUsage(), server.random());
    }
    const Core::RefPtr<ServerActionConvoyCreate> create(
        new ServerActionConvoyCreate(server, &trader, ship, captain, &town, town.mapNode.cell(), kComputerTradingKind,
                                     ServerActionConvoyCreate::kNoSelectingPlayer, name));
    queueAction(server, create.get());
    // The yard's ship is bought into the convoy made with it: bought before, it would be laid up
    // in the town and leave the convoy again.
    if (found.yard != nullptr && create->convoy() != nullptr) {
        auto* purchase = new ServerActionShipTrade(server);
        purchase->setPurchase(ship, found.yard, &trader, create->convoy());
        queueAction(server, purchase);
    }
}

// ---- Fighting ships and crew ----

void chooseFightingShips(Database::Convoy& convoy)
{
    struct Ranked {
        Ship* ship = nullptr;
        std::uint64_t value = 0; // guns in proportion to the hull
    };
    const std::vector<Ship*> ships = shipsOf(convoy);
    std::vector<Ranked> armed;
    for (Ship* ship : ships) {
        if (ship->valueByte() == 0) {
            continue;
        }
        // A ship without a hull counts for nothing.
        const std::uint64_t maximum = ship->maximumHitPoints();
        const std::uint64_t value = maximum != 0 ? std::uint64_t{ship->valueByte()} * ship->hitPoints() / maximum : 0;
        armed.push_back({ship, value});
    }
    std::stable_sort(armed.begin(), armed.end(), [](const Ranked& a, const Ranked& b) { return a.value > b.value; });
    const std::size_t fighting = std::min(armed.size(), kFightingShips);
    for (std::size_t k = 0; k < armed.size(); ++k) {
        armed[k].ship->setFlag(k < fighting);
    }

    // The crew goes to the fighting ships first, then to the others in list order.
    std::uint64_t pool = 0;
    for (const Ship* ship : ships) {
        pool += (std::uint64_t{ship->valueR()} + Ship::kCrewUnit - 1) / Ship::kCrewUnit;
    }
    std::vector<Ship*> order;
    for (std::size_t k = 0; k < fighting; ++k) {
        order.push_back(armed[k].ship);
    }
    for (Ship* ship : ships) {
        if (std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(fighting), ship) ==
            order.begin() + static_cast<std::ptrdiff_t>(fighting)) {
            order.push_back(ship);
        }
    }
    for (Ship* ship : order) {
        const std::uint64_t sailors = std::min<std::uint64_t>(pool, ship->valueS());
        pool -= sailors;
        const auto crew = static_cast<std::uint32_t>(sailors * Ship::kCrewUnit);
        if (ship->valueR() != crew) {
            ship->setValueR(crew);
        }
    }
}

} // namespace Server::DbAccess
