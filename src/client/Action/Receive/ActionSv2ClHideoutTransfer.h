#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"

namespace Client {

// A hideout passed to another trader, as the client receives it: signalled to the GUI.
class ActionSv2ClHideoutTransfer : public ReceivedAction<Shared::DbActionHideoutTransfer> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClHideoutTransfer(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionHideoutTransfer> : OwnSide<ActionSv2ClHideoutTransfer> {};

} // namespace Client
