#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Ship/DbActionShipTransfer.h"

namespace Client {

// A ship moved into a convoy or laid up, as the client receives it: the convoy list, the
// convoy and ship views and the ship selection follow; the convoy the local ship leaves is
// checked for overload.
class ActionSv2ClShipTransfer : public ReceivedAction<Shared::DbActionShipTransfer> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSv2ClShipTransfer(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;

    // No other ship of the convoy has a type number equal to or above the ship's.
    static bool isLead(const Database::Convoy& convoy, const Database::Ship& ship);
};

template <>
struct ClientSide<Shared::DbActionShipTransfer> : OwnSide<ActionSv2ClShipTransfer> {};

} // namespace Client
