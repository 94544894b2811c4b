/*
 * Creates an event of the given kind, adds it to the world's list and sets its due time. Writing
 * and reading go through the helpers shared with town events; only the holder and the function
 * that maps kinds to classes differ.
 */
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Event/EventRecordKinds.h"

namespace Shared {

// The kind is taken from m_event, which is declared and so initialised earlier; a kind without a
// class becomes 0.
DbActionEventWorldCreate::DbActionEventWorldCreate(Database::World* world, std::uint8_t kind, std::uint32_t dueTime)
    : m_event(EventRecordKinds::createWorldEvent(kind)), m_world(world), m_kind(m_event ? kind : 0),
      m_dueTime(dueTime)
{
}

void DbActionEventWorldCreate::execute(ActionContext&)
{
    if (!m_world || !m_event) {
        return;
    }
    m_world->worldEvents().push_back(m_event);
    m_event->setDueTime(m_dueTime);
}

void DbActionEventWorldCreate::writeEvent(const DbActionEventWorldCreate& self, Translation& translation,
                                          ActionWriter& out)
{
    EventRecordKinds::writeCreated(self.m_event.get(), self.m_world.get(), self.m_dueTime, translation, out);
}

void DbActionEventWorldCreate::readEvent(DbActionEventWorldCreate& self, Translation& translation, ActionReader& in)
{
    EventRecordKinds::readCreated(self.m_event, self.m_world, self.m_dueTime, self.m_kind,
                                  &EventRecordKinds::createWorldEvent, translation, in);
}

} // namespace Shared
