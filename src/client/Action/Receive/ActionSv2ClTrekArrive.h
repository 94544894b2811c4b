#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Trek/DbActionTrekArrive.h"

namespace Client {

// A cart train arriving in its destination town, as the client receives it.
class ActionSv2ClTrekArrive : public ReceivedAction<Shared::DbActionTrekArrive> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClTrekArrive(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekArrive> : OwnSide<ActionSv2ClTrekArrive> {};

} // namespace Client
