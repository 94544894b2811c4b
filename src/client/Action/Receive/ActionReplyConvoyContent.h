#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"

namespace Client {

// The cargo totals of the local player's convoys that the convoy list asked for.
class ActionReplyConvoyContent : public ReceivedAction<Shared::DbActionReplyConvoyContent> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionReplyConvoyContent(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;

    // Gives each listed convoy with a cargo its total and refreshes its row, then ends the
    // list's wait. False (nothing done) without the client, for another player or for lists of
    // different lengths.
    static bool apply(ClientData* client, const Shared::ContentList& entries);
};

template <>
struct ClientSide<Shared::DbActionReplyConvoyContent> : OwnSide<ActionReplyConvoyContent> {};

} // namespace Client
