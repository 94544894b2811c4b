#pragma once
// The requests of one type in a client's send queue, in the order they were queued.
#include "client/Action/Send/SendActionQueue.h"

#include <vector>

namespace ClientTest {

template <class R>
std::vector<const R*> queuedRequests(const Client::SendActionQueue& queue)
{
    std::vector<const R*> found;
    for (const auto* request = queue.head(); request != nullptr; request = request->next()) {
        if (const auto* typed = dynamic_cast<const R*>(request)) {
            found.push_back(typed);
        }
    }
    return found;
}

} // namespace ClientTest
