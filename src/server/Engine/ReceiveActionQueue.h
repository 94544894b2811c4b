#pragma once
// The requests the server received, in arrival order, until the next frame executes them. The
// request classes come from the server's request table (ServerRequests.h): a number without a
// class creates nothing (an own stream carrying it is a fatal report; a peer's stream is
// refused). Every request read holds who sent its stream; the server executes the queue with its
// rule context.
#include "server/Engine/ServerRequest.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <cstdint>
#include <span>

namespace Server {

class ReceiveActionQueue : public Shared::ActionBaseQueue<Shared::Cl2SvActionType> {
public:
    // The host's own client's stream, read as the server's own (a damaged one is a fatal report).
    void receiveFromHost(std::span<const std::uint8_t> stream, Shared::Translation& translation)
    {
        m_sender = RequestSender::host();
        deserialize(stream, translation);
    }
    // A peer's stream, read checked: a damaged one is refused whole with its reason.
    [[nodiscard]] Shared::ActionStreamResult receiveFromPeer(std::span<const std::uint8_t> stream,
                                                             Shared::Translation& translation, std::uint64_t guid)
    {
        m_sender = RequestSender::fromPeer(guid);
        return deserializePeer(stream, translation);
    }

    // A new request of the number's class, holding the stream's sender.
    Action* create(std::uint32_t number) override;
    bool peerMaySend(std::uint32_t number) const override;

private:
    RequestSender m_sender; // of the stream being read
};

} // namespace Server
