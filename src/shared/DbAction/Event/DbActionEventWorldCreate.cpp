#include "shared/DbAction/Event/DbActionEventWorldCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Event/EventRecordKinds.h"

namespace Shared {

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
    if (self.m_event) {
        out.created(translation, *self.m_event);
    } else {
        out.u32(0);
    }
    out.id(self.m_world.get());
    out.u32(self.m_dueTime);
}

void DbActionEventWorldCreate::readEvent(DbActionEventWorldCreate& self, Translation& translation, ActionReader& in)
{
    const std::uint32_t id = in.u32();
    in.id(translation, self.m_world);
    self.m_dueTime = in.u32();
    if (in.failed()) {
        return;
    }
    Core::RefPtr<Database::Event> event = EventRecordKinds::createWorldEvent(self.m_kind);
    if (!event) {
        self.m_kind = 0;
        return;
    }
    if (id >= 1 && !in.enter(translation, id, *event)) {
        return;
    }
    self.m_event = std::move(event);
}

} // namespace Shared
