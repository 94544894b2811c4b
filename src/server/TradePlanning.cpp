#include "server/TradePlanning.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "server/ConvoyMovement.h"
#include "server/ServerData.h"
#include "server/Simulation.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"

#include <cstdint>

namespace Server::DbAccess {

namespace {

// Order modes (the convoy's state word).
constexpr std::uint32_t kOrderComputerTradingA = Shared::kOrderTradingA;
constexpr std::uint32_t kOrderComputerTradingB = Shared::kOrderTradingB;
constexpr std::uint32_t kOrderTradeRoute = Shared::kOrderTradeRoute;
// The activity state (its mode word) of a repair in port.
constexpr std::uint32_t kRepairingInPort = Shared::kInPortRepairing;

constexpr std::uint32_t kFrozenHarbour = Database::Town::kStatusKind2;
constexpr std::uint32_t kStepsPerDay = 256;

const Database::Convoy* blockaderOf(const Database::Town& town)
{
    return town.dataPart ? town.dataPart->blockade.get() : nullptr;
}

} // namespace

bool canLeavePort(const Database::Convoy& convoy)
{
    const Database::Town* town = convoy.getTown();
    if (town == nullptr) {
        return true;
    }
    if ((town->status.flagWord & kFrozenHarbour) != 0) {
        return false;
    }
    const Database::Convoy* blockader = blockaderOf(*town);
    // The order mode is a signed word: any mode of 0 or less sails past a blockade.
    if (blockader == nullptr || static_cast<std::int32_t>(convoy.state()) <= 0) {
        return true;
    }
    switch (convoy.state()) {
    case kOrderComputerTradingA:
    case kOrderComputerTradingB:
        // A computer's convoy leaves only when it is strong enough to fight its way out.
        return 2 * std::uint32_t{convoyStrength(convoy)} >= 3 * std::uint32_t{town->status.blockadeValue};
    case kOrderTradeRoute:
        return blockader->owner() == convoy.owner();
    default:
        return true;
    }
}

bool needsRepair(const Database::Convoy& convoy)
{
    const Database::Town* town = convoy.getTown();
    if (town == nullptr || !town->shipYard) {
        return false;
    }
    for (const auto& ship : convoy.ships()) {
        // Worn below three quarters of the full hull.
        if (ship && std::uint64_t{ship->hitPoints()} * 4 < std::uint64_t{ship->maximumHitPoints()} * 3) {
            return true;
        }
    }
    return false;
}

void startRepair(Database::Convoy& convoy, ServerData& server)
{
    convoy.setMode(kRepairingInPort);
    const std::uint32_t end =
        Shared::DbAccess::convoyRepairTime(convoy) * kStepsPerDay + server.simulation().currentStep();
    for (const auto& ship : convoy.ships()) {
        if (ship) {
            ship->setValueQ(end);
        }
    }
}

void clearRepairSteps(Database::Convoy& convoy)
{
    for (const auto& ship : convoy.ships()) {
        if (ship && ship->valueQ() != 0) {
            ship->setValueQ(0);
        }
    }
}

} // namespace Server::DbAccess
