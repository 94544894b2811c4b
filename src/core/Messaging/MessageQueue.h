#pragma once
#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/SpinInterLock.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace Core {

class MessageChannel;

// Maps message ids to delegates and keeps posted messages in a first-in-first-out list until
// the owning thread dispatches them (or dispatches at once when made so). A named queue joins
// the channel of that name: its posts reach the channel's other queues too.
// Posting is safe from any thread; only the owner dispatches.
class MessageQueue : public ReferencedObject {
public:
    using MessageDelegate = Delegate<const Message&>;

    // Told after each message that enters the list, on the posting thread: the owner of a
    // thread that sleeps while its queues are empty wakes it from here.
    class PostListener {
    public:
        virtual void onPosted() = 0;

    protected:
        ~PostListener() = default;
    };
    using ConnectionRef = MessageDelegate::ConnectionRef;

    // Count 1. With a name the queue joins that channel of the message central.
    explicit MessageQueue(const char* channelName = nullptr, bool directDispatch = false);
    ~MessageQueue() override;

    // Subscribes the method to the id. Dropping the last handle unsubscribes; the delegate of
    // the id stays until the queue goes.
    ConnectionRef connect(std::uint32_t id, const MessageDelegate::MethodType& method);
    template <class T>
    ConnectionRef connect(std::uint32_t id, T* object, void (T::*function)(const Message&))
    {
        return connect(id, Method<T, const Message&>(object, function));
    }

    // Delivers locally, then to the other queues of the channel.
    void post(const Message& message);
    // Delivers to this queue only: handled at once when dispatching directly, otherwise queued
    // with one reference of its own.
    void postLocal(const Message& message);

    // Dispatches until the list is empty, including messages posted meanwhile.
    void dispatchAll();
    // As dispatchAll, stopping once the whole-second budget of the system clock is spent;
    // what is left stays queued.
    void dispatchFor(std::uint32_t seconds);

    // The list primitives: enqueue takes over the given reference, pop hands the oldest
    // message's reference to the caller (null when empty).
    void enqueue(RefPtr<const Message> message);
    RefPtr<const Message> pop();

    bool isEmpty() const;
    // The listener (none with null); it must stay alive until it is replaced, and no post may
    // run while it is replaced.
    void setPostListener(PostListener* listener) { m_postListener.store(listener, std::memory_order_release); }
    bool isDirectDispatch() const { return m_directDispatch; }
    MessageChannel* channel() const { return m_channel.get(); }

private:
    struct Node {
        std::atomic<Node*> next{nullptr};
        const Message* message = nullptr;
    };

    static Node* newNode(const Message* message);
    static void freeNode(Node* node);
    MessageDelegate* findDelegate(std::uint32_t id) const;
    void deliver(const Message& message) const;

    std::unordered_map<std::uint32_t, RefPtr<MessageDelegate>> m_delegates;
    SpinInterLock m_fifoLock;
    std::atomic<Node*> m_head; // dummy: its message is taken already; the first is its successor
    std::atomic<Node*> m_tail;
    RefPtr<MessageChannel> m_channel;
    bool m_directDispatch;
    mutable SpinInterLock m_mapLock;
    std::atomic<PostListener*> m_postListener{nullptr};
};

} // namespace Core
