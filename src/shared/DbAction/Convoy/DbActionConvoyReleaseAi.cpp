/*
 * Ends a pirate raid: takes it out of the events of the town it names as second record, then has
 * it release the records it holds.
 */
#include "shared/DbAction/Convoy/DbActionConvoyReleaseAi.h"

#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"

namespace Shared {

DbActionConvoyReleaseAi::DbActionConvoyReleaseAi(Database::EventHideoutRaid* raid) : m_raid(raid) {}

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
    // Runs even when the second record is no town or the raid was not listed.
    m_raid->releaseHeldRecords();
}

} // namespace Shared
