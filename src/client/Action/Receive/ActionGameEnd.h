#pragma once
#include "shared/DbAction/ActionBase.h"

namespace Client {

class ClientData;

// The network game's server has gone: the player is told so, the network screens close and,
// outside a game, the loading screen comes back. It carries nothing.
class ActionGameEnd : public Shared::Sv2ClAction {
public:
    explicit ActionGameEnd(ClientData* client) : ActionBase(Shared::Sv2ClActionType::GameEnd), m_client(client) {}

    void execute(Shared::ActionContext& context) override;
    void write(Shared::Translation&, Shared::ActionWriter&) const override {}
    void read(Shared::Translation&, Shared::ActionReader&) override {}

    ClientData* client() const { return m_client; }

private:
    ClientData* m_client;
};

} // namespace Client
