#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Trek/DbActionTrekTarget.h"

namespace Client {

// A cart train's destination changed, as the client receives it: the map or the observed
// town's view shows it.
class ActionSv2ClTrekTarget : public ReceivedAction<Shared::DbActionTrekTarget> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClTrekTarget(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekTarget> : OwnSide<ActionSv2ClTrekTarget> {};

} // namespace Client
