#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoyDefence.h"

namespace Client {

// A town's defence convoy replaced, as the client receives it: the convoy list and the
// town view hear of the old and the new defender.
class ActionConvoyDefence : public ReceivedAction<Shared::DbActionConvoyDefence> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionConvoyDefence(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoyDefence> : OwnSide<ActionConvoyDefence> {};

} // namespace Client
