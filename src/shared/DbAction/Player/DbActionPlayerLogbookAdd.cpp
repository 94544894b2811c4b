/*
 * Builds a logbook entry stamped with the world's current step and adds it to the trader's logbook
 * on execution.
 */
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"

#include "database/Traders/PlayerData.h"
#include "database/World/World.h"

namespace Shared {

DbActionPlayerLogbookAdd::DbActionPlayerLogbookAdd(Database::Trader* trader) : m_trader(trader) {}

void DbActionPlayerLogbookAdd::setEntry(std::uint32_t kind, std::uint32_t index, std::uint8_t byte)
{
    m_entry = Database::LogbookEntry{};
    // Without a trader or a world the step is 0, so the trader has to be set before this call.
    m_entry.step = m_trader && m_trader->world ? m_trader->world->worldTime() : 0;
    m_entry.index = index;
    m_entry.byte = byte;
    m_entry.kind = kind;
}

void DbActionPlayerLogbookAdd::execute(ActionContext&)
{
    if (m_trader && m_trader->playerData) {
        m_trader->playerData->logbook().addEntry(m_entry);
    }
}

} // namespace Shared
