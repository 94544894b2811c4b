#pragma once
#include "core/ReferencedObject.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Core {

class Message;
class MessageQueue;

// A named group of queues: a message posted to one member is handed to every other member.
// Members are plain pointers; a queue leaves its channel before it dies.
class MessageChannel : public ReferencedObject {
public:
    static constexpr const char* kSystem = "!System!";
    static constexpr const char* kNetwork = "Network";
    static constexpr const char* kSound = "Sound";
    static constexpr const char* kPlatform = "Platform";

    explicit MessageChannel(const char* name);

    // postLocal on every member except the sender, in member order.
    void broadcast(const MessageQueue& sender, const Message& message) const;
    // Appends the queue unless it is a member already.
    void addQueue(MessageQueue* queue);
    // Removes the queue (the last member takes its place); false when it was no member.
    bool removeQueue(const MessageQueue* queue);

    const char* name() const { return m_name.c_str(); }
    std::size_t memberCount() const;
    bool hasMember(const MessageQueue* queue) const;

    // Guards every channel's members and the central's channel names, so queues may join and
    // leave on any thread while others post. Recursive: a directly dispatching member's
    // handler may post to the channel again.
    static std::recursive_mutex& membershipLock();

private:
    std::string m_name;
    std::vector<MessageQueue*> m_members;
};

} // namespace Core
