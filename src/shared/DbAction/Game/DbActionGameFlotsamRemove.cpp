/*
 * Takes the carried flotsam off the sea map when executed; an action without flotsam changes
 * nothing.
 */
#include "shared/DbAction/Game/DbActionGameFlotsamRemove.h"

namespace Shared {

DbActionGameFlotsamRemove::DbActionGameFlotsamRemove(Database::Flotsam* flotsam) : m_flotsam(flotsam) {}

void DbActionGameFlotsamRemove::execute(ActionContext&)
{
    if (m_flotsam) {
        m_flotsam->unlinkFromSeaMap();
    }
}

} // namespace Shared
