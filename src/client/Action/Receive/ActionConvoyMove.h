#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoyMove.h"

namespace Client {

// A convoy sent to sea, as the client receives it: leaving a town lowers the town's counter of
// the local player's convoys, and the market trade of the selected convoy there closes.
class ActionConvoyMove : public ReceivedAction<Shared::DbActionConvoyMove> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionConvoyMove(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoyMove> : OwnSide<ActionConvoyMove> {};

} // namespace Client
