/*
 * Keeps two separate registries: named channels, guarded by the membership lock that the channels
 * themselves use, and pools of dynamic id numbers, guarded by the central's own id lock. A queue
 * joins a channel here when it is built and leaves it when it dies; the entry goes with the last
 * member. Numbers are pooled per key, so two keys can hold the same number at once.
 */
#include "core/Messaging/MessageCentral.h"

#include "core/Messaging/MessageChannel.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "platform/kit/Error.h"
#include "platform/kit/SingletonList.h"

namespace Core {

// With 1, 2 and 3 handed out and 2 given back, the next call returns 2 and the one after it 4. At
// the limit 0 stands for failure, since fresh numbers start at 1.
std::uint32_t MessageCentral::FreeListContainer::take()
{
    if (!m_released.empty()) {
        const std::uint32_t number = m_released.front();
        m_released.pop_front();
        return number;
    }
    if (m_highest >= kMaxDynamicNumber) {
        return 0;
    }
    return ++m_highest;
}

MessageCentral::MessageCentral() = default;

MessageCentral::~MessageCentral()
{
    std::lock_guard lock(MessageChannel::membershipLock());
    m_channels.clear();
}

MessageChannel* MessageCentral::joinChannel(MessageQueue* queue, const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(MessageChannel::membershipLock());
    auto it = m_channels.find(name);
    if (it == m_channels.end()) {
        auto channel = makeRef<MessageChannel>(name);
        StringDatabase* strings = StringDatabase::instance();
        // The map key is only a view, so its text must outlive the entry: either the interned
        // string or the name inside the channel, which the entry itself keeps alive.
        const char* key = strings != nullptr ? strings->intern(name) : channel->name();
        it = m_channels.emplace(key, std::move(channel)).first;
    }
    it->second->addQueue(queue);
    return it->second.get();
}

void MessageCentral::leaveChannel(MessageQueue* queue, const char* name)
{
    if (name == nullptr) {
        return;
    }
    // Declared before the lock and so destroyed after the unlock: the channel's last reference may
    // go here without the lock held.
    RefPtr<MessageChannel> dropped;
    std::lock_guard lock(MessageChannel::membershipLock());
    auto it = m_channels.find(name);
    if (it == m_channels.end()) {
        return;
    }
    it->second->removeQueue(queue);
    if (it->second->memberCount() == 0) {
        dropped = std::move(it->second);
        m_channels.erase(it);
    }
}

MessageChannel* MessageCentral::findChannel(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(MessageChannel::membershipLock());
    auto it = m_channels.find(name);
    return it != m_channels.end() ? it->second.get() : nullptr;
}

std::uint32_t MessageCentral::allocDynamicId(std::uint32_t key)
{
    std::uint32_t number = 0;
    {
        std::lock_guard lock(m_idLock);
        number = m_freeLists[key].take();
    }
    if (number == 0) {
        // A larger number would wrap into the id of a receiver that still holds a smaller one.
        CORE_ERROR(kErrorId, "Core::MessageCentral::allocDynamicId",
                   "All %u dynamic message numbers of type %u are in use!", kMaxDynamicNumber, key);
    }
    return number;
}

void MessageCentral::releaseDynamicId(std::uint32_t key, std::uint32_t number)
{
    {
        std::lock_guard lock(m_idLock);
        // A plain lookup, since operator[] would create a pool for an unknown key and hide the
        // error below.
        auto it = m_freeLists.find(key);
        if (it != m_freeLists.end()) {
            it->second.giveBack(number);
            return;
        }
    }
    kit::raise(kit::Error::ErrorKind, kErrorId, "Releasing a dynamic ID that is not registered!",
               ".\\Messaging\\MessageCentral", 115);
}

} // namespace Core
