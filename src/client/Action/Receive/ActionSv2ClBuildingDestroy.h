#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"

namespace Client {

// A building destroyed, as the client receives it: the loss of a merchant's business is shown in
// a video, and the town view of its town lets go of it.
class ActionSv2ClBuildingDestroy : public ReceivedAction<Shared::DbActionBuildingDestroy> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClBuildingDestroy(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionBuildingDestroy> : OwnSide<ActionSv2ClBuildingDestroy> {};

} // namespace Client
