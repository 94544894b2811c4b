#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"

namespace Client {

// The cargo totals of the local player's cart trains that the cart-train list asked for.
class ActionReplyTrekContent : public ReceivedAction<Shared::DbActionReplyTrekContent> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionReplyTrekContent(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;

    // Gives each listed cart train with a cargo its total and refreshes its row, then ends the
    // list's wait. False (nothing done) without the client, for another player or for lists of
    // different lengths.
    static bool apply(ClientData* client, const Shared::ContentList& entries);
};

template <>
struct ClientSide<Shared::DbActionReplyTrekContent> : OwnSide<ActionReplyTrekContent> {};

} // namespace Client
