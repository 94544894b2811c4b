#include "client/Sound/StateMachine.h"

#include "client/Sound/SoundState.h"

#include <utility>

namespace Client {

StateMachine::StateMachine() = default;
StateMachine::~StateMachine() = default;

bool StateMachine::push(Core::RefPtr<SoundState> state)
{
    if (!state) {
        return false;
    }
    m_queue.push_back(std::move(state));
    return true;
}

void StateMachine::update(float time)
{
    if (m_outgoing != nullptr && !m_outgoing->isFading()) {
        m_outgoing = nullptr;
        m_current.reset();
    }
    if (!m_switchPending) {
        if (m_current) {
            m_current->update(time);
        }
        // The switch begins with the next update.
        m_switchPending = !m_queue.empty();
    } else if (!m_current) {
        // The first queued state comes next; the last queued one takes its place in the queue.
        m_current = std::move(m_queue.front());
        if (m_queue.size() > 1) {
            m_queue.front() = std::move(m_queue.back());
        }
        m_queue.pop_back();
        m_switchPending = false;
        m_current->enter();
    } else if (m_outgoing == nullptr) {
        m_outgoing = m_current.get();
        m_current->leave();
    }
}

} // namespace Client
