#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGameFlotsamRemove::DbActionGameFlotsamRemove() : Sv2ClAction(kType) {}

DbActionGameFlotsamRemove::DbActionGameFlotsamRemove(Database::Flotsam* flotsam) : Sv2ClAction(kType), m_flotsam(flotsam)
{
}

// gone Flotsam
void DbActionGameFlotsamRemove::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_flotsam.get());
}

void DbActionGameFlotsamRemove::read(Translation& translation, ActionReader& in) { in.gone(translation, m_flotsam); }

void DbActionGameFlotsamRemove::execute(ActionContext&)
{
    if (m_flotsam) {
        m_flotsam->unlinkFromSeaMap();
    }
}

} // namespace Shared
