/*
 * Holds posted messages in a linked list and hands them to the delegate registered for their id. A
 * post goes to the local list, or straight to the handlers when dispatching directly, and then
 * through the channel to the other members. The owner's dispatch calls pop messages and deliver
 * them. The list lock covers only the links and the map lock only the delegate map, so handlers
 * run with neither held and may post or connect.
 */
#include "core/Messaging/MessageQueue.h"

#include "core/Messaging/MessageCentral.h"
#include "core/Messaging/MessageChannel.h"
#include "core/SystemClock.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/TickSource.h"

#include <mutex>
#include <new>
#include <utility>

namespace Core {

MessageQueue::Node* MessageQueue::newNode(const Message* message)
{
    void* memory = kit::MemoryRouter::currentHeap().blockAlloc(sizeof(Node));
    Node* node = ::new (memory) Node();
    node->message = message;
    return node;
}

// Does not drop a message reference: pop has already moved it out of the node.
void MessageQueue::freeNode(Node* node)
{
    node->~Node();
    kit::MemoryRouter::currentHeap().blockFree(node, sizeof(Node));
}

MessageQueue::MessageQueue(const char* channelName, bool directDispatch)
    : m_directDispatch(directDispatch)
{
    // The list keeps one dummy node, so enqueue has a tail to link to even when no message waits.
    Node* dummy = newNode(nullptr);
    m_head.store(dummy, std::memory_order_relaxed);
    m_tail.store(dummy, std::memory_order_relaxed);
    if (channelName != nullptr) {
        if (MessageCentral* central = MessageCentral::instance()) {
            m_channel = central->joinChannel(this, channelName);
        }
    }
}

MessageQueue::~MessageQueue()
{
    // Leaving comes first: it waits for a broadcast running on another thread, and afterwards no
    // channel post can add to the list being drained.
    if (m_channel) {
        if (MessageCentral* central = MessageCentral::instance()) {
            central->leaveChannel(this, m_channel->name());
        }
        // Also when the central is gone or was replaced: no member pointer may outlive us.
        m_channel->removeQueue(this);
    }
    while (RefPtr<const Message> message = pop()) {
    }
    m_delegates.clear();
    m_channel.reset();
    freeNode(m_head.load(std::memory_order_relaxed));
}

MessageQueue::ConnectionRef MessageQueue::connect(std::uint32_t id, const MessageDelegate::MethodType& method)
{
    MessageDelegate* delegate = nullptr;
    {
        std::lock_guard lock(m_mapLock);
        RefPtr<MessageDelegate>& slot = m_delegates[id];
        if (!slot) {
            slot = RefPtr<MessageDelegate>::adopt(new MessageDelegate());
        }
        delegate = slot.get();
    }
    // The map keeps the delegate until the queue goes.
    return delegate->connect(method);
}

void MessageQueue::post(const Message& message)
{
    postLocal(message);
    if (m_channel) {
        m_channel->broadcast(*this, message);
    }
}

void MessageQueue::postLocal(const Message& message)
{
    if (m_directDispatch) {
        deliver(message);
        return;
    }
    enqueue(RefPtr<const Message>(&message));
}

MessageQueue::MessageDelegate* MessageQueue::findDelegate(std::uint32_t id) const
{
    std::lock_guard lock(m_mapLock);
    auto it = m_delegates.find(id);
    return it != m_delegates.end() ? it->second.get() : nullptr;
}

void MessageQueue::deliver(const Message& message) const
{
    // An id that was never connected has no delegate, and its message goes unhandled.
    if (MessageDelegate* delegate = findDelegate(message.id())) {
        delegate->invoke(message);
    }
}

void MessageQueue::dispatchAll()
{
    while (RefPtr<const Message> message = pop()) {
        deliver(*message);
    }
}

void MessageQueue::dispatchFor(std::uint32_t seconds)
{
    static const tsWindowsSystemClock s_fallbackClock;
    const kit::TickSource* clock = kit::TickSource::instance();
    if (clock == nullptr) {
        clock = &s_fallbackClock;
    }
    // At 1000 ticks per second, 2 seconds put the deadline 2000 ticks ahead; 0 seconds dispatches
    // nothing. The clock is checked between messages, so a slow handler can overrun it.
    const std::uint64_t deadline = clock->tickCounter() + clock->ticksPerSecond() * std::uint64_t{seconds};
    while (clock->tickCounter() < deadline) {
        RefPtr<const Message> message = pop();
        if (!message) {
            return;
        }
        deliver(*message);
    }
}

void MessageQueue::enqueue(RefPtr<const Message> message)
{
    // The node takes over the reference without a count change. Allocating before the lock keeps
    // the locked section down to the pointer updates.
    Node* node = newNode(message.release());
    {
        std::lock_guard lock(m_fifoLock);
        Node* tail = m_tail.load(std::memory_order_relaxed);
        tail->next.store(node, std::memory_order_release);
        m_tail.store(node, std::memory_order_release);
    }
    if (PostListener* listener = m_postListener.load(std::memory_order_acquire)) {
        listener->onPosted();
    }
}

RefPtr<const Message> MessageQueue::pop()
{
    // Only the owner moves the head, so it is read without the lock. From dummy D followed by A
    // and B, the call frees D, returns A's message and leaves A's node as the new dummy.
    Node* head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire)) {
        return {};
    }
    const Message* message = nullptr;
    {
        std::lock_guard lock(m_fifoLock);
        Node* next = head->next.load(std::memory_order_acquire);
        m_head.store(next, std::memory_order_relaxed);
        message = std::exchange(next->message, nullptr);
    }
    // The tail has already moved past this node, so no poster can still link to it.
    freeNode(head);
    return RefPtr<const Message>::adopt(message);
}

bool MessageQueue::isEmpty() const
{
    return m_head.load(std::memory_order_relaxed) == m_tail.load(std::memory_order_acquire);
}

} // namespace Core
