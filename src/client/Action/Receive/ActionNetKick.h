#pragma once
#include "client/Action/Receive/ReceivedAction.h"
#include "shared/DbAction/Net/DbActionNetKick.h"

#include <cstdint>

namespace Client {

// A player removed from the network game, as the client receives it: the client's own removal
// is shown with its outcome, another player's removal by the host is announced.
class ActionNetKick : public ReceivedAction<Shared::DbActionNetKick> {
public:
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionNetKick(ClientData* client) : ReceivedAction(client) {}

    void execute(Shared::ActionContext& context) override;

    // The outcome shown for the client's own removal: 1 by the host (reason 0), 2 timed out
    // (reason 1), 3 the host's connection ended (reason 2), 0 for any other reason.
    static std::uint32_t outcomeOf(std::uint8_t reason);
};

template <>
struct ClientSide<Shared::DbActionNetKick> : OwnSide<ActionNetKick> {};

} // namespace Client
