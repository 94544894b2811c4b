/*
 * Keeps one counted queue reference per thread in a function-local thread_local, so the three
 * calls touch only the calling thread's slot and need no lock.
 */
#include "core/Messaging/ThreadSystemQueue.h"

#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

namespace Core {

namespace {

RefPtr<MessageQueue>& slot()
{
    thread_local RefPtr<MessageQueue> queue;
    return queue;
}

} // namespace

void ThreadSystemQueue::set(MessageQueue* queue) { slot() = queue; }

MessageQueue* ThreadSystemQueue::get() { return slot().get(); }

void ThreadSystemQueue::release() { slot().reset(); }

} // namespace Core
