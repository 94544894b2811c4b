/*
 * Gives a convoy its name slot and, when its owner has player data, stores the custom name under
 * the same slot.
 */
#include "shared/DbAction/Convoy/DbActionConvoyRename.h"

#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"

namespace Shared {

DbActionConvoyRename::DbActionConvoyRename(Database::Convoy* convoy, std::uint16_t slot, const Core::WideString& name)
    : m_convoy(convoy), m_slot(slot), m_name(name)
{
}

void DbActionConvoyRename::execute(ActionContext&)
{
    if (!m_convoy) {
        return;
    }
    // The convoy takes the slot even when it has no owner to keep the name.
    m_convoy->setNameValue(static_cast<std::int16_t>(m_slot));
    if (Database::Trader* owner = m_convoy->owner(); owner != nullptr && owner->playerData) {
        owner->playerData->setCustomName(m_slot, m_name.view());
    }
}

} // namespace Shared
