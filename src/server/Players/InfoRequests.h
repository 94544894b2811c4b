#pragma once
// A client asks the server for what the change synchronisation does not carry: the pending
// contents of its convoys, the citizen and production figures of the world, the state of its
// convoys, and a text report of the world as its trader sees it.
//
// Who is answered: the answers about a trader and its convoys (sub-types 0, 4 and 5) are the
// sender's alone: they are given for the sender's own trader and convoys only and go to the
// requesting client, never to the others. The world's figures (1 and 2) and the empty content
// answer (3) go out to every client like any other action.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/InfoRequests.h"

namespace Server {

class ServerData;

class ServerActionRequest final : public PayloadRequest<Shared::InfoRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;

private:
    // Hands the answer to the sender's client alone.
    void reply(ServerData& server, Shared::Sv2ClAction* action) const;
};

} // namespace Server
