/*
 * Adds the town to the sovereign's towns when both records are held, and leaves a sovereign that
 * already has it unchanged.
 */
#include "shared/DbAction/Town/DbActionTownSovereignAdd.h"

namespace Shared {

DbActionTownSovereignAdd::DbActionTownSovereignAdd(Database::Town* town, Database::Sovereign* sovereign)
    : m_town(town), m_sovereign(sovereign)
{
}

void DbActionTownSovereignAdd::execute(ActionContext&)
{
    if (m_town && m_sovereign && !m_sovereign->hasTown(m_town.get())) {
        m_sovereign->addTown(m_town.get());
    }
}

} // namespace Shared
