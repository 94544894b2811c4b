#include "shared/DbAction/Convoy/DbActionConvoyReleaseAi.h"

#include "database/HideoutData.h"
#include "database/Town.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionConvoyReleaseAi::DbActionConvoyReleaseAi() : Sv2ClAction(kType) {}

DbActionConvoyReleaseAi::DbActionConvoyReleaseAi(Database::EventHideoutRaid* raid) : Sv2ClAction(kType), m_raid(raid) {}

// gone EventHideoutRaid
void DbActionConvoyReleaseAi::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_raid.get());
}

void DbActionConvoyReleaseAi::read(Translation& translation, ActionReader& in) { in.gone(translation, m_raid); }

void DbActionConvoyReleaseAi::execute(ActionContext&)
{
    if (!m_raid) {
        return;
    }
    if (auto* town = dynamic_cast<Database::Town*>(m_raid->secondRecord.get()); town != nullptr && town->dataPart) {
        auto& events = town->dataPart->events;
        const std::size_t index = Database::indexOf(events, m_raid.get());
        if (index < events.size()) {
            Database::removeUnordered(events, index);
        }
    }
    m_raid->releaseHeldRecords();
}

} // namespace Shared
