#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"

namespace Client {

// A town founded, as the client receives it: the sea map and the town list take it, the GUI
// hears of it and a town founded by a trader is announced.
class ActionSv2ClTownCreateTown : public ReceivedAction<Shared::DbActionTownCreateTown> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClTownCreateTown(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTownCreateTown> : OwnSide<ActionSv2ClTownCreateTown> {};

} // namespace Client
