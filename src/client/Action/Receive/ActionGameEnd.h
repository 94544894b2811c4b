#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "shared/DbAction/ActionBase.h"

namespace Client {

class ClientData;

// The network game's server has gone: the player is told so, the network screens close and,
// outside a game, the loading screen comes back. It carries nothing.
class ActionGameEnd : public Shared::Sv2ClAction {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::GameEnd;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionGameEnd(ClientData* client) : ActionBase(kType), m_client(client) {}

    void execute(Shared::ActionContext& context) override;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void read(Shared::Translation&, Shared::ActionReader&) override {}

    ClientData* client() const { return m_client; }

private:
    ClientData* m_client;
};

} // namespace Client
