#pragma once

namespace Core {

class MessageQueue;

// The calling thread's "!System!" queue: a thread-local slot holding one reference. Thread
// set-up stores the queue, code on the thread connects its handlers to it, the thread's loop
// dispatches it and tear-down releases it. A slot still set when the thread ends is released then.
class ThreadSystemQueue {
public:
    // Stores the queue with a reference of its own, releasing the previous one (null clears).
    static void set(MessageQueue* queue);
    // The calling thread's queue, or null; no reference is added.
    static MessageQueue* get();
    // Releases the queue and clears the slot.
    static void release();
};

} // namespace Core
