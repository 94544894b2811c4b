#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeAdd.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeChange.h"

namespace Client {

// A stop added to a trade route, as the client receives it: the route screen of the selected
// convoy or cart train shows it.
class ActionSv2ClAutoTradeAdd : public ReceivedAction<Shared::DbActionAutoTradeAdd> {
public:
    explicit ActionSv2ClAutoTradeAdd(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

// A trade route's stops or their flags changed, as the client receives it: the route screen of
// the selected convoy or cart train hears of the change by its kind.
class ActionSv2ClAutoTradeChange : public ReceivedAction<Shared::DbActionAutoTradeChange> {
public:
    explicit ActionSv2ClAutoTradeChange(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;
};

} // namespace Client
