/*
 * Marks each request with its sender and uses the mark to limit what one peer can have waiting and
 * run per frame. receiveFromPeer sets the sender, create stamps it on new requests, and the
 * counting, discarding and executing methods read it back through senderOf. The host's own
 * requests fall under none of these limits.
 */
#include "server/Engine/ReceiveActionQueue.h"

#include <map>

namespace Server {

namespace {

// The peer a queued request came from; none for the host's own client.
const RequestSender* senderOf(const ReceiveActionQueue::Action& action)
{
    const auto* request = dynamic_cast<const ServerRequest*>(&action);
    return request != nullptr ? &request->sender() : nullptr;
}

} // namespace

ReceiveActionQueue::Action* ReceiveActionQueue::create(std::uint32_t number)
{
    Action* action = m_requests.create(number);
    // A number without a class gives null; the cast then yields null too, and null is returned.
    if (auto* request = dynamic_cast<ServerRequest*>(action)) {
        request->setSender(m_sender);
    }
    return action;
}

bool ReceiveActionQueue::peerMaySend(std::uint32_t number) const { return m_requests.peerMaySend(number); }

Shared::ActionStreamResult ReceiveActionQueue::receiveFromPeer(std::span<const std::uint8_t> stream,
                                                               Shared::Translation& translation, std::uint64_t guid)
{
    if (stream.size() > kPeerStreamBytes) {
        return Shared::ActionStreamResult(Shared::ActionStreamError::StreamTooLong, 0, 0);
    }
    const std::size_t queued = queuedFrom(guid);
    // Set before the stream is read, so that the requests created from it carry this peer.
    m_sender = RequestSender::fromPeer(guid);
    // The room left is held at 0, since the unsigned difference would wrap round for a peer over
    // its limit.
    return deserializePeer(stream, translation, queued < kPeerWaitingLimit ? kPeerWaitingLimit - queued : 0);
}

std::size_t ReceiveActionQueue::queuedFrom(std::uint64_t guid) const
{
    std::size_t count = 0;
    for (const Action* action = head(); action != nullptr; action = action->next()) {
        const RequestSender* sender = senderOf(*action);
        count += sender != nullptr && sender->peer == guid ? 1 : 0;
    }
    return count;
}

void ReceiveActionQueue::discardFrom(std::uint64_t guid, std::size_t kept)
{
    std::size_t seen = 0;
    discard([&](const Action& action) {
        const RequestSender* sender = senderOf(action);
        // The count comes last, so only this peer's requests raise it. With kept 2, the first two
        // visited stay and the rest go.
        return sender != nullptr && sender->peer == guid && ++seen > kept;
    });
}

void ReceiveActionQueue::executeFrame(Shared::ActionContext& context)
{
    // Once a peer has had its share, all its later requests wait: each peer's stay in order.
    std::map<std::uint64_t, std::size_t> executed;
    executeAdmitted(context, [&](const Action& action) {
        const RequestSender* sender = senderOf(action);
        if (sender == nullptr || sender->isHost()) {
            return true;
        }
        // The counts live for one call, so each peer's share starts afresh every frame.
        return ++executed[*sender->peer] <= kPeerRequestsPerFrame;
    });
}

} // namespace Server
