#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"

namespace Client {

// An event of the elder man changed, as the client receives it: signalled when he is the local
// player.
class ActionSv2ClEventEldermanEventUpdate : public ReceivedAction<Shared::DbActionEventEldermanEventUpdate> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClEventEldermanEventUpdate(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionEventEldermanEventUpdate> : OwnSide<ActionSv2ClEventEldermanEventUpdate> {};

} // namespace Client
