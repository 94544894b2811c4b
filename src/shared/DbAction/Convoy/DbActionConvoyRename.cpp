#include "shared/DbAction/Convoy/DbActionConvoyRename.h"

#include "database/PlayerData.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionConvoyRename::DbActionConvoyRename() : Sv2ClAction(kType) {}

DbActionConvoyRename::DbActionConvoyRename(Database::Convoy* convoy, std::uint16_t slot, const Core::WideString& name)
    : Sv2ClAction(kType), m_convoy(convoy), m_slot(slot), m_name(name)
{
}

// ref Convoy; slot u16; a zero byte; name wstr
void DbActionConvoyRename::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
    out.u16(m_slot);
    out.zeroByte();
    out.wstr(m_name);
}

void DbActionConvoyRename::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_convoy);
    m_slot = in.u16();
    in.zeroByte();
    in.wstr(m_name);
}

void DbActionConvoyRename::execute()
{
    if (!m_convoy) {
        return;
    }
    m_convoy->setNameValue(static_cast<std::int16_t>(m_slot));
    if (Database::Trader* owner = m_convoy->owner(); owner != nullptr && owner->playerData) {
        owner->playerData->setCustomName(m_slot, m_name.view());
    }
}

} // namespace Shared
