/*
 * Takes the decoration off the map of the town it names itself; one that has no town is left
 * alone.
 */
#include "shared/DbAction/TownMap/DbActionTownMapDecoRemove.h"

namespace Shared {

DbActionTownMapDecoRemove::DbActionTownMapDecoRemove(Database::DecoObject* decoration) : m_decoration(decoration) {}

void DbActionTownMapDecoRemove::execute(ActionContext&)
{
    if (!m_decoration || m_decoration->town() == nullptr) {
        return;
    }
    m_decoration->town()->map.removeDecoObject(m_decoration.get());
}

} // namespace Shared
