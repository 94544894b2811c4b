#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"

#include "database/Town.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionWorldChroniclePlayer::DbActionWorldChroniclePlayer() : Sv2ClAction(kType) {}

DbActionWorldChroniclePlayer::DbActionWorldChroniclePlayer(Database::Trader* trader)
    : Sv2ClAction(kType), m_trader(trader)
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

void DbActionWorldChroniclePlayer::write(Translation&, ActionWriter& out) const { out.id(m_trader.get()); }

void DbActionWorldChroniclePlayer::read(Translation& translation, ActionReader& in) { in.id(translation, m_trader); }

} // namespace Shared
