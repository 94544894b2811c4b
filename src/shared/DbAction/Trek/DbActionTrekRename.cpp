/*
 * Puts the slot number on the trek and the text under that slot in the owner's player data, which
 * some owners lack.
 */
#include "shared/DbAction/Trek/DbActionTrekRename.h"

#include "database/Traders/PlayerData.h"

namespace Shared {

DbActionTrekRename::DbActionTrekRename(Database::Trek* trek, const Core::WideString& name, std::uint16_t slot)
    : m_trek(trek), m_owner(trek != nullptr ? trek->owner() : nullptr), m_slot(slot), m_name(name)
{
}

void DbActionTrekRename::execute(ActionContext&)
{
    if (m_trek) {
        // Unsigned here, signed on the trek: 65535 is passed as -1.
        m_trek->setNameValue(static_cast<std::int16_t>(m_slot));
    }
    if (m_owner && m_owner->playerData) {
        m_owner->playerData->setCustomName(m_slot, m_name.view());
    }
}

} // namespace Shared
