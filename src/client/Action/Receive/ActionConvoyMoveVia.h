#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoyMoveVia.h"

namespace Client {

// A convoy sent by way of a town to another, as the client receives it: as a plain move.
class ActionConvoyMoveVia : public ReceivedAction<Shared::DbActionConvoyMoveVia> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionConvoyMoveVia(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoyMoveVia> : OwnSide<ActionConvoyMoveVia> {};

} // namespace Client
