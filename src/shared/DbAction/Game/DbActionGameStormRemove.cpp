#include "shared/DbAction/Game/DbActionGameStormRemove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGameStormRemove::DbActionGameStormRemove() : Sv2ClAction(kType) {}

DbActionGameStormRemove::DbActionGameStormRemove(Database::Storm* storm) : Sv2ClAction(kType), m_storm(storm) {}

// gone Storm (0 none)
void DbActionGameStormRemove::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_storm.get());
}

void DbActionGameStormRemove::read(Translation& translation, ActionReader& in) { in.gone(translation, m_storm); }

void DbActionGameStormRemove::execute(ActionContext&)
{
    if (m_storm) {
        m_storm->unlinkFromSeaMap();
    }
}

} // namespace Shared
