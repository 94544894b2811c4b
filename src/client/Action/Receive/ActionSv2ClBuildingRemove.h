#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Building/DbActionBuildingRemove.h"

namespace Client {

// Several buildings of a town removed, as the client receives it: the town view of the town lets
// go of each.
class ActionSv2ClBuildingRemove : public ReceivedAction<Shared::DbActionBuildingRemove> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClBuildingRemove(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionBuildingRemove> : OwnSide<ActionSv2ClBuildingRemove> {};

} // namespace Client
