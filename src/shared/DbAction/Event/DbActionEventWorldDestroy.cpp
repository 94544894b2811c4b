/*
 * Takes an event out of the world's list and closes the gap, so the remaining events keep their
 * order.
 */
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"

namespace Shared {

DbActionEventWorldDestroy::DbActionEventWorldDestroy(Database::World* world, Database::Event* event)
    : m_event(event), m_world(world)
{
}

void DbActionEventWorldDestroy::execute(ActionContext&)
{
    if (!m_world || !m_event) {
        return;
    }
    auto& events = m_world->worldEvents();
    const std::size_t at = Database::indexOf(events, m_event.get());
    // Not found means nothing to remove, so a repeated execute is harmless.
    if (at < events.size()) {
        Database::removeOrdered(events, at);
    }
}

} // namespace Shared
