#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"

#include "database/Convoy.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

#include <algorithm>

namespace Shared {

namespace {

constexpr std::uint32_t kStepsPerDayShift = 8;
constexpr std::uint32_t kStateAtSea = 7;
constexpr std::uint32_t kNoOrder = 0;

} // namespace

DbActionEventExpeditionReturn::DbActionEventExpeditionReturn(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap)
{
}

DbActionEventExpeditionReturn::DbActionEventExpeditionReturn(SeaMap* seaMap,
                                                             Database::EventWorldExpedition* expedition,
                                                             Database::SeaMapCell cell, std::uint32_t returnTime)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_expedition(expedition), m_cell(cell), m_returnTime(returnTime)
{
}

std::uint16_t DbActionEventExpeditionReturn::returnDays(std::uint32_t startTime, std::uint32_t returnTime)
{
    if (returnTime <= startTime) {
        return 0;
    }
    const std::uint64_t days = ((static_cast<std::uint64_t>(returnTime - startTime) + 255) >> kStepsPerDayShift);
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(days, kMaxReturnDays));
}

void DbActionEventExpeditionReturn::execute(ActionContext&)
{
    if (!m_expedition || m_expedition->stage() != Database::EventWorldExpedition::kTradeRecorded) {
        return;
    }
    m_expedition->setStage(Database::EventWorldExpedition::kReturned);
    m_returnDays = returnDays(m_expedition->startTime(), m_returnTime);
    Database::Convoy* convoy = m_expedition->convoy();
    if (m_seaMap == nullptr || convoy == nullptr || convoy->mover().listId() != Database::SeaMapNode::kNotLinked) {
        return;
    }
    m_seaMap->addConvoy(convoy, m_cell, kReturnHeading);
    convoy->setMode(kStateAtSea);
    if (convoy->state() != kNoOrder) {
        convoy->setState(kNoOrder);
    }
    convoy->setFleetTime(0);
}

void DbActionEventExpeditionReturn::write(Translation&, ActionWriter& out) const
{
    out.id(m_expedition.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
    out.u32(m_returnTime);
}

void DbActionEventExpeditionReturn::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_expedition);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
    m_returnTime = in.u32();
}

} // namespace Shared
