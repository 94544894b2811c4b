#include "server/Engine/ReceiveActionQueue.h"

#include "server/Engine/ServerRequests.h"

namespace Server {

ReceiveActionQueue::Action* ReceiveActionQueue::create(std::uint32_t number)
{
    Action* action = ServerRequests::create(number);
    if (auto* request = dynamic_cast<ServerRequest*>(action)) {
        request->setSender(m_sender);
    }
    return action;
}

bool ReceiveActionQueue::peerMaySend(std::uint32_t number) const { return ServerRequests::peerMaySend(number); }

} // namespace Server
