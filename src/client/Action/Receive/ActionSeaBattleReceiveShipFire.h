#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "core/RefPtr.h"
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"
#include "shared/DbAction/FieldAction.h"

namespace Client {

class ClientData;

// A broadside fired in a sea battle, as the client receives it: the firing sides start their
// shots, the GUI hears of each, and the observed battle sounds the cannons, or tells the player
// whose order fired nothing.
class ActionSeaBattleReceiveShipFire : public Shared::FieldAction<ActionSeaBattleReceiveShipFire> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SeaBattleReceiveShipFire;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSeaBattleReceiveShipFire(ClientData* client);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        Shared::ActionDataSeaBattleShipFire::fields(*self.m_fire, v);
    }

    void execute(Shared::ActionContext& context) override;

    ClientData* client() const { return m_client; }
    const Shared::ActionDataSeaBattleShipFire& fire() const { return *m_fire; }

private:
    ClientData* m_client;
    Core::RefPtr<Shared::ActionDataSeaBattleShipFire> m_fire;
};

} // namespace Client
