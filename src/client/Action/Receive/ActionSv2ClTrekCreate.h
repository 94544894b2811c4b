#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Trek/DbActionTrekCreate.h"

namespace Client {

// A new cart train, as the client receives it: the cart-train list and the observed town's
// view take it, and a local one there is selected.
class ActionSv2ClTrekCreate : public ReceivedAction<Shared::DbActionTrekCreate> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClTrekCreate(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekCreate> : OwnSide<ActionSv2ClTrekCreate> {};

} // namespace Client
