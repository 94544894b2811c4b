/*
 * Brings an elder event up to date with the writing side's copy. writeValues takes the values
 * straight from the event, readValues stores them in the action, and execute copies them to the
 * event later.
 */
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"

namespace Shared {

DbActionEventEldermanEventUpdate::DbActionEventEldermanEventUpdate(Database::EventWorldEldermanEvent* event)
    : m_event(event)
{
}

void DbActionEventEldermanEventUpdate::execute(ActionContext&)
{
    // m_read is set in readValues alone, so on the side that built the action execute changes
    // nothing.
    if (!m_read || !m_event || m_event->kind() != Database::EventWorldEldermanEvent::kKind) {
        return;
    }
    m_event->setDueTime(m_dueTime);
    m_event->valueB = m_secondKey;
    m_event->valueA = m_firstKey;
    m_event->taskKind = m_type;
    m_event->stage = m_state;
}

void DbActionEventEldermanEventUpdate::writeValues(const DbActionEventEldermanEventUpdate& self, Translation&,
                                                   ActionWriter& out)
{
    const Database::EventWorldEldermanEvent* event = self.m_event.get();
    out.id(event);
    // Just the id is sent in this case; the reader stops at id 0 too.
    if (event == nullptr || event->id() == 0) {
        return;
    }
    out.u32(event->dueTime());
    out.u32(event->valueB);
    out.u32(event->valueA);
    // Kind and stage are narrowed to one byte each, matching the two u8 reads.
    out.u8(static_cast<std::uint8_t>(event->taskKind));
    out.u8(static_cast<std::uint8_t>(event->stage));
}

void DbActionEventEldermanEventUpdate::readValues(DbActionEventEldermanEventUpdate& self, Translation& translation,
                                                  ActionReader& in)
{
    const std::uint32_t id = in.u32();
    if (id == 0 || in.failed()) {
        return;
    }
    self.m_dueTime = in.u32();
    self.m_secondKey = in.u32();
    self.m_firstKey = in.u32();
    self.m_type = in.u8();
    self.m_state = in.u8();
    // A failed read leaves m_read false, so partial values do not reach the event.
    if (!in.failed()) {
        self.m_event = dynamic_cast<Database::EventWorldEldermanEvent*>(translation.find(id));
        self.m_read = true;
    }
}

} // namespace Shared
