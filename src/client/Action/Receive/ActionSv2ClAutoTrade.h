#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"

namespace Client {

// A stop added to a trade route, as the client receives it: the route screen of the selected
// convoy or cart train shows it.
class ActionSv2ClAutoTradeAdd : public ReceivedAction<Shared::DbActionAutoTradeAdd> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClAutoTradeAdd(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionAutoTradeAdd> : OwnSide<ActionSv2ClAutoTradeAdd> {};

// A trade route's stops or their flags changed, as the client receives it: the route screen of
// the selected convoy or cart train hears of the change by its kind.
class ActionSv2ClAutoTradeChange : public ReceivedAction<Shared::DbActionAutoTradeChange> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::ClientAndSeaMap;

    explicit ActionSv2ClAutoTradeChange(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

template <>
struct ClientSide<Shared::DbActionAutoTradeChange> : OwnSide<ActionSv2ClAutoTradeChange> {};

} // namespace Client
