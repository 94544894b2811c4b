#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoySwapCaptains.h"

namespace Client {

// Two convoys swapping their captains, as the client receives it.
class ActionConvoySwapCaptains : public ReceivedAction<Shared::DbActionConvoySwapCaptains> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionConvoySwapCaptains(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoySwapCaptains> : OwnSide<ActionConvoySwapCaptains> {};

} // namespace Client
