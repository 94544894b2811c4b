/*
 * Takes an event out of its town's list by swapping in the last one, so positions in that list do
 * not stay valid.
 */
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"

#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"

namespace Shared {

DbActionEventTownDestroy::DbActionEventTownDestroy(Database::Town* town, Database::Event* event)
    : m_event(event), m_town(town)
{
}

void DbActionEventTownDestroy::execute(ActionContext&)
{
    if (!m_town || !m_event || !m_town->dataPart) {
        return;
    }
    auto& events = m_town->dataPart->events;
    const std::size_t at = Database::indexOf(events, m_event.get());
    // An event that is not in the list changes nothing.
    if (at < events.size()) {
        Database::removeUnordered(events, at);
    }
}

} // namespace Shared
