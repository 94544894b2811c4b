#include "shared/DbAction/Trek/DbActionTrekTarget.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTrekTarget::DbActionTrekTarget() : Sv2ClAction(kType) {}

DbActionTrekTarget::DbActionTrekTarget(Database::Trek* trek, Database::Town* target, bool reverse)
    : Sv2ClAction(kType), m_trek(trek), m_target(target), m_reverse(reverse)
{
}

// id Trek; id Town; reverse bool
void DbActionTrekTarget::write(Translation&, ActionWriter& out) const
{
    out.id(m_trek.get());
    out.id(m_target.get());
    out.boolean(m_reverse);
}

void DbActionTrekTarget::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trek);
    in.id(translation, m_target);
    m_reverse = in.booleanOne();
}

void DbActionTrekTarget::execute(ActionContext&)
{
    if (!m_trek) {
        return;
    }
    Database::Trek& trek = *m_trek;
    trek.setRecordX(m_target.get());
    const DataMgr* data = DataMgr::instance();
    if (!m_reverse || data == nullptr || trek.valueAA() < 0) {
        return;
    }
    // The other direction of the same countryway.
    const auto reverse = static_cast<std::size_t>(trek.valueAA() ^ 1);
    if (reverse < data->landRoutes.routes.size() && trek.mover().reverseRoute(data->landRoutes.routes[reverse].get())) {
        trek.setValueAA(static_cast<std::int32_t>(reverse));
    }
}

} // namespace Shared
