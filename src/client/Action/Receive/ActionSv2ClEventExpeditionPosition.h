#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"

namespace Client {

// The expedition reached a map point, as the client receives it: the expedition map reveals it.
class ActionSv2ClEventExpeditionPosition : public ReceivedAction<Shared::DbActionEventExpeditionPosition> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClEventExpeditionPosition(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionEventExpeditionPosition> : OwnSide<ActionSv2ClEventExpeditionPosition> {};

} // namespace Client
