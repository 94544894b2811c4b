#include "shared/DbAction/Event/DbActionEventWorldCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Event/EventRecordKinds.h"

namespace Shared {

DbActionEventWorldCreate::DbActionEventWorldCreate() : Sv2ClAction(kType) {}

DbActionEventWorldCreate::DbActionEventWorldCreate(Database::World* world, std::uint8_t kind, std::uint32_t dueTime)
    : Sv2ClAction(kType), m_event(EventRecordKinds::createWorldEvent(kind)), m_world(world),
      m_kind(m_event ? kind : 0), m_dueTime(dueTime)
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

void DbActionEventWorldCreate::write(Translation& translation, ActionWriter& out) const
{
    out.u8(m_kind);
    if (m_event) {
        out.created(translation, *m_event);
    } else {
        out.u32(0);
    }
    out.id(m_world.get());
    out.u32(m_dueTime);
}

void DbActionEventWorldCreate::read(Translation& translation, ActionReader& in)
{
    m_kind = in.u8();
    const std::uint32_t id = in.u32();
    in.id(translation, m_world);
    m_dueTime = in.u32();
    if (in.failed()) {
        return;
    }
    Core::RefPtr<Database::Event> event = EventRecordKinds::createWorldEvent(m_kind);
    if (!event) {
        m_kind = 0;
        return;
    }
    if (id >= 1 && !in.enter(translation, id, *event)) {
        return;
    }
    m_event = std::move(event);
}

} // namespace Shared
