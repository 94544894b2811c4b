#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"

namespace Client {

// A land battle over a cart train ended, as the client receives it.
class ActionSv2ClTrekBattleDestroy : public ReceivedAction<Shared::DbActionTrekBattleDestroy> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClTrekBattleDestroy(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekBattleDestroy> : OwnSide<ActionSv2ClTrekBattleDestroy> {};

} // namespace Client
