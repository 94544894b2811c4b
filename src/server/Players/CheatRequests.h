#pragma once
// The developers' test command: one request whose numeric sub-command changes the running world
// directly (money, reputation, goods, ships and convoys, sea battles, town events, missions,
// storms, regions, family events). It reports nothing back; its effects reach the clients through
// the actions it queues and the change synchronisation of the records it changes.
//
// Who may ask: only the host's own in-process client, and only in a build made with developer
// commands (MERCHANT_DEVELOPER_COMMANDS); a peer's stream carrying it is refused whole, and in any
// other build it does nothing.
#include "server/Engine/ServerRequest.h"
#include "shared/Request/CheatRequest.h"

namespace Server {

// Whether this build runs the developer command at all.
bool developerCommandsBuilt();

class ServerActionCheat final : public PayloadRequest<Shared::CheatRequest> {
public:
    using PayloadRequest::PayloadRequest;

    void execute(Shared::ActionContext& context) override;
};

} // namespace Server
