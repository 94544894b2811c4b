/*
 * Sets a convoy to at sea and adds it to the sea map at the action's cell. Without a sea map or a
 * convoy neither happens, so the state does not change alone.
 */
#include "shared/DbAction/Convoy/DbActionConvoyEnterMapAt.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionConvoyEnterMapAt::DbActionConvoyEnterMapAt(Database::Convoy* convoy, Database::SeaMapCell cell)
    : m_convoy(convoy), m_cell(cell)
{
}

void DbActionConvoyEnterMapAt::execute(ActionContext& context)
{
    SeaMap* seaMap = context.seaMap();
    if (seaMap == nullptr || !m_convoy) {
        return;
    }
    ConvoyChanges::setState(*m_convoy, ConvoyChanges::kStateAtSea);
    seaMap->addConvoy(m_convoy.get(), m_cell, 0.0f);
}

} // namespace Shared
