#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"

namespace Client {

// A new convoy, as the client receives it: the convoy list, the ships' views in the observed
// town and the selection follow a new convoy of the local player.
class ActionConvoyCreate : public ReceivedAction<Shared::DbActionCreateConvoy> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionConvoyCreate(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionCreateConvoy> : OwnSide<ActionConvoyCreate> {};

} // namespace Client
