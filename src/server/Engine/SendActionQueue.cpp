/*
 * Pushed actions wait in one queue, move to a second as they are executed, and are written to the
 * stream from there in that order.
 */
#include "server/Engine/SendActionQueue.h"

#include "shared/DbAction/ActionContext.h"

namespace Server {

void SendActionQueue::push(Shared::Sv2ClAction* action)
{
    if (action == nullptr) {
        return;
    }
    if (action->executeAtOnce()) {
        // Appended before it runs, so an at-once action pushed from inside its execute is written
        // after it.
        m_applied.append(action);
        action->execute(m_context);
        return;
    }
    m_pending.push_back(Core::RefPtr<Shared::Sv2ClAction>::adopt(action));
}

void SendActionQueue::applyPending()
{
    while (!m_pending.empty()) {
        Shared::Sv2ClAction* action = m_pending.front().release();
        // Off the queue before execute, which may push more; the loop then runs those too.
        m_pending.pop_front();
        m_applied.append(action);
        action->execute(m_context);
    }
}

void SendActionQueue::flush(std::vector<std::uint8_t>& stream)
{
    if (m_owner == nullptr) {
        return;
    }
    applyPending();
    m_applied.serialize(m_translation, stream);
    m_applied.clear();
}

void SendActionQueue::applyAndDiscard()
{
    applyPending();
    m_applied.clear();
}

void SendActionQueue::clear()
{
    m_pending.clear();
    m_applied.clear();
}

} // namespace Server
