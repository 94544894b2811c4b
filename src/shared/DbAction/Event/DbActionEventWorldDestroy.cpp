#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventWorldDestroy::DbActionEventWorldDestroy() : Sv2ClAction(kType) {}

DbActionEventWorldDestroy::DbActionEventWorldDestroy(Database::World* world, Database::Event* event)
    : Sv2ClAction(kType), m_event(event), m_world(world)
{
}

void DbActionEventWorldDestroy::execute(ActionContext&)
{
    if (!m_world || !m_event) {
        return;
    }
    auto& events = m_world->worldEvents();
    const std::size_t at = Database::indexOf(events, m_event.get());
    if (at < events.size()) {
        Database::removeOrdered(events, at);
    }
}

void DbActionEventWorldDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.gone(translation, m_event.get());
    out.id(m_world.get());
}

void DbActionEventWorldDestroy::read(Translation& translation, ActionReader& in)
{
    in.gone(translation, m_event);
    in.id(translation, m_world);
}

} // namespace Shared
