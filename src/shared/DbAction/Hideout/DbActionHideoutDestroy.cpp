#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"

#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionHideoutDestroy::DbActionHideoutDestroy() : Sv2ClAction(kType) {}

DbActionHideoutDestroy::DbActionHideoutDestroy(Database::Hideout* hideout) : Sv2ClAction(kType), m_hideout(hideout) {}

void DbActionHideoutDestroy::execute(ActionContext&)
{
    if (!m_hideout) {
        return;
    }
    if (Database::World* world = m_hideout->getWorld()) {
        auto& hideouts = world->pirates().hideouts;
        const std::size_t at = Database::indexOf(hideouts, m_hideout.get());
        if (at < hideouts.size()) {
            Database::removeUnordered(hideouts, at);
        }
    }
    if (Database::Trader* resident = m_hideout->getResidentTrader()) {
        resident->hideout.reset();
    }
    m_hideout->detachAll();
}

void DbActionHideoutDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_hideout.get());
}

void DbActionHideoutDestroy::read(Translation& translation, ActionReader& in) { in.gone(translation, m_hideout); }

} // namespace Shared
