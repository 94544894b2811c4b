#pragma once
// The requests the server received, in arrival order, until the next frame executes them. The
// request classes come from the game's request table (server/Game/ServerRequests.h), which the
// server hands to its queue (RequestTable, GameLayer.h): a number without a class creates nothing
// (an own stream carrying it is a fatal report; a peer's stream is refused). Every request read
// holds who sent its stream; the server executes the queue with its rule context.
//
// A peer's requests are bounded: a frame executes at most kPeerRequestsPerFrame of them and the
// rest wait, in their order, for the next frames; a stream longer than kPeerStreamBytes, or one
// that would leave more than kPeerWaitingLimit of the peer's requests queued, is refused whole.
// The host's own client is not bounded.
#include "server/Engine/GameLayer.h"
#include "server/Engine/ServerRequest.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/DbAction/Cl2SvActionType.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Shared {
class ActionContext;
}

namespace Server {

class ReceiveActionQueue : public Shared::ActionBaseQueue<Shared::Cl2SvActionType> {
public:
    static constexpr std::size_t kPeerRequestsPerFrame = 64;
    static constexpr std::size_t kPeerWaitingLimit = 1024;
    static constexpr std::size_t kPeerStreamBytes = 64 * 1024;

    // The queue creates the requests of the table's classes.
    explicit ReceiveActionQueue(const RequestTable& requests) : m_requests(requests) {}

    // The host's own client's stream, read as the server's own (a damaged one is a fatal report).
    void receiveFromHost(std::span<const std::uint8_t> stream, Shared::Translation& translation)
    {
        m_sender = RequestSender::host();
        deserialize(stream, translation);
    }
    // A peer's stream, read checked: a damaged one, or one past the peer's bounds, is refused
    // whole with its reason (StreamTooLong, TooManyActions: the peer is far over its share).
    [[nodiscard]] Shared::ActionStreamResult receiveFromPeer(std::span<const std::uint8_t> stream,
                                                             Shared::Translation& translation, std::uint64_t guid);
    // The frame's requests: every one of the host's own client, and of each peer's its first
    // kPeerRequestsPerFrame; the rest stay queued in their order.
    void executeFrame(Shared::ActionContext& context);
    // The peer's requests queued.
    std::size_t queuedFrom(std::uint64_t guid) const;
    // The peer's first requests queued stay (as many as kept), the rest are released unexecuted.
    void discardFrom(std::uint64_t guid, std::size_t kept);

    // A new request of the number's class, holding the stream's sender.
    Action* create(std::uint32_t number) override;
    bool peerMaySend(std::uint32_t number) const override;

private:
    RequestSender m_sender; // of the stream being read
    const RequestTable& m_requests;
};

} // namespace Server
