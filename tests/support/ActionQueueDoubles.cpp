/*
 * Implements the test queues: the receive side makes actions from a table of creators indexed by
 * type number, and the send side executes actions and writes them to a stream in the order they
 * ran.
 */
#include "support/ActionQueueDoubles.h"

#include <type_traits>
#include <utility>

namespace TestSupport {

Shared::ActionContext& plainContext()
{
    static thread_local Shared::ActionContext context;
    // Every call on a thread resets the same object, so a reference from an earlier call sees its
    // contents wiped.
    context = Shared::ActionContext();
    return context;
}

template <class T>
ReceiveQueue<T>::ReceiveQueue()
{
    Table::forEach([this]<class Row>() {
        // A row without a class keeps an empty creator, for which create returns null.
        if constexpr (!std::is_void_v<typename Row::Class>) {
            m_creators[Row::kNumber] = [] { return new ClientDbUpdate<typename Row::Class>(); };
        }
    });
}

template <class T>
void ReceiveQueue<T>::setCreator(T type, Creator creator)
{
    m_creators[static_cast<std::uint32_t>(type) & 0xFF] = std::move(creator);
}

template <class T>
void ReceiveQueue<T>::remove(T type)
{
    m_creators[static_cast<std::uint32_t>(type) & 0xFF] = nullptr;
}

template <class T>
typename ReceiveQueue<T>::Action* ReceiveQueue<T>::create(std::uint32_t type)
{
    // Unlike setCreator, this does not mask the number: 256 yields null instead of wrapping to
    // entry 0.
    return type < m_creators.size() && m_creators[type] ? m_creators[type]() : nullptr;
}

template <class T>
bool ReceiveQueue<T>::peerMaySend(std::uint32_t type) const
{
    return Table::peerMaySend(type);
}

template class ReceiveQueue<Shared::Sv2ClActionType>;
template class ReceiveQueue<Shared::Cl2SvActionType>;

void ServerSendQueue::push(Shared::Sv2ClAction* action)
{
    if (action == nullptr) {
        return;
    }
    if (action->executeAtOnce()) {
        // Appended before executing, so an at-once action pushed during execute lands behind this
        // one.
        m_executed.append(action);
        action->execute(m_context);
    } else {
        m_pending.push_back(Core::RefPtr<Shared::Sv2ClAction>::adopt(action));
    }
}

void ServerSendQueue::flush(std::vector<std::uint8_t>& stream)
{
    // Emptiness is tested anew each round, so actions queued by an executing action still run in
    // this flush.
    while (!m_pending.empty()) {
        Shared::Sv2ClAction* action = m_pending.front().release();
        m_pending.pop_front();
        m_executed.append(action);
        action->execute(m_context);
    }
    m_executed.serialize(m_translation, stream);
    m_executed.clear();
}

void ServerSendQueue::clear()
{
    // At-once actions have already changed the database by now; only their writing is dropped.
    m_pending.clear();
    m_executed.clear();
}

} // namespace TestSupport
