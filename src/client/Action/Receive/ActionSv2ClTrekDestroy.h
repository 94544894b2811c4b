#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Trek/DbActionTrekDestroy.h"

#include <cstdint>

namespace Client {

// A cart train dissolved, as the client receives it: a local train leaves the cart-train list,
// the selection and the observed town's view.
class ActionSv2ClTrekDestroy : public ReceivedAction<Shared::DbActionTrekDestroy> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClTrekDestroy(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekDestroy> : OwnSide<ActionSv2ClTrekDestroy> {};

} // namespace Client
