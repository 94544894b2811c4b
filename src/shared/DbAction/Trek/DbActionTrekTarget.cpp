/*
 * Gives a trek a new target and, if asked, turns it round on the way; the target is set even when
 * the turn is not possible.
 */
#include "shared/DbAction/Trek/DbActionTrekTarget.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"

namespace Shared {

DbActionTrekTarget::DbActionTrekTarget(Database::Trek* trek, Database::Town* target, bool reverse)
    : m_trek(trek), m_target(target), m_reverse(reverse)
{
}

void DbActionTrekTarget::execute(ActionContext& context)
{
    if (!m_trek) {
        return;
    }
    Database::Trek& trek = *m_trek;
    trek.setRecordX(m_target.get());
    if (!m_reverse || trek.valueAA() < 0) {
        return;
    }
    const DataMgr& data = context.rules();
    // The other direction of the same countryway.
    const auto reverse = static_cast<std::size_t>(trek.valueAA() ^ 1);
    // Routes lie in pairs, so 6 turns to 7 and 7 to 6. The index changes just when the mover took
    // the route, which keeps both in step.
    if (reverse < data.landRoutes.routes.size() && trek.mover().reverseRoute(data.landRoutes.routes[reverse].get())) {
        trek.setValueAA(static_cast<std::int32_t>(reverse));
    }
}

} // namespace Shared
