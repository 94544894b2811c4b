#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Ship/DbActionShipScrap.h"

namespace Client {

// A ship broken up at a shipyard, as the client receives it: the shipyard's preview lets go of
// the ship it shows before the ship goes.
class ActionSv2ClShipScrap : public ReceivedAction<Shared::DbActionShipScrap> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClShipScrap(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionShipScrap> : OwnSide<ActionSv2ClShipScrap> {};

} // namespace Client
