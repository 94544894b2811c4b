#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventEldermanEventUpdate::DbActionEventEldermanEventUpdate() : Sv2ClAction(kType) {}

DbActionEventEldermanEventUpdate::DbActionEventEldermanEventUpdate(Database::EventWorldEldermanEvent* event)
    : Sv2ClAction(kType), m_event(event)
{
}

void DbActionEventEldermanEventUpdate::execute(ActionContext&)
{
    if (!m_read || !m_event || m_event->kind() != Database::EventWorldEldermanEvent::kKind) {
        return;
    }
    m_event->setDueTime(m_dueTime);
    m_event->valueB = m_secondKey;
    m_event->valueA = m_firstKey;
    m_event->taskKind = m_type;
    m_event->stage = m_state;
}

void DbActionEventEldermanEventUpdate::write(Translation&, ActionWriter& out) const
{
    out.id(m_event.get());
    if (!m_event || m_event->id() == 0) {
        return;
    }
    out.u32(m_event->dueTime());
    out.u32(m_event->valueB);
    out.u32(m_event->valueA);
    out.u8(static_cast<std::uint8_t>(m_event->taskKind));
    out.u8(static_cast<std::uint8_t>(m_event->stage));
}

void DbActionEventEldermanEventUpdate::read(Translation& translation, ActionReader& in)
{
    const std::uint32_t id = in.u32();
    if (id == 0 || in.failed()) {
        return;
    }
    m_dueTime = in.u32();
    m_secondKey = in.u32();
    m_firstKey = in.u32();
    m_type = in.u8();
    m_state = in.u8();
    if (!in.failed()) {
        m_event = dynamic_cast<Database::EventWorldEldermanEvent*>(translation.find(id));
        m_read = true;
    }
}

} // namespace Shared
