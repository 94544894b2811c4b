#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"

namespace Client {

// A host's summary of its game, as the client receives it: the session entries of its key take it.
class ActionNetServerInfo : public ReceivedAction<Shared::DbActionNetServerInfo> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionNetServerInfo(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionNetServerInfo> : OwnSide<ActionNetServerInfo> {};

} // namespace Client
