#pragma once
#include "client/Action/Receive/ClientOnlyAction.h"

namespace Client {

// The open highways changed: the client's land routes are worked out anew and the world's views
// hear of the new sea map.
class ActionMessageSeaMapUpdate : public ClientOnlyAction<ActionMessageSeaMapUpdate> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::MessageSeaMapUpdate;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionMessageSeaMapUpdate(ClientData* client) : ReceivedAction(client) {}

    template <class Self, class V>
    static void fields(Self&, V&)
    {
    }

    void execute(Shared::ActionContext& context) override;
};

} // namespace Client
