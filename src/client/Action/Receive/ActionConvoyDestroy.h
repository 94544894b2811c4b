#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoyDestroy.h"

#include <cstdint>

namespace Client {

// A convoy dissolved, as the client receives it: the selection, the convoy list, the views and
// the town's counter of the local player's convoys let go of it.
class ActionConvoyDestroy : public ReceivedAction<Shared::DbActionConvoyDestroy> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionConvoyDestroy(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoyDestroy> : OwnSide<ActionConvoyDestroy> {};

} // namespace Client
