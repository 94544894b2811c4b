#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"

namespace Client {

// A land battle over a cart train begun, as the client receives it: the map shows it and an
// attack on a local train sounds a warning.
class ActionSv2ClTrekBattleCreate : public ReceivedAction<Shared::DbActionTrekBattleCreate> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClTrekBattleCreate(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionTrekBattleCreate> : OwnSide<ActionSv2ClTrekBattleCreate> {};

} // namespace Client
