/*
 * Brings home an expedition whose trade is recorded: its stage moves on, the travel time becomes
 * whole days, and its convoy goes back on the sea map with order and fleet time cleared.
 */
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"

#include "database/Fleet/Convoy.h"
#include "database/World/GameDate.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

#include <algorithm>

namespace Shared {

namespace {

constexpr std::uint32_t kStateAtSea = 7;
constexpr std::uint32_t kNoOrder = 0;

} // namespace

DbActionEventExpeditionReturn::DbActionEventExpeditionReturn(Database::EventWorldExpedition* expedition,
                                                             Database::SeaMapCell cell, std::uint32_t returnTime)
    : m_expedition(expedition), m_cell(cell), m_returnTime(returnTime)
{
}

std::uint16_t DbActionEventExpeditionReturn::returnDays(std::uint32_t startTime, std::uint32_t returnTime)
{
    // The early 0 also keeps the unsigned subtraction below from wrapping.
    if (returnTime <= startTime) {
        return 0;
    }
    // Rounds up in 64 bits so the addition cannot overflow: one step past a full day gives 2.
    const std::uint64_t days =
        (static_cast<std::uint64_t>(returnTime - startTime) + Database::GameDate::kStepsPerDay - 1) /
        Database::GameDate::kStepsPerDay;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(days, kMaxReturnDays));
}

void DbActionEventExpeditionReturn::execute(ActionContext& context)
{
    // The stage moves on below, so executing again does nothing.
    if (!m_expedition || m_expedition->stage() != Database::EventWorldExpedition::kTradeRecorded) {
        return;
    }
    m_expedition->setStage(Database::EventWorldExpedition::kReturned);
    m_returnDays = returnDays(m_expedition->startTime(), m_returnTime);
    Database::Convoy* convoy = m_expedition->convoy();
    SeaMap* seaMap = context.seaMap();
    // Stage and days are already set, so they hold even without a sea map; a convoy still linked
    // in a list must not be added again.
    if (seaMap == nullptr || convoy == nullptr || convoy->mover().listId() != Database::SeaMapNode::kNotLinked) {
        return;
    }
    seaMap->addConvoy(convoy, m_cell, kReturnHeading);
    convoy->setMode(kStateAtSea);
    if (convoy->state() != kNoOrder) {
        convoy->setState(kNoOrder);
    }
    convoy->setFleetTime(0);
}

} // namespace Shared
