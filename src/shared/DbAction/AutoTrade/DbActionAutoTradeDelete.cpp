/*
 * Detaches a trade route from its convoy or trek and empties it; the constructors note the route
 * beforehand, since the carrier no longer leads to it once detached.
 */
#include "shared/DbAction/AutoTrade/DbActionAutoTradeDelete.h"

namespace Shared {

DbActionAutoTradeDelete::DbActionAutoTradeDelete(Database::Convoy* convoy)
    : m_convoy(convoy), m_route(convoy != nullptr ? convoy->autoTradeLogic() : nullptr)
{
}

DbActionAutoTradeDelete::DbActionAutoTradeDelete(Database::Trek* trek)
    : m_trek(trek), m_route(trek != nullptr ? trek->autoTradeLogic() : nullptr)
{
}

void DbActionAutoTradeDelete::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setAutoTradeLogic(nullptr);
    }
    if (m_trek) {
        m_trek->setAutoTradeLogic(nullptr);
    }
    // The action's own reference keeps the route alive here.
    if (m_route) {
        m_route->clearStopsAndBestStops();
    }
}

} // namespace Shared
