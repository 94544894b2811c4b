/*
 * Keeps the member list of a channel and passes messages on to it. The methods that touch the list
 * take one recursive lock shared by all channels. MessageCentral can therefore call them while
 * already holding it, which makes its name lookup and the membership change one step.
 */
#include "core/Messaging/MessageChannel.h"

#include "core/Messaging/MessageQueue.h"

#include <algorithm>

namespace Core {

std::recursive_mutex& MessageChannel::membershipLock()
{
    static std::recursive_mutex lock;
    return lock;
}

MessageChannel::MessageChannel(const char* name)
    : m_name(name != nullptr ? name : "")
{
}

void MessageChannel::broadcast(const MessageQueue& sender, const Message& message) const
{
    // Held across the deliveries: a member cannot finish leaving (and die) while it is served.
    // A directly dispatching member may post again on this thread.
    std::lock_guard lock(membershipLock());
    // Indexed, with the size read again each round: a handler may join a queue on this thread, and
    // the growing vector would invalidate iterators.
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i] != &sender) {
            m_members[i]->postLocal(message);
        }
    }
}

void MessageChannel::addQueue(MessageQueue* queue)
{
    std::lock_guard lock(membershipLock());
    if (std::find(m_members.begin(), m_members.end(), queue) == m_members.end()) {
        m_members.push_back(queue);
    }
}

// Order is not kept: removing A from A, B, C leaves C, B.
bool MessageChannel::removeQueue(const MessageQueue* queue)
{
    std::lock_guard lock(membershipLock());
    auto it = std::find(m_members.begin(), m_members.end(), queue);
    if (it == m_members.end()) {
        return false;
    }
    *it = m_members.back();
    m_members.pop_back();
    return true;
}

std::size_t MessageChannel::memberCount() const
{
    std::lock_guard lock(membershipLock());
    return m_members.size();
}

bool MessageChannel::hasMember(const MessageQueue* queue) const
{
    std::lock_guard lock(membershipLock());
    return std::find(m_members.begin(), m_members.end(), queue) != m_members.end();
}

} // namespace Core
