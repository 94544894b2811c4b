#pragma once
#include "client/Action/Receive/ClientSide.h"
#include "core/RefPtr.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Client {

class ClientData;

// The sea-battle ship a player's seat commands, as the client receives it: this client's seat
// selects it on the battle screens. Nothing changes in the database.
class ActionSeaBattleSelectShip : public Shared::FieldAction<ActionSeaBattleSelectShip> {
public:
    static constexpr Shared::Sv2ClActionType kType = Shared::Sv2ClActionType::SeaBattleSelectShip;
    static constexpr ReceiveContext kContext = ReceiveContext::Client;

    explicit ActionSeaBattleSelectShip(ClientData* client) : m_client(client) {}

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.ref(self.m_player);
        v.ref(self.m_ship);
        v.field(self.m_slot);
    }

    void execute(Shared::ActionContext& context) override;

    ClientData* client() const { return m_client; }
    Database::Trader* player() const { return m_player.get(); }
    Database::SeaBattleShip* ship() const { return m_ship.get(); }
    std::uint8_t slot() const { return m_slot; }

private:
    ClientData* m_client;
    Core::RefPtr<Database::Trader> m_player;
    Core::RefPtr<Database::SeaBattleShip> m_ship;
    std::uint8_t m_slot = 0;
};

} // namespace Client
