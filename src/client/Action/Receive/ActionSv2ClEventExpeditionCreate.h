#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"

namespace Client {

// An expedition started, as the client receives it: its convoy leaves the selections, and the
// world's event list shows the expeditions first, the newest in front.
class ActionSv2ClEventExpeditionCreate : public ReceivedAction<Shared::DbActionEventExpeditionCreate> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClEventExpeditionCreate(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionEventExpeditionCreate> : OwnSide<ActionSv2ClEventExpeditionCreate> {};

} // namespace Client
