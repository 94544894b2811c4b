#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Convoy/DbActionConvoyBlockade.h"

namespace Client {

// A town blockaded or freed, as the client receives it: the convoy list hears of both
// blockading convoys of the local player.
class ActionConvoyBlockade : public ReceivedAction<Shared::DbActionConvoyBlockade> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionConvoyBlockade(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionConvoyBlockade> : OwnSide<ActionConvoyBlockade> {};

} // namespace Client
