#include "shared/DbAction/Trek/DbActionTrekDestroy.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTrekDestroy::DbActionTrekDestroy() : Sv2ClAction(kType) {}

DbActionTrekDestroy::DbActionTrekDestroy(Database::Trek* trek) : Sv2ClAction(kType), m_trek(trek)
{
    if (trek != nullptr) {
        if (trek->mode() != 0) {
            m_cargo = trek->cargo();
        }
        m_route = trek->autoTradeLogic();
    }
}

// gone Trek; gone GoodsContainer; gone AutoTradeLogic
void DbActionTrekDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_trek.get());
    out.gone(translation, m_cargo.get());
    out.gone(translation, m_route.get());
}

void DbActionTrekDestroy::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_trek);
    in.gone(translation, m_cargo);
    in.gone(translation, m_route);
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
