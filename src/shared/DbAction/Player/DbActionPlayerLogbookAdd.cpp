#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"

#include "database/PlayerData.h"
#include "database/World.h"
#include "services/serialization/Fields.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionPlayerLogbookAdd::DbActionPlayerLogbookAdd() : Sv2ClAction(kType) {}

DbActionPlayerLogbookAdd::DbActionPlayerLogbookAdd(Database::Trader* trader) : Sv2ClAction(kType), m_trader(trader) {}

void DbActionPlayerLogbookAdd::setEntry(std::uint32_t kind, std::uint32_t index, std::uint8_t byte)
{
    m_entry = Database::LogbookEntry{};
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

void DbActionPlayerLogbookAdd::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    Serialization::FieldWriter(out.archive()).field(m_entry);
}

void DbActionPlayerLogbookAdd::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    Serialization::FieldReader(in.archive()).field(m_entry);
}

} // namespace Shared
