/*
 * Owns the platform's message queue from construction on and empties it whenever the base update()
 * runs.
 */
#include "services/integration/Platform.h"

#include "core/Messaging/MessageQueue.h"

namespace Integration {

Platform::Platform() : m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue(kQueueName))) {}

Platform::~Platform() = default;

bool Platform::update()
{
    m_queue->dispatchAll();
    return true;
}

} // namespace Integration
