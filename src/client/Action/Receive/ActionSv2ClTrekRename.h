#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Trek/DbActionTrekRename.h"

namespace Client {

// A cart train renamed, as the client receives it.
class ActionSv2ClTrekRename : public ReceivedAction<Shared::DbActionTrekRename> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClTrekRename(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekRename> : OwnSide<ActionSv2ClTrekRename> {};

} // namespace Client
