#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoyIntoPort.h"

namespace Client {

// A convoy entering a port, as the client receives it: the town's counter of the local
// player's convoys, the arrival sound and the town view follow.
class ActionConvoyIntoPort : public ReceivedAction<Shared::DbActionConvoyIntoPort> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionConvoyIntoPort(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoyIntoPort> : OwnSide<ActionConvoyIntoPort> {};

} // namespace Client
