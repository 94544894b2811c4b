#include "shared/DbAction/AutoTrade/DbActionAutoTradeDelete.h"

#include "database/AutoTradeLogic.h"
#include "database/Convoy.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionAutoTradeDelete::DbActionAutoTradeDelete() : Sv2ClAction(kType) {}

DbActionAutoTradeDelete::DbActionAutoTradeDelete(Database::Convoy* convoy)
    : Sv2ClAction(kType), m_convoy(convoy), m_route(convoy != nullptr ? convoy->autoTradeLogic() : nullptr)
{
}

DbActionAutoTradeDelete::DbActionAutoTradeDelete(Database::Trek* trek)
    : Sv2ClAction(kType), m_trek(trek), m_route(trek != nullptr ? trek->autoTradeLogic() : nullptr)
{
}

DbActionAutoTradeDelete::~DbActionAutoTradeDelete() = default;

void DbActionAutoTradeDelete::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setAutoTradeLogic(nullptr);
    }
    if (m_trek) {
        m_trek->setAutoTradeLogic(nullptr);
    }
    if (m_route) {
        m_route->clearStopsAndBestStops();
    }
}

void DbActionAutoTradeDelete::write(Translation& translation, ActionWriter& out) const
{
    out.id(m_convoy.get());
    out.id(m_trek.get());
    out.gone(translation, m_route.get());
}

void DbActionAutoTradeDelete::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_convoy);
    in.id(translation, m_trek);
    in.gone(translation, m_route);
}

} // namespace Shared
