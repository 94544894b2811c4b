#include "shared/DbAction/Trek/DbActionTrekRename.h"

#include "database/PlayerData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTrekRename::DbActionTrekRename() : Sv2ClAction(kType) {}

DbActionTrekRename::DbActionTrekRename(Database::Trek* trek, const Core::WideString& name, std::uint16_t slot)
    : Sv2ClAction(kType), m_trek(trek), m_owner(trek != nullptr ? trek->owner() : nullptr), m_slot(slot), m_name(name)
{
}

// id Trek; id Trader; slot u16; a zero byte; name wstr
void DbActionTrekRename::write(Translation&, ActionWriter& out) const
{
    out.id(m_trek.get());
    out.id(m_owner.get());
    out.u16(m_slot);
    out.zeroByte();
    out.wstr(m_name);
}

void DbActionTrekRename::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trek);
    in.id(translation, m_owner);
    m_slot = in.u16();
    in.zeroByte();
    in.wstr(m_name);
}

void DbActionTrekRename::execute(ActionContext&)
{
    if (m_trek) {
        m_trek->setNameValue(static_cast<std::int16_t>(m_slot));
    }
    if (m_owner && m_owner->playerData) {
        m_owner->playerData->setCustomName(m_slot, m_name.view());
    }
}

} // namespace Shared
