#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventExpeditionInfo::DbActionEventExpeditionInfo() : Sv2ClAction(kType) {}

DbActionEventExpeditionInfo::DbActionEventExpeditionInfo(Database::EventWorldExpedition* expedition)
    : Sv2ClAction(kType), m_expedition(expedition)
{
}

void DbActionEventExpeditionInfo::execute(ActionContext&)
{
    if (m_expedition && m_expedition->stage() == Database::EventWorldExpedition::kReturned) {
        m_expedition->setStage(Database::EventWorldExpedition::kReported);
    }
}

void DbActionEventExpeditionInfo::write(Translation&, ActionWriter& out) const { out.id(m_expedition.get()); }

void DbActionEventExpeditionInfo::read(Translation& translation, ActionReader& in) { in.id(translation, m_expedition); }

} // namespace Shared
