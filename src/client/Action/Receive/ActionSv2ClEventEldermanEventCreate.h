#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"

namespace Client {

// A new event of the elder man, as the client receives it: signalled when he is the local player.
class ActionSv2ClEventEldermanEventCreate : public ReceivedAction<Shared::DbActionEventEldermanEventCreate> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClEventEldermanEventCreate(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionEventEldermanEventCreate> : OwnSide<ActionSv2ClEventEldermanEventCreate> {};

} // namespace Client
