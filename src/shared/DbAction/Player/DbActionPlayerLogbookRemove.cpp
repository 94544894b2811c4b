#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"

#include "database/PlayerData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionPlayerLogbookRemove::DbActionPlayerLogbookRemove() : Sv2ClAction(kType) {}

DbActionPlayerLogbookRemove::DbActionPlayerLogbookRemove(Database::Trader* trader, std::int32_t index)
    : Sv2ClAction(kType), m_trader(trader), m_index(index)
{
}

void DbActionPlayerLogbookRemove::execute(ActionContext&)
{
    if (m_trader && m_trader->playerData && m_index >= 0) {
        m_trader->playerData->logbook().removeEntry(static_cast<std::size_t>(m_index));
    }
}

void DbActionPlayerLogbookRemove::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.s32(m_index);
}

void DbActionPlayerLogbookRemove::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    m_index = in.s32();
    if (m_index < 0 && !in.failed()) {
        in.refuse(ActionStreamError::Malformed);
    }
}

} // namespace Shared
