/*
 * Stores the convoy as the blockade in the hideout's data part; a null convoy clears it.
 */
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"

#include "database/SeaMap/HideoutData.h"

namespace Shared {

DbActionHideoutBlockade::DbActionHideoutBlockade(Database::Hideout* location, Database::Convoy* convoy)
{
    if (location != nullptr && !location->isTown()) {
        m_location = location;
        m_convoy = convoy;
    }
}

void DbActionHideoutBlockade::execute(ActionContext&)
{
    // Checked again because a received action is filled through fields, not by the checking
    // constructor.
    if (!m_location || m_location->isTown() || !m_location->dataPart) {
        return;
    }
    m_location->dataPart->blockade = m_convoy;
}

} // namespace Shared
