/*
 * Makes a fresh elder event on construction, but fills it and adds it to the world's events in
 * apply; until then the values stay in the action.
 */
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"

namespace Shared {

DbActionEventEldermanEventCreate::DbActionEventEldermanEventCreate(Database::World* world, std::uint8_t type,
                                                                   std::uint32_t state, std::uint32_t firstKey,
                                                                   std::uint32_t waitingStep, std::uint32_t dueTime)
    : m_event(Core::makeRef<Database::EventWorldEldermanEvent>()), m_world(world), m_state(state),
      m_dueTime(dueTime), m_type(type), m_firstKey(firstKey), m_waitingStep(waitingStep)
{
}

void DbActionEventEldermanEventCreate::apply()
{
    // An action read from the stream may hold no event.
    if (m_event) {
        m_event->setDueTime(m_dueTime);
        m_event->taskKind = m_type;
        m_event->stage = m_state;
        m_event->valueA = m_firstKey;
        m_event->valueB = kNoSecondKey;
        m_event->waitingStep = m_waitingStep;
    }
    // The event is listed after its values are set; without a world it is filled but not listed.
    if (m_world && m_event) {
        m_world->worldEvents().emplace_back(m_event.get());
    }
}

} // namespace Shared
