#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Ship/DbActionShipTrade.h"

namespace Client {

// A ship sold to a shipyard or bought from one, as the client receives it: the shipyard screen
// of the current town, the ship selection and the convoy list follow the sale or purchase of a
// ship of the local player.
class ActionSv2ClShipTrade : public ReceivedAction<Shared::DbActionShipTrade> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClShipTrade(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionShipTrade> : OwnSide<ActionSv2ClShipTrade> {};

} // namespace Client
