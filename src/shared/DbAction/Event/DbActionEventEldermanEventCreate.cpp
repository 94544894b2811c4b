#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventEldermanEventCreate::DbActionEventEldermanEventCreate() : Sv2ClAction(kType) {}

DbActionEventEldermanEventCreate::DbActionEventEldermanEventCreate(Database::World* world, std::uint8_t type,
                                                                   std::uint32_t state, std::uint32_t firstKey,
                                                                   std::uint32_t waitingStep, std::uint32_t dueTime)
    : Sv2ClAction(kType), m_event(Core::makeRef<Database::EventWorldEldermanEvent>()), m_world(world),
      m_state(state), m_dueTime(dueTime), m_type(type), m_firstKey(firstKey), m_waitingStep(waitingStep)
{
}

void DbActionEventEldermanEventCreate::apply()
{
    if (m_event) {
        m_event->setDueTime(m_dueTime);
        m_event->taskKind = m_type;
        m_event->stage = m_state;
        m_event->valueA = m_firstKey;
        m_event->valueB = kNoSecondKey;
        m_event->waitingStep = m_waitingStep;
    }
    if (m_world && m_event) {
        m_world->worldEvents().emplace_back(m_event.get());
    }
}

void DbActionEventEldermanEventCreate::write(Translation& translation, ActionWriter& out) const
{
    if (!m_event) {
        out.u32(0);
        return;
    }
    out.created(translation, *m_event);
    out.id(m_world.get());
    out.u32(m_state);
    out.u32(m_dueTime);
    out.u8(m_type);
    out.u32(m_firstKey);
    out.u32(m_waitingStep);
}

void DbActionEventEldermanEventCreate::read(Translation& translation, ActionReader& in)
{
    const std::uint32_t id = in.u32();
    if (id == 0 || in.failed()) {
        return;
    }
    auto event = Core::makeRef<Database::EventWorldEldermanEvent>();
    if (in.enter(translation, id, *event)) {
        m_event = std::move(event);
    }
    in.id(translation, m_world);
    m_state = in.u32();
    m_dueTime = in.u32();
    m_type = in.u8();
    m_firstKey = in.u32();
    m_waitingStep = in.u32();
}

} // namespace Shared
