/*
 * Moves an expedition from kReturned to kReported; at any other stage it stays as it is, so a
 * repeat changes nothing.
 */
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"

namespace Shared {

DbActionEventExpeditionInfo::DbActionEventExpeditionInfo(Database::EventWorldExpedition* expedition)
    : m_expedition(expedition)
{
}

void DbActionEventExpeditionInfo::execute(ActionContext&)
{
    if (m_expedition && m_expedition->stage() == Database::EventWorldExpedition::kReturned) {
        m_expedition->setStage(Database::EventWorldExpedition::kReported);
    }
}

} // namespace Shared
