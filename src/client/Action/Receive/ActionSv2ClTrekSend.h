#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Trek/DbActionTrekSend.h"

namespace Client {

// A cart train sent on a journey, as the client receives it: the town views at both ends,
// the cart-train list and the selected train's market trade follow.
class ActionSv2ClTrekSend : public ReceivedAction<Shared::DbActionTrekSend> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClTrekSend(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekSend> : OwnSide<ActionSv2ClTrekSend> {};

} // namespace Client
