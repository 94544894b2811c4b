/*
 * Writes a chronicle entry made of the trader's id and the index of its home town. The entry is
 * built on execution, so its step is the world time at that moment.
 */
#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"

#include "database/Towns/Town.h"
#include "database/World/World.h"

namespace Shared {

DbActionWorldChroniclePlayer::DbActionWorldChroniclePlayer(Database::Trader* trader)
    : m_trader(trader)
{
}

void DbActionWorldChroniclePlayer::execute(ActionContext&)
{
    if (!m_trader || !m_trader->world || !m_trader->homeTown) {
        return;
    }
    Database::ChronicleEntry entry;
    entry.step = m_trader->world->worldTime();
    entry.value = m_trader->id();
    entry.extra = m_trader->homeTown->index;
    entry.kind = kKind;
    m_trader->world->addChronicleEntry(entry);
}

} // namespace Shared
