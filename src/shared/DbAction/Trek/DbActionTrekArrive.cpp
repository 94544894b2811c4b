/*
 * Settles a trek at the end of its journey through its mover, the sea map and its location, in
 * that order.
 */
#include "shared/DbAction/Trek/DbActionTrekArrive.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekArrive::DbActionTrekArrive(Database::Trek* trek, Database::Town* town) : m_trek(trek), m_town(town) {}

void DbActionTrekArrive::apply(ActionContext& context)
{
    if (!m_trek) {
        return;
    }
    Database::Trek& trek = *m_trek;
    trek.mover().stop();
    trek.setValueAA(Database::Trek::kNoValueAA);
    // A context without a sea map still gets the new location.
    if (SeaMap* seaMap = context.seaMap()) {
        seaMap->removeObject(&trek);
    }
    trek.setLocation(m_town.get());
}

} // namespace Shared
