/*
 * Answers which ship types a town may build and moves a yard's work on a ship forward. The two
 * mask functions test different things, the river and the research, but number the types alike, so
 * a caller can combine them. Only advanceShipWork changes anything: it writes to the ship it is
 * given.
 */
#include "server/Fleet/ShipyardRules.h"

#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <cstdint>

namespace Server::DbAccess {

namespace {

using Database::Town;
using Database::World;
namespace ShipType = Database::ShipType;

// The research branch that opens the ship types from ShipType::kFirstResearched on, one per item.
constexpr std::uint8_t kShipBranch = 2;

} // namespace

bool isRiverGoing(const Shared::ShipTypeData& type)
{
    return (type.riverValue & Database::Ship::kFlagByteBit) != 0;
}

std::uint16_t buildableShipTypes(RuleContext& context, const Town& town)
{
    const auto& types = context.rules().shipTypes;
    // Only a river town is limited to river-going types; other towns get each type the mask has
    // room for.
    const bool river = (town.stickyFlags() & Town::kRiverTown) != 0;
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < types.size() && i < ShipType::kMaskBits; ++i) {
        if (!river || isRiverGoing(types[i])) {
            mask = static_cast<std::uint16_t>(mask | (1u << i));
        }
    }
    return mask;
}

std::uint16_t researchedShipTypes(RuleContext& context, const Town& town)
{
    std::uint16_t mask = ShipType::kKnownFromStart;
    const World* world = town.getWorld();
    // Without a yard, or with its byteB at 0, finished research adds nothing to the types known
    // from the start.
    if (world == nullptr || !town.shipYard || town.shipYard->byteB() == 0) {
        return mask;
    }
    const auto& sciences = context.rules().gameRules.science;
    const auto& remaining = world->research().remainingValues;
    const std::size_t count = std::min(sciences.size(), remaining.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t bit = ShipType::kFirstResearched + sciences[i].index;
        // The bound on the bit keeps a science with a high index from reaching past the mask.
        if (sciences[i].group == kShipBranch && !(remaining[i] > 0.0f) && bit < ShipType::kMaskBits) {
            mask = static_cast<std::uint16_t>(mask | (1u << bit));
        }
    }
    return mask;
}

void advanceShipWork(Database::Ship& ship, std::uint32_t step)
{
    const std::uint32_t completion = ship.valueQ();
    const std::uint32_t maximum = ship.maximumHitPoints();
    if (step < completion) {
        // The products need 64 bits: hit points count in thousandths.
        const std::int64_t missing = std::int64_t{maximum} - ship.hitPoints();
        const std::int64_t left = std::int64_t{completion} - step;
        // Maximum 1000, 400 hit points and 64 steps left: 600 * 64 / 96 = 400 stay missing, which
        // gives 600. A call 32 steps later gives 800, and the one at completion the full 1000.
        const std::int64_t grown = std::int64_t{maximum} - missing * left / (left + kShipWorkStep);
        ship.setHitPoints(static_cast<std::uint32_t>(std::clamp<std::int64_t>(grown, 0, UINT32_MAX)));
    } else {
        ship.setValueQ(0);
        ship.setHitPoints(maximum);
    }
}

} // namespace Server::DbAccess
