#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Net/DbActionNetServer.h"

namespace Client {

// An entry of the list of network games, as the client receives it: the session list takes it.
class ActionNetServer : public ReceivedAction<Shared::DbActionNetServer> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionNetServer(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionNetServer> : OwnSide<ActionNetServer> {};

} // namespace Client
