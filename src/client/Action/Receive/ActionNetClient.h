#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Net/DbActionNetClient.h"

namespace Client {

// A player's entry of the network game, as the client receives it: the player list takes it, and
// the entry with the client's own network id gives the local slot.
class ActionNetClient : public ReceivedAction<Shared::DbActionNetClient> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionNetClient(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionNetClient> : OwnSide<ActionNetClient> {};

} // namespace Client
