#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Net/DbActionNetChat.h"

namespace Client {

// A chat line, as the client receives it: shown when its slot holds a player.
class ActionNetChat : public ReceivedAction<Shared::DbActionNetChat> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionNetChat(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionNetChat> : OwnSide<ActionNetChat> {};

} // namespace Client
