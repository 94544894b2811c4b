/*
 * Takes hold of a trek's trade logic when the action is built, so that execute can still empty the
 * stops after the trek is dissolved.
 */
#include "shared/DbAction/Trek/DbActionTrekDestroy.h"

namespace Shared {

DbActionTrekDestroy::DbActionTrekDestroy(Database::Trek* trek) : m_trek(trek)
{
    if (trek != nullptr) {
        if (trek->mode() != 0) {
            m_cargo = trek->cargo();
        }
        m_route = trek->autoTradeLogic();
    }
}

void DbActionTrekDestroy::execute(ActionContext&)
{
    if (m_trek) {
        m_trek->dissolve();
    }
    if (m_route) {
        m_route->clearStopsAndBestStops();
    }
}

} // namespace Shared
