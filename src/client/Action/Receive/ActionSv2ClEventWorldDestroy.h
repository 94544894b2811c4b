#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"

namespace Client {

// A world event ended, as the client receives it: the end of one of the elder man's events is
// signalled when the local player is the elder man.
class ActionSv2ClEventWorldDestroy : public ReceivedAction<Shared::DbActionEventWorldDestroy> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClEventWorldDestroy(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionEventWorldDestroy> : OwnSide<ActionSv2ClEventWorldDestroy> {};

} // namespace Client
