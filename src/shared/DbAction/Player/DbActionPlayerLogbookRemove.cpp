/*
 * Removes one entry, given by its position, from the logbook in the trader's player data.
 */
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"

#include "database/Traders/PlayerData.h"

namespace Shared {

DbActionPlayerLogbookRemove::DbActionPlayerLogbookRemove(Database::Trader* trader, std::int32_t index)
    : m_trader(trader), m_index(index)
{
}

void DbActionPlayerLogbookRemove::execute(ActionContext&)
{
    // The sign is checked before the cast, as -1 would become a huge std::size_t.
    if (m_trader && m_trader->playerData && m_index >= 0) {
        m_trader->playerData->logbook().removeEntry(static_cast<std::size_t>(m_index));
    }
}

} // namespace Shared
